/*
 * Turns a report design into XML text and reads it back. Writing walks the page and then each band
 * with its objects, storing numbers in shortest round-trip form, flags as "1" or "0", enums by
 * name, and pictures as base64 PNG. Reading parses into a fresh design through XmlReader, throwing
 * Malformed for a form error and Refused for a cost the budget will not allow; read catches both,
 * and the caller's design is replaced only when everything was read. loadFile counts the file's
 * size against a WorkBudget before reading, and that same budget then covers the embedded
 * pictures.
 */
#include "platform/report/ReportDesignXml.h"
#include "platform/report/Pictures.h"
#include "platform/text/WorkBudget.h"
#include "platform/text/XmlReader.h"
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QXmlStreamWriter>
#include <cmath>

namespace {

const QString RootName = QStringLiteral("QuillonReport");
const QString FormatVersion = QStringLiteral("1");

// The order of each list must match its enum: writing takes the name at the enum's index, and
// reading turns a name's index back into the enum, so reordering an entry changes what saved files
// mean.
const QStringList ObjectTypes{"Text", "Line", "Picture"};
const QStringList BandKinds{"ReportTitle", "PageHeader", "ColumnHeader", "MasterData", "ColumnFooter",
                            "ReportSummary", "PageFooter", "DetailData"};
const QStringList FormatKinds{"Text", "Number", "DateTime", "Boolean"};

// Shortest text that reads back as the same double.
QString numberText(double v)
{
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

QString mmText(Mm v)
{
    return numberText(v.value);
}

QString flag(bool b)
{
    return b ? QStringLiteral("1") : QStringLiteral("0");
}

// XML reads every line end as a line feed; a carriage return of the text is
// written as a character reference, which survives reading.
void writeTextElement(QXmlStreamWriter &w, const QString &name, const QString &text)
{
    w.writeStartElement(name);
    // For example, "a\r\nb" splits into "a" and "\nb" and is written as a, then &#13;, then the
    // line feed and b.
    const QStringList pieces = text.split(QLatin1Char('\r'));
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (i > 0)
            w.writeEntityReference(QStringLiteral("#13"));
        // Empty pieces write nothing, so an empty text becomes an empty element and reads back as
        // empty.
        if (!pieces.at(i).isEmpty())
            w.writeCharacters(pieces.at(i));
    }
    w.writeEndElement();
}

void writeObject(QXmlStreamWriter &w, const ReportObject &o)
{
    w.writeStartElement(QStringLiteral("Object"));
    w.writeAttribute(QStringLiteral("type"), ObjectTypes.at(o.type));
    w.writeAttribute(QStringLiteral("name"), o.name);
    w.writeAttribute(QStringLiteral("left"), mmText(o.left));
    w.writeAttribute(QStringLiteral("top"), mmText(o.top));
    w.writeAttribute(QStringLiteral("width"), mmText(o.width));
    w.writeAttribute(QStringLiteral("height"), mmText(o.height));
    // Alignment and frame are stored as their integer flag values; reading masks the frame but
    // takes the alignment as given.
    w.writeAttribute(QStringLiteral("alignment"), QString::number(int(o.alignment)));
    w.writeAttribute(QStringLiteral("wordWrap"), flag(o.wordWrap));
    w.writeAttribute(QStringLiteral("frame"), QString::number(o.frame));
    w.writeAttribute(QStringLiteral("lineWidth"), mmText(o.lineWidth));
    w.writeAttribute(QStringLiteral("autoWidth"), flag(o.autoWidth));
    // HexArgb keeps the alpha channel, written as "#AARRGGBB", so a translucent colour survives
    // the round trip.
    w.writeAttribute(QStringLiteral("textColor"), o.textColor.name(QColor::HexArgb));
    writeTextElement(w, QStringLiteral("Text"), o.text);

    w.writeStartElement(QStringLiteral("Format"));
    w.writeAttribute(QStringLiteral("kind"), FormatKinds.at(o.format.kind));
    w.writeAttribute(QStringLiteral("format"), o.format.format);
    w.writeEndElement();

    w.writeStartElement(QStringLiteral("Font"));
    w.writeAttribute(QStringLiteral("family"), o.font.family());
    w.writeAttribute(QStringLiteral("size"), numberText(o.font.pointSizeF()));
    w.writeAttribute(QStringLiteral("weight"), QString::number(o.font.weight()));
    w.writeAttribute(QStringLiteral("italic"), flag(o.font.italic()));
    w.writeAttribute(QStringLiteral("underline"), flag(o.font.underline()));
    w.writeAttribute(QStringLiteral("strikeOut"), flag(o.font.strikeOut()));
    w.writeEndElement();

    // A null picture writes no element at all; reading then leaves the object's default null image
    // in place.
    if (!o.picture.isNull()) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        o.picture.save(&buffer, "PNG");
        w.writeTextElement(QStringLiteral("Picture"), QString::fromLatin1(png.toBase64()));
    }
    w.writeEndElement();
}

