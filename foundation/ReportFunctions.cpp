/*
 * Supplies the functions a design's expressions can call: capital-numeral forms of amounts and
 * single digits for printing on pre-printed forms, city and phone choices, and the product picture
 * of each printed row. declarations() lists the names. addAll registers each name with an engine
 * or expression context as a closure that calls back into call(), which dispatches by name and
 * converts loose arguments. Product pictures come from the GoodsPic folder under AppPath, with
 * Null.JPG as the placeholder.
 */
#include "foundation/ReportFunctions.h"
#include "platform/os/FileNames.h"
#include "foundation/CapitalNumerals.h"
#include "foundation/DataModule.h"
#include "platform/db/DataSet.h"
#include "platform/report/ReportDesign.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/Pictures.h"
#include <QDir>
#include <cmath>
#include <QFileInfo>

namespace ReportFunctions {

namespace {

// Indexed by a digit's value: position 0 is the capital zero.
const QString Capitals = QStringLiteral("零壹贰叁肆伍陆柒捌玖");
// Units from the rightmost digit of an amount in fen.
const QString MoneyUnits = QStringLiteral("分角元拾佰仟万拾佰仟亿拾佰仟万");

QString replaced(QString s, const char16_t *from, const char16_t *to)
{
    return s.replace(QString::fromUtf16(from), QString::fromUtf16(to));
}

// The amount's capital text without its sign (MoneyToCn up to the "零元整" case).
QString moneyDigits(double value)
{
    if (!std::isfinite(value))
        return {};
    // Rounded to whole fen with %.0f; each digit then gets the unit of its position from the
    // right, so 1005 gives 100500 and 壹仟零佰零拾伍元零角零分 before the clean-up.
    const QString digits = QString::asprintf("%.0f", value * 100);
    const int n = int(digits.size());
    QString s;
    for (int i = 0; i < n; ++i) {
        s += Capitals.at(digits.at(i).unicode() - '0');
        const int unit = n - 1 - i;
        if (unit < MoneyUnits.size())
            s += MoneyUnits.at(unit);
    }
    // Zeros drop their units, runs of zeros collapse, and zeros before 亿, 万 and 元 vanish. The 1005
    // text becomes 壹仟零零零伍元零整 after 零分→整, then 壹仟零伍元零整 after the two 零零 passes, and finally 壹仟零伍元整
    // after the closing 零整 rule.
    s = replaced(s, u"零仟", u"零");
    s = replaced(s, u"零佰", u"零");
    s = replaced(s, u"零拾", u"零");
    s = replaced(s, u"零角", u"零");
    s = replaced(s, u"零分", u"整");
    s = replaced(s, u"零零", u"零");
    s = replaced(s, u"零零", u"零");
    s = replaced(s, u"零亿", u"亿");
    s = replaced(s, u"零万", u"万");
    s = replaced(s, u"零元", u"元");
    // Zero leaves only 整 at this point ("0" → 零分 → 整), so it reads 零元整.
    if (s == QStringLiteral("整"))
        return QStringLiteral("零元整");
    s = replaced(s, u"亿万", u"亿零");
    // An empty 万 group followed by a zero would otherwise read 壹亿零元整 or
    // 壹亿零零伍元整.
    s = replaced(s, u"零零", u"零");
    s = replaced(s, u"零元", u"元");
    return replaced(s, u"零整", u"整");
}

template <class Target>
void addAll(Target &target)
{
    for (const Declaration &d : declarations()) {
        const QString name = QString::fromLatin1(d.name);
        // The closure keeps the declared spelling and goes through call() at each use, so
        // registration and dispatch share one list of names.
        target.addFunction(name, [name](const QVariantList &args) { return call(name, args); });
    }
}

QString lastChar(const QString &s)
{
    return s.isEmpty() ? QString() : s.right(1);
}

QString pictureFolder()
{
    return AppPath + QStringLiteral("GoodsPic/");
}

QString existingPicture(const DataSet *items, const QString &fieldName)
{
    if (!items || !items->findField(fieldName))
        return {};
    const QString id = items->fieldByName(fieldName).asString().trimmed();
    // The field must exist, and its trimmed value must pass FileNames::isPlain and name a file in
    // GoodsPic; anything else counts as no picture.
    return FileNames::isPlain(id) && QFileInfo(pictureFolder() + id).isFile() ? id : QString();
}

double number(const QVariantList &args, int i)
{
    return i < args.size() ? args.at(i).toDouble() : 0.0;
}

QString text(const QVariantList &args, int i)
{
    return i < args.size() ? args.at(i).toString() : QString();
}

} // namespace

QString MoneyToCn(double value)
{
    // A negative amount is worded by its magnitude, with 负 in front.
    if (value < 0)
        return QStringLiteral("负") + moneyDigits(-value);
    return moneyDigits(value);
}

QString QtyToCn(double value)
{
    // Reuses the money wording and strips it down: 12.5 gives 壹拾贰元伍角整 and then 壹拾贰点伍, and 12 gives
    // 壹拾贰元整 and then 壹拾贰.
    QString s = MoneyToCn(value);
    s.remove(QStringLiteral("元整"));
    s.replace(QChar(u'元'), QChar(u'点'));
    s.remove(QChar(u'角'));
    s.remove(QChar(u'分'));
    s.remove(QChar(u'整'));
    return s;
}

QString GetNum(double value, int iDigit)
{
    // A positive iDigit counts whole digits from the right, so for the text 1234.56 an iDigit of 2
    // gives "3", 5 gives "￥" (the place just left of the top digit) and 6 gives empty. Zero or a
    // negative value counts decimals: 0 and -1 both give "5", and -3 gives "0".
    const QString s = AmountText(value);
    const qsizetype dot = s.indexOf(QLatin1Char('.'));
    const QString whole = dot < 0 ? s : s.left(dot);
    const QString fraction = dot < 0 ? QString() : s.mid(dot + 1);
    if (iDigit > 0) {
        const qsizetype p = whole.size() - iDigit + 1;
        if (p > 0)
            return whole.mid(p - 1, 1);
        return p == 0 ? QStringLiteral("￥") : QString();
    }
    const qsizetype place = qMax<qsizetype>(1, -qsizetype(iDigit));
    return place <= fraction.size() ? fraction.mid(place - 1, 1) : QStringLiteral("0");
}

QString GetNumDX(double value, int iDigit)
{
    const QString d = GetNum(value, iDigit);
    // Only ASCII digits map to capitals, since isDigit also accepts other scripts' digits. In the
    // whole part a ￥ or a blank becomes empty, while in the decimals a non-digit passes through
    // unchanged.
    if (d.size() == 1 && d.at(0).isDigit() && d.at(0).unicode() <= '9')
        return Capitals.at(d.at(0).unicode() - '0');
    return iDigit > 0 ? QString() : d;
}

QString getCityMD(const QString &sCityShi, const QString &sCityQu)
{
    // A district ending in 市 or 县 is shown instead of the city: ("杭州市", "余杭区") gives 杭州市, and
    // ("金华市", "义乌市") gives 义乌市.
    const QString last = lastChar(sCityQu);
    return last == QStringLiteral("市") || last == QStringLiteral("县") ? sCityQu : sCityShi;
}

QString getCityMD1(const QString &sCityShi, const QString &sCityQu, const QString &strSheng, const QString &Shengs)
{
    // The first two characters of the province must appear in Shengs for a 县 to win. Otherwise,
    // including when the province is empty, only a district ending in 市 replaces the city.
    const QString province = strSheng.trimmed().left(2);
    if (!province.isEmpty() && Shengs.contains(province))
        return getCityMD(sCityShi, sCityQu);
    return lastChar(sCityQu) == QStringLiteral("市") ? sCityQu : sCityShi;
}

QString ChooseTel(const QString &sValue1, const QString &sValue2, const QString &sValue3)
{
    // A third value of spaces alone counts as empty; the first two are then joined by one space
    // even when either is blank.
    if (!sValue3.trimmed().isEmpty())
        return sValue3;
    return sValue1 + QLatin1Char(' ') + sValue2;
}

const QVector<Declaration> &declarations()
{
    static const QVector<Declaration> list{
        {"MoneyToCn", "function MoneyToCn(ANumberic: Real): String;", "人民币大写金额转换函数"},
        {"QtyToCn", "function QtyToCn(ANumberic: Real): String;", "数字大写转换函数"},
        {"GetNum", "function GetNum(ANumberic: Real; iDigit: Integer): String;", "得出套打金额的单个数字"},
        {"GetNumDX", "function GetNumDX(ANumberic: Real; iDigit: Integer): String;", "得出套打金额的单个数字大写"},
        {"getCityMD", "function getCityMD(sCityShi: string; sCityQu: string): String;", "CityQu中为县市的优先显示"},
        {"getCityMD1", "function getCityMD1(sCityShi: string; sCityQu: string; strSheng: string; Shengs: string): String;",
         "CityQu中为市的优先显示,指定省份内，为县时也优先显示"},
        {"ChooseTel", "function ChooseTel(sValue1: string; sValue2: string; sValue3: string): string;",
         "返回有值的sValue3,否则返回sValue1+sValue2"},
    };
    return list;
}

QVariant call(const QString &name, const QVariantList &args)
{
    // Names match without regard to case. Missing arguments read as 0 or empty, and an unknown
    // name gives an invalid QVariant.
    const auto is = [&name](const char *n) { return name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0; };
    if (is("MoneyToCn"))
        return MoneyToCn(number(args, 0));
    if (is("QtyToCn"))
        return QtyToCn(number(args, 0));
    if (is("GetNum"))
        return GetNum(number(args, 0), qRound(number(args, 1)));
    if (is("GetNumDX"))
        return GetNumDX(number(args, 0), qRound(number(args, 1)));
    if (is("getCityMD"))
        return getCityMD(text(args, 0), text(args, 1));
    if (is("getCityMD1"))
        return getCityMD1(text(args, 0), text(args, 1), text(args, 2), text(args, 3));
    if (is("ChooseTel"))
        return ChooseTel(text(args, 0), text(args, 1), text(args, 2));
    return {};
}

void registerWith(ExpressionContext &context)
{
    addAll(context);
}

void registerWith(ReportEngine &engine)
{
    addAll(engine);
}

QString goodsPictureFile(const DataSet *items, bool big)
{
    QString id;
    // The big picture is tried first only when asked; Pic_ID then serves both sizes, and Null.JPG
    // ends the chain.
    if (big)
        id = existingPicture(items, QStringLiteral("BigPic_ID"));
    if (id.isEmpty())
        id = existingPicture(items, QStringLiteral("Pic_ID"));
    if (id.isEmpty())
        id = QStringLiteral("Null.JPG");
    return pictureFolder() + id;
}

namespace {

QImage readGoodsPicture(const DataSet *items, bool big)
{
    // A picture too large to decode prints as the placeholder, like an unreadable one.
    QImage image = Pictures::read(goodsPictureFile(items, big));
    // A named picture that fails to read falls back to the placeholder; the result can still be
    // null when Null.JPG itself cannot be read.
    if (image.isNull())
        image = Pictures::read(pictureFolder() + QStringLiteral("Null.JPG"));
    return image;
}

// The picture object a design shows products in, and whether it is the big one.
const ReportObject *goodsPictureObject(const ReportDesign &design, bool *big)
{
    // GoodsPic wins when both objects exist. big is set only when GoodsPic is absent, and
    // GoodsPic_Big may then be missing too.
    const ReportObject *object = design.object(QStringLiteral("GoodsPic"));
    *big = !object;
    return object ? object : design.object(QStringLiteral("GoodsPic_Big"));
}

} // namespace

bool loadGoodsPicture(ReportDesign &design, const DataSet *items)
{
    bool big = false;
    const ReportObject *found = goodsPictureObject(design, &big);
    if (!found)
        return true;
    // Looked up again by name to get a writable object from the non-const design.
    ReportObject *object = design.object(found->name);
    object->picture = readGoodsPicture(items, big);
    // True when the design has no picture object at all; false only when even the placeholder
    // could not be read.
    return !object->picture.isNull();
}

void addGoodsPictures(ReportEngine &engine, const DataSet *items)
{
    bool big = false;
    const ReportObject *object = goodsPictureObject(engine.design(), &big);
    if (!object)
        return;
    const QString name = object->name;
    // Runs after any earlier beforePrint handler and reads the picture at each print of the
    // object, so the picture follows whatever row `items` is on at that moment; `items` must
    // outlive the engine's run.
    engine.events.beforePrint = [previous = engine.events.beforePrint, name, items, big](PreparedItem &item) {
        if (previous)
            previous(item);
        if (item.object && item.object->name == name)
            item.picture = readGoodsPicture(items, big);
    };
}

} // namespace ReportFunctions
