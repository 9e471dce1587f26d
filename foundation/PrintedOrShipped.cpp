/*
 * Keeps runs from altering orders that are already printed, out or shipped. Each run's changes are
 * grouped by column (courier, waybill number, postage, address, money); keep puts a changed group
 * back to its stored values and reports what the run would have written. "Shipped" means a state
 * number in OrderStates' shipped list, tested on a loaded set of numbers, on a DataSet line's
 * stored values, or in SQL conditions. The texts from keep pass through item and message, with
 * parcelName naming each parcel.
 */
#include "foundation/PrintedOrShipped.h"
#include "foundation/DataModule.h"
#include "foundation/OrderStates.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/db/Sql.h"
#include "platform/text/MessageText.h"
#include "platform/db/Dialect.h"
#include <QHash>

namespace PrintedOrShipped {

namespace {

QString s(const char *text) { return QString::fromUtf8(text); }

// What the clerk reads a column as; a column the message leaves unnamed (it
// follows another: the province follows the address) has none.
QString label(const QString &column)
{
    static const QHash<QString, QString> labels{
        {QStringLiteral("express"), s("快递公司")},   {QStringLiteral("expressno"), s("快递单号")},
        {QStringLiteral("expresscost"), s("邮资")},   {QStringLiteral("employeename"), s("收货人")},
        {QStringLiteral("mobile"), s("手机")},        {QStringLiteral("tel"), s("电话")},
        {QStringLiteral("addr"), s("地址")},          {QStringLiteral("postcode"), s("邮编")},
        {QStringLiteral("expressfee"), s("运费")}};
    // The lookup is lower-cased, so any spelling of a column name matches. Columns missing here
    // (Profit, Sheng, RecNO, …) get an empty label: keep restores them without naming them.
    return labels.value(column.toLower());
}

// Courier and number are what the waybill carries: a page or sheet may fill them in.
bool fillable(Kept group)
{
    return group == Kept::Courier || group == Kept::WaybillNO;
}

} // namespace

const QList<RunName> &runs()
{
    // Built once and returned by reference: each run paired with the name the clerk sees.
    static const QList<RunName> all{{Run::PageCollect, s("采集（网店接口）")},
                                    {Run::ApiCollect, s("采集（API高速接口）")},
                                    {Run::ExpressChoice, s("计算邮资、选用快递")},
                                    {Run::SheetImport, s("从Excel中导入")},
                                    {Run::PlatformImport, s("导入订单及宝贝")},
                                    {Run::AddressPaste, s("粘贴订单地址")},
                                    {Run::WaybillImport, s("导入单号")},
                                    {Run::WaybillFill, s("自动填写快递单号")}};
    return all;
}

const QStringList &columns(Kept group)
{
    static const QStringList courier{QStringLiteral("Express")};
    static const QStringList number{QStringLiteral("ExpressNO")};
    static const QStringList postage{QStringLiteral("ExpressCost"), QStringLiteral("Profit")};
    // The consignee as the waybill names him, and the parcel the address makes.
    static const QStringList address{QStringLiteral("EmployeeName"), QStringLiteral("Mobile"), QStringLiteral("Tel"),
                                     QStringLiteral("Addr"),         QStringLiteral("PostCode"), QStringLiteral("Sheng"),
                                     QStringLiteral("Shi"),          QStringLiteral("Qu"),       QStringLiteral("Addr1"),
                                     QStringLiteral("RecNO")};
    static const QStringList money{QStringLiteral("ExpressFee"), QStringLiteral("Rebate"), QStringLiteral("HMoney"),
                                   QStringLiteral("Money")};
    switch (group) {
    case Kept::Courier: return courier;
    case Kept::WaybillNO: return number;
    case Kept::Postage: return postage;
    case Kept::Address: return address;
    case Kept::Money: return money;
    }
    // A value outside the enum gets the courier list.
    return courier;
}

QList<Kept> keptOf(bool shipped)
{
    QList<Kept> groups{Kept::Courier, Kept::WaybillNO, Kept::Postage, Kept::Address};
    // Money is kept back only on shipped orders; printed but unshipped orders may still change it.
    if (shipped)
        groups << Kept::Money;
    return groups;
}

QSet<QString> shippedStates(Connection &c)
{
    QSet<QString> numbers;
    for (const QString &n : c.column(OrderStates::shippedSql()))
        numbers.insert(n.trimmed());
    return numbers;
}

bool hasLeft(bool printed, const QString &stateNO, const QSet<QString> &shipped)
{
    // A blank state number never counts as shipped.
    return printed || (!stateNO.trimmed().isEmpty() && shipped.contains(stateNO.trimmed()));
}

namespace {

QVariant stored(const DataSet &line, const char *column)
{
    // Reads oldValue, the value as loaded, so an edit in this run cannot change whether the line
    // has left. A missing column gives an invalid value, which reads as false or empty.
    const Field *f = line.findField(QLatin1String(column));
    return f ? f->oldValue() : QVariant();
}

} // namespace

bool isShipped(const DataSet &line)
{
    return OrderStates::isShipped(stored(line, "OrderStateNO").toString());
}

bool hasLeft(const DataSet &line)
{
    return stored(line, "isPrint").toBool() || stored(line, "isOut").toBool() || isShipped(line);
}

QString condition()
{
    return QStringLiteral("((isPrint <> 0) OR (isOut <> 0) OR OrderStateNO IN (%1))").arg(OrderStates::shippedSql());
}

bool anyHasLeft(Connection &c, const QString &ids)
{
    // Blank ids answer false without a query. Otherwise at most one row is asked for, and any row
    // means some order has left.
    if (ids.trimmed().isEmpty())
        return false;
    return c.firstValue(c.dialect().limit(QStringLiteral("SELECT 1 FROM [Order] WHERE OrderID IN (%1) AND %2")
                                              .arg(Sql::integerList(ids), condition()),
                                          1),
                        {})
        .isValid();
}

QString notShippedCondition()
{
    // NULL is tested on its own, because in SQL a NULL state makes NOT IN unknown rather than
    // true.
    return QStringLiteral("((OrderStateNO IS NULL) OR OrderStateNO NOT IN (%1))").arg(OrderStates::shippedSql());
}

QString change(const QString &column, const QString &stored, const QString &would)
{
    // The consignee's details are quoted: an address holds blanks, and runs into its label.
    static const QStringList quoted{QStringLiteral("employeename"), QStringLiteral("mobile"), QStringLiteral("tel"),
                                    QStringLiteral("addr"), QStringLiteral("postcode")};
    const bool quote = quoted.contains(column.toLower());
    const auto shown = [quote](const QString &v) {
        return v.trimmed().isEmpty() ? s("空") : quote ? s("“%1”").arg(MessageText::value(v, 40)) : v;
    };
    // Example: change("Express", "A", "B") gives "快递公司A→B". For "Addr", both values are quoted,
    // and a blank value shows as 空.
    return label(column) + shown(stored) + s("→") + shown(would);
}

QStringList keep(DataSet &line, const QList<Kept> &groups)
{
    QStringList left;
    for (const Kept group : groups) {
        // Every column of a group goes back once one of them would change: an
        // address stays whole, with its province and parcel key.
        QList<Field *> changed;
        bool storedEmpty = true;
        for (const QString &name : columns(group)) {
            Field *f = line.findField(name);
            if (!f)
                continue;
            if (!Field::isEmptyValue(f->oldValue()))
                storedEmpty = false;
            if (f->changed())
                changed << f;
        }
        // A group that nothing changed is skipped. So is a courier or number group whose stored
        // columns are all empty, so a printed order still without a waybill number may receive
        // one.
        if (changed.isEmpty() || (storedEmpty && fillable(group)))
            continue;
        for (Field *f : std::as_const(changed)) {
            const QString named = label(f->fieldName());
            // Only labelled columns are reported, each distinct text once; unlabelled ones are
            // restored silently.
            if (!named.isEmpty()) {
                const QString c = change(f->fieldName(), f->oldValue().toString(), f->asString());
                if (!left.contains(c))
                    left << c;
            }
            // Restored only after the message text is built, because change reads the would-be
            // value through asString.
            f->setValue(f->oldValue());
        }
    }
    return left;
}

QString heading()
{
    return s("下列已打印或已发货的订单未改动快递公司、快递单号、邮资和收货地址，本次得出的内容与之不同，请核对"
             "（如需改动，请在“订单详情”中修改）：");
}

QString item(const QString &parcel, const QStringList &changes)
{
    // With no changes, the parcel name stands alone; otherwise "parcel（a、b）".
    return changes.isEmpty() ? parcel : QStringLiteral("%1（%2）").arg(parcel, changes.join(s("、")));
}

QString message(const QStringList &items)
{
    // No items gives an empty text, so there is nothing to show.
    if (items.isEmpty())
        return {};
    return heading() + QLatin1Char('\n') + MessageText::items(items, QStringLiteral("\n"), MessageText::RowColumns);
}

QString parcelName(const QString &orderNO, const QString &listNO, const QString &consignee, qint64 recNo)
{
    const QString trade = TDM::TradeKey(orderNO, listNO);
    // When TDM::TradeKey gives nothing, the consignee and the address ID name the parcel.
    return trade.isEmpty() ? s("%1（地址ID %2）").arg(consignee).arg(recNo) : trade;
}

} // namespace PrintedOrShipped