struct Malformed {
    QString what;
};

// A design refused for what it would cost, not for its form.
struct Refused {
    QString why;
};

// Reads the attributes of one element, failing on a missing or malformed value.
class Attributes {
public:
    // The attributes and the element's name are copied at construction, so the values can still be
    // read after the reader has moved past the element.
    explicit Attributes(const XmlReader &r) : m_attributes(r.attributes()), m_element(r.name().toString()) {}

    // Only has() tolerates a missing attribute; every typed getter below throws Malformed instead
    // of returning a default.
    bool has(const char *name) const { return m_attributes.hasAttribute(QString::fromLatin1(name)); }
    QString text(const char *name) const
    {
        const QString key = QString::fromLatin1(name);
        if (!m_attributes.hasAttribute(key))
            throw Malformed{QStringLiteral("%1 缺少 %2").arg(m_element, key)};
        return m_attributes.value(key).toString();
    }
    double number(const char *name) const
    {
        bool ok = false;
        const double v = text(name).toDouble(&ok);
        if (!ok || !std::isfinite(v))
            throw Malformed{QStringLiteral("%1 的 %2 不是数字").arg(m_element, QString::fromLatin1(name))};
        return v;
    }
    Mm mm(const char *name) const { return Mm(number(name)); }
    int integer(const char *name) const
    {
        bool ok = false;
        // A number with a fraction fails here: "1.0" is not an integer and throws.
        const int v = text(name).toInt(&ok);
        if (!ok)
            throw Malformed{QStringLiteral("%1 的 %2 不是整数").arg(m_element, QString::fromLatin1(name))};
        return v;
    }
    // Any non-zero integer reads as true, so "2" is accepted; a text such as "true" is not an
    // integer and throws.
    bool flag(const char *name) const { return integer(name) != 0; }
    int oneOf(const char *name, const QStringList &values) const
    {
        // The match is exact and case-sensitive: "text" does not find "Text" and throws.
        const qsizetype i = values.indexOf(text(name));
        if (i < 0)
            throw Malformed{QStringLiteral("%1 的 %2 无效").arg(m_element, QString::fromLatin1(name))};
        return int(i);
    }

private:
    QXmlStreamAttributes m_attributes;
    QString m_element;
};

QFont readFont(const Attributes &a)
{
    QFont f(a.text("family"));
    const double size = a.number("size");
    if (size <= 0)
        throw Malformed{QStringLiteral("Font 的 size 无效")};
    f.setPointSizeF(size);
    const int weight = a.integer("weight");
    // The accepted range is QFont's weight scale, on which 400 is normal and 700 is bold.
    if (weight < 1 || weight > 1000)
        throw Malformed{QStringLiteral("Font 的 weight 无效")};
    f.setWeight(QFont::Weight(weight));
    f.setItalic(a.flag("italic"));
    f.setUnderline(a.flag("underline"));
    f.setStrikeOut(a.flag("strikeOut"));
    return f;
}

void readObject(XmlReader &r, ReportBand &band)
{
    const Attributes a(r);
    // The object joins the band before the rest of its attributes are checked; if a later check
    // throws, the half-filled object is dropped along with the whole loaded design.
    ReportObject &o = band.addObject(ReportObject::Type(a.oneOf("type", ObjectTypes)), a.text("name"), a.mm("left"),
                                     a.mm("top"), a.mm("width"), a.mm("height"));
    o.alignment = Qt::Alignment(a.integer("alignment"));
    o.wordWrap = a.flag("wordWrap");
    // Bits beyond the four sides are dropped: a frame of 31 reads as 15.
    o.frame = a.integer("frame") & ReportObject::AllSides;
    o.lineWidth = a.mm("lineWidth");
    // Written by every save since they were added; older designs take the defaults.
    if (a.has("autoWidth"))
        o.autoWidth = a.flag("autoWidth");
    if (a.has("textColor")) {
        o.textColor = QColor::fromString(a.text("textColor"));
        if (!o.textColor.isValid())
            throw Malformed{QStringLiteral("Object 的 textColor 无效")};
    }
    // Child elements may come in any order and unknown ones are skipped; a repeated Text or Font
    // replaces the earlier one.
    while (r.readNextStartElement()) {
        if (r.name() == QLatin1String("Text")) {
            o.text = r.readElementText();
        } else if (r.name() == QLatin1String("Format")) {
            const Attributes f(r);
            o.format.kind = DisplayFormat::Kind(f.oneOf("kind", FormatKinds));
            o.format.format = f.text("format");
            // The child loop expects to stand at each child's end tag before it looks for the next
            // child, so the remainder of the element is skipped; readElementText already stops
            // there.
            r.skipCurrentElement();
        } else if (r.name() == QLatin1String("Font")) {
            o.font = readFont(Attributes(r));
            r.skipCurrentElement();
        } else if (r.name() == QLatin1String("Picture")) {
            QByteArray png = QByteArray::fromBase64(r.readElementText().toLatin1());
            QBuffer buffer(&png);
            buffer.open(QIODevice::ReadOnly);
            QString why;
            // The picture is counted against the reader's budget, which is shared by the whole
            // file, so many pictures in one design add up toward one limit.
            o.picture = Pictures::read(&buffer, "PNG", r.budget(), o.name, &why);
            if (o.picture.isNull())
                throw r.budget().exceeded() ? Refused{why} : Refused{QStringLiteral("报表格式错误：") + why};
        } else {
            r.skipCurrentElement();
        }
    }
}

void readDesign(XmlReader &r, ReportDesign &design)
{
    if (!r.readNextStartElement() || r.name() != RootName)
        throw Malformed{r.error() == QXmlStreamReader::CustomError ? r.errorString() : QStringLiteral("不是本系统的报表格式文件")};
    // Only version "1" is accepted; any other value, missing included, fails.
    if (Attributes(r).text("version") != FormatVersion)
        throw Malformed{QStringLiteral("报表格式文件的版本不受支持")};
    // A Page element is required, but it may appear before or after the bands; if it appears
    // twice, the later one wins.
    bool hasPage = false;
    while (r.readNextStartElement()) {
        if (r.name() == QLatin1String("Page")) {
            const Attributes a(r);
            ReportPage &p = design.page;
            p.name = a.text("name");
            p.paperWidth = a.mm("paperWidth");
            p.paperHeight = a.mm("paperHeight");
            // No printer takes such paper: it would preview as a blank page.
            for (const Mm side : {p.paperWidth, p.paperHeight})
                if (side.value <= 0 || side.value > ReportPage::MaxMm)
                    throw Malformed{QStringLiteral("纸张大小 %1 × %2 mm 无效，纸张的宽和高须大于 0、不超过 %3 mm")
                                        .arg(numberText(p.paperWidth.value), numberText(p.paperHeight.value))
                                        .arg(ReportPage::MaxMm)};
            p.landscape = a.flag("landscape");
            p.leftMargin = a.mm("leftMargin");
            p.topMargin = a.mm("topMargin");
            p.rightMargin = a.mm("rightMargin");
            p.bottomMargin = a.mm("bottomMargin");
            // A margin may be negative, but only down to minus the same limit: -2500 is refused,
            // -5 is accepted.
            for (const Mm margin : {p.leftMargin, p.topMargin, p.rightMargin, p.bottomMargin})
                if (std::abs(margin.value) > ReportPage::MaxMm)
                    throw Malformed{QStringLiteral("页边距 %1 mm 无效，不能超过 %2 mm").arg(numberText(margin.value)).arg(ReportPage::MaxMm)};
            hasPage = true;
            r.skipCurrentElement();
        } else if (r.name() == QLatin1String("Band")) {
            const Attributes a(r);
            // Bands join the design in document order, and write saves them in that same order.
            ReportBand &band = design.addBand(ReportBand::Kind(a.oneOf("kind", BandKinds)), a.text("name"), a.mm("height"));
            band.dataSource = a.text("dataSource");
            // stretch is optional for designs saved before it existed; a missing value keeps the
            // default of false.
            if (a.has("stretch"))
                band.stretch = a.flag("stretch");
            while (r.readNextStartElement()) {
                if (r.name() == QLatin1String("Object"))
                    readObject(r, band);
                else
                    r.skipCurrentElement();
            }
        } else {
            r.skipCurrentElement();
        }
    }
    // readNextStartElement returns false both at the end and on a parse error, so the error is
    // checked after the loop.
    if (r.hasError())
        throw Malformed{QStringLiteral("%1（第 %2 行）").arg(r.errorString()).arg(r.lineNumber())};
    if (!hasPage)
        throw Malformed{QStringLiteral("缺少页面设置")};
}

} // namespace

QByteArray ReportDesignXml::write(const ReportDesign &design)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.writeStartDocument();
    w.writeStartElement(RootName);
    w.writeAttribute(QStringLiteral("version"), FormatVersion);

    const ReportPage &p = design.page;
    w.writeStartElement(QStringLiteral("Page"));
    w.writeAttribute(QStringLiteral("name"), p.name);
    w.writeAttribute(QStringLiteral("paperWidth"), mmText(p.paperWidth));
    w.writeAttribute(QStringLiteral("paperHeight"), mmText(p.paperHeight));
    w.writeAttribute(QStringLiteral("landscape"), flag(p.landscape));
    w.writeAttribute(QStringLiteral("leftMargin"), mmText(p.leftMargin));
    w.writeAttribute(QStringLiteral("topMargin"), mmText(p.topMargin));
    w.writeAttribute(QStringLiteral("rightMargin"), mmText(p.rightMargin));
    w.writeAttribute(QStringLiteral("bottomMargin"), mmText(p.bottomMargin));
    w.writeEndElement();

    for (const ReportBand &b : design.bands()) {
        w.writeStartElement(QStringLiteral("Band"));
        w.writeAttribute(QStringLiteral("kind"), BandKinds.at(b.kind));
        w.writeAttribute(QStringLiteral("name"), b.name);
        w.writeAttribute(QStringLiteral("height"), mmText(b.height));
        w.writeAttribute(QStringLiteral("dataSource"), b.dataSource);
        w.writeAttribute(QStringLiteral("stretch"), flag(b.stretch));
        for (const ReportObject &o : b.objects)
            writeObject(w, o);
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

bool ReportDesignXml::read(const QByteArray &data, ReportDesign &design, QString *error, WorkBudget *budget)
{
    // The design is parsed into a fresh object so that a failure at any point leaves the caller's
    // design untouched.
    ReportDesign loaded;
    try {
        XmlReader r(data, budget);
        readDesign(r, loaded);
    } catch (const Malformed &m) {
        if (error)
            *error = QStringLiteral("报表格式错误：%1").arg(m.what);
        return false;
    } catch (const Refused &r) {
        if (error)
            *error = r.why;
        return false;
    } catch (const std::bad_alloc &) {
        if (error)
            *error = QStringLiteral("内存不足，无法读取报表格式");
        return false;
    }
    design = std::move(loaded);
    return true;
}

bool ReportDesignXml::saveFile(const ReportDesign &design, const QString &path, QString *error)
{
    QSaveFile file(path);
    // The chain stops at the first failure; QSaveFile puts the new contents in place only on
    // commit, so a failed save keeps the old file.
    if (file.open(QIODevice::WriteOnly) && file.write(write(design)) >= 0 && file.commit())
        return true;
    if (error)
        *error = QStringLiteral("无法保存报表格式文件 %1：%2").arg(path, file.errorString());
    return false;
}

bool ReportDesignXml::loadFile(const QString &path, ReportDesign &design, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("无法打开报表格式文件 %1").arg(path);
        return false;
    }
    // Read whole: a file larger than a design may hold is not read at all.
    WorkBudget budget(QFileInfo(path).fileName());
    // The size is counted before anything is read; a file over the limit is refused without being
    // loaded into memory.
    if (!budget.hold(WorkBudget::Bytes, file.size())) {
        if (error)
            *error = QStringLiteral("%1\n%2").arg(path, budget.refusal());
        return false;
    }
    // The same budget goes on into read, so the file's bytes and its embedded pictures are counted
    // together.
    if (read(file.readAll(), design, error, &budget))
        return true;
    // The path is put on a first line above the message read() gave.
    if (error)
        *error = QStringLiteral("%1\n%2").arg(path, *error);
    return false;
}
