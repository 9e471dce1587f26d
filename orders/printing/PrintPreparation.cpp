/*
 * Prepares a print run over the ticked order lines; every query is limited by printWhere to those
 * OrderIDs plus any exclusions added with exclude. The count and buyer checks only read.
 * rekeyParcels writes each line's RecNO parcel key and print texts in one transaction, and
 * buildWaybillData groups the lines by that RecNO into one receiver row per parcel. While
 * grouping, buildWaybillData records each parcel's OrderIDs for parcelLineIds. fillSender fills
 * the single sender row, and openLines yields the packing-list lines in the same parcel order.
 */
#include "orders/printing/PrintPreparation.h"
#include "foundation/DataModule.h"
#include "orders/printing/PrintTexts.h"
#include "platform/db/MemTable.h"
#include "platform/db/Query.h"
#include "platform/db/Sql.h"
#include <QHash>
#include <QSqlRecord>
#include <algorithm>
#include <limits>

namespace {

// Sender fields: print name, size, [Company] column.
struct SenderField {
    const char *name;
    int size;
    const char *column;
};
// A null column marks a field built here rather than copied: 地址_长 from the address parts and 广告词
// from the advert; each size is both the field size and the truncation length.
const SenderField SenderFields[] = {
    {"姓名", 20, "EmployeeName"}, {"公司", 50, "CompanyName"}, {"会员名", 30, "TaobaoName"},
    {"电话", 50, "Tel"},          {"手机", 50, "Mobile"},      {"省", 10, "Sheng"},
    {"市", 10, "Shi"},            {"区", 10, "Qu"},            {"邮编", 10, "PostCode"},
    {"地址_短", 100, "Addr1"},    {"地址_长", 120, nullptr},   {"网址", 100, "Web"},
    {"广告词", 200, nullptr},
};

// The aliases become the receiver data set's field names, so templates see the Chinese names;
// OrderID and RecNO keep their own names because RecNO is looked up by name later.
const char *ReceiverColumns =
    "OrderID, RecNO, OrderNO AS 订单编号, OrderDate AS 订单日期, PayDate AS 付款时间, TaobaoName AS 会员名, "
    "EmployeeName AS 姓名, Addr AS 地址_长, Mobile AS 手机, Tel AS 电话, BuyMemo AS 买家留言, Memo AS 订单备注, "
    "Agents AS 分销商, Country AS 国家, Sheng AS 省, Shi AS 市, Qu AS 区, Addr1 AS 地址_短, PostCode AS 邮编, "
    "EMail, Company AS 公司, SellerID AS 卖家ID, SalesMan AS 客服";

// Column sizes of the texts written into [Order].
constexpr int ProductTextAllSize = 200;
// Texts are cut to these lengths before the UPDATE, so they fit the [Order] columns.
constexpr int ProductSize = 80;
constexpr int MoneyTextSize = 100;

// The totals of one RecNO: lines counts every line, numbered counts only the lines with text, and
// firstText is the first line's text even when it is empty.
struct Parcel {
    int lines = 0;
    double qty = 0, money = 0;
    QString items;
    int numbered = 0;
    QString firstText;
};

} // namespace

PrintPreparation::PrintPreparation(TDM &dm, const TSysParams &params, const QString &tickedIds)
    : m_dm(dm), m_params(params), m_ids(Sql::integerList(tickedIds))
{
}

QString PrintPreparation::waitShipNumber()
{
    // An empty WaitShipStateNO is treated as state 0.
    return Sql::number(WaitShipStateNO.isEmpty() ? QStringLiteral("0") : WaitShipStateNO);
}

QString PrintPreparation::printWhere() const
{
    // The exclusions follow the closing parenthesis directly, so each one must begin with " AND".
    return QStringLiteral("WHERE OrderID IN(") + m_ids + QLatin1Char(')') + m_extra;
}

int PrintPreparation::count(const QString &condition) const
{
    // The condition goes after printWhere, so it must also begin with AND; an empty condition
    // counts every line of the run.
    return m_dm.ADOConnection1
        .scalar(QStringLiteral("SELECT Count(*) as Num FROM [Order]\n") + printWhere() + QLatin1Char('\n') + condition)
        .toInt();
}

bool PrintPreparation::buyerWithUnprintedOrders(QString &buyer) const
{
    // Takes the non-empty buyer names of the ticked lines and finds any untickted line of theirs
    // awaiting shipment; it uses m_ids rather than printWhere, so exclusions do not hide such a
    // buyer.
    const QString sql = QStringLiteral(
                            "SELECT a.TaobaoName FROM [Order] a\n"
                            "INNER JOIN (SELECT TaobaoName FROM [Order] WHERE (OrderID IN (%1)) AND (TaobaoName <> '') "
                            "GROUP BY TaobaoName) b\n"
                            "ON a.TaobaoName = b.TaobaoName\n"
                            "WHERE (a.OrderStateNO = %2) AND (a.OrderID NOT IN (%1))")
                            .arg(m_ids, waitShipNumber());
    // Limited to one row: only the first buyer found is reported.
    const QStringList found = m_dm.ADOConnection1.column(m_dm.dialect().limit(sql, 1));
    if (found.isEmpty())
        return false;
    buyer = found.first();
    return true;
}

bool PrintPreparation::buyerWithSeveralAddresses(QString &buyer, int &count) const
{
    // A derived table instead of a scratch table: nothing is left behind after an
    // error. Lines without a buyer name are no one buyer's: each is its own parcel.
    const QString sql = QStringLiteral("SELECT TaobaoName, Count(*) AS Num FROM\n"
                                       "(SELECT TaobaoName, RecNO FROM [Order] %1 AND (TaobaoName <> '') "
                                       "GROUP BY TaobaoName, RecNO) t\n"
                                       "GROUP BY TaobaoName Having Count(*)>1")
                            .arg(printWhere());
    // Counts the distinct RecNO values per buyer: a buyer with lines in parcels 5, 5 and 7 counts
    // 2 and is reported, while one with 5 and 5 is not.
    const QList<QSqlRecord> rows = m_dm.ADOConnection1.rows(sql);
    if (rows.isEmpty())
        return false;
    buyer = rows.first().value(0).toString();
    count = rows.first().value(1).toInt();
    return true;
}

void PrintPreparation::rekeyParcels()
{
    Query lines(&m_dm.ADOConnection1);
    lines.setSql(QStringLiteral("SELECT * FROM [Order]\n") + printWhere());
    lines.open();
    // Modes 1 and 2 key the address book by order number, as the shop's address
    // book has always been filled; parcels stay apart by receiver name as well.
    // A line without an order number (a pasted address) is the parcel of its
    // address: an empty number would put every such line into one parcel.
    Transaction tx(m_dm.ADOConnection1);
    // Each line is updated while the query over the run is still being read, inside the one
    // transaction.
    for (lines.first(); !lines.eof(); lines.next()) {
        const QString addr = lines.fieldByName(QStringLiteral("Addr")).asString();
        const QString orderNO = lines.fieldByName(QStringLiteral("OrderNO")).asString();
        // The key depends on UniteKind: 1 uses the trade key of order and list number, 2 the order
        // number alone, and any other value the address.
        QString key = m_params.UniteKind == 1 ? TDM::TradeKey(orderNO, lines.fieldByName(QStringLiteral("ListNO")).asString())
                      : m_params.UniteKind == 2 ? orderNO
                                                : addr;
        if (key.trimmed().isEmpty())
            key = addr;
        // A parcel printed before stays itself when printed again.
        const int recNO = m_dm.GetAddressId(key, lines.fieldByName(QStringLiteral("EmployeeName")).asString(),
                                            int(lines.fieldByName(QStringLiteral("RecNO")).asInteger()));
        // productTextAll and moneyText keep their start when cut, while product goes through
        // fitTextKeepingEnd, which keeps its end.
        const LineTexts t = PrintTexts::compose(OrderLineValues::fromRecord(lines), m_params);
        m_dm.ADOConnection1.exec(
            QStringLiteral("UPDATE [Order] SET RecNO=:r, ProductTextAll=:a, Product=:p, MoneyText=:m WHERE OrderID=:id"),
            {{QStringLiteral("r"), recNO},
             {QStringLiteral("a"), t.productTextAll.left(ProductTextAllSize)},
             {QStringLiteral("p"), m_dm.dialect().fitTextKeepingEnd(t.product, ProductSize)},
             {QStringLiteral("m"), t.moneyText.left(MoneyTextSize)},
             {QStringLiteral("id"), lines.fieldByName(QStringLiteral("OrderID")).asInteger()}});
    }
    // Commits only after every line is written; m_rekeyed is set only once the commit is reached.
    tx.commit();
    m_rekeyed = true;
}

void PrintPreparation::buildWaybillData(MemTable &receivers, MemTable &sender) const
{
    QHash<int, Parcel> parcels;
    // Cleared first so that a second build does not add the same OrderIDs again.
    m_parcelLines.clear();
    // The lambdas below read these by position: 0 RecNO, 1 Qty, 2 Money, 3 ProductTextAll, 4
    // OrderID, 5 OrderNO, 6 ListNO.
    QList<QSqlRecord> lines = m_dm.ADOConnection1.rows(
        QStringLiteral("SELECT RecNO, Qty, [Money], ProductTextAll, OrderID, OrderNO, ListNO FROM [Order]\n") + printWhere()
        + QStringLiteral("\nORDER BY RecNO, OrderID"));
    // A parcel lists its goods in line order: its trades as they came, each
    // trade's lines by their numbers, wherever the table holds a line put back.
    const auto tradeOf = [](const QSqlRecord &r) { return TDM::TradeKey(r.value(5).toString(), r.value(6).toString()); };
    // RecNO is part of the key, so one trade split over two parcels is ranked separately in each.
    const auto parcelTrade = [&tradeOf](const QSqlRecord &r) { return r.value(0).toString() + QLatin1Char('|') + tradeOf(r); };
    QHash<QString, int> tradeRank;
    // Ranks follow the first sight of each trade in RecNO, OrderID order, which puts the trade
    // whose lowest line came first ahead.
    for (const QSqlRecord &r : std::as_const(lines))
        if (const QString key = parcelTrade(r); !tradeRank.contains(key))
            tradeRank.insert(key, int(tradeRank.size()));
    const auto lineNumber = [&tradeOf](const QSqlRecord &r) {
        const QString no = r.value(5).toString(), prefix = tradeOf(r) + QLatin1Char('-');
        // An OrderNO that is the trade key followed by "-12" sorts as 12, one without that suffix
        // sorts as 1, and a suffix that is not a number sorts last.
        if (!no.startsWith(prefix))
            return 1;
        bool ok = false;
        const int n = no.mid(prefix.size()).toInt(&ok);
        return ok ? n : std::numeric_limits<int>::max();
    };
    // stable_sort keeps the OrderID order among lines with equal parcel, trade and number.
    std::stable_sort(lines.begin(), lines.end(), [&](const QSqlRecord &a, const QSqlRecord &b) {
        if (a.value(0).toInt() != b.value(0).toInt())
            return a.value(0).toInt() < b.value(0).toInt();
        const int tradeA = tradeRank.value(parcelTrade(a)), tradeB = tradeRank.value(parcelTrade(b));
        return tradeA != tradeB ? tradeA < tradeB : lineNumber(a) < lineNumber(b);
    });
    for (const QSqlRecord &r : std::as_const(lines)) {
        m_parcelLines[r.value(0).toInt()] << QString::number(r.value(4).toLongLong());
        Parcel &p = parcels[r.value(0).toInt()];
        ++p.lines;
        p.qty += r.value(1).toDouble();
        p.money += r.value(2).toDouble();
        const QString text = r.value(3).toString();
        if (p.lines == 1)
            p.firstText = text;
        if (!text.isEmpty())
            p.items += QString::number(++p.numbered) + QLatin1Char(':') + text + QChar(13);
    }

    Query source(&m_dm.ADOConnection1);
    // The receiver row of each parcel comes from its line with the lowest OrderID.
    source.setSql(QStringLiteral("SELECT ") + QString::fromUtf8(ReceiverColumns)
                  + QStringLiteral("\nFROM [Order]\nWHERE (OrderID IN (SELECT MIN(OrderID) AS OrderID FROM [Order] ")
                  + printWhere() + QStringLiteral(" GROUP BY RecNO))\nORDER BY RecNO"));
    source.open();

    receivers.close();
    // Fields are added only when the table has none, so the first call fixes the layout and later
    // calls refill it.
    if (receivers.fieldCount() == 0) {
        for (const Field *f : source.fields())
            receivers.addField(f->fieldName(), f->type(), f->size());
        receivers.addField(QStringLiteral("产品"), Field::String, 2000);
        receivers.addField(QStringLiteral("数量"), Field::Float);
        receivers.addField(QStringLiteral("金额"), Field::Float);
    }
    receivers.createDataSet();
    const int columns = source.fieldCount();
    const int recNOIndex = source.fieldByName(QStringLiteral("RecNO")).index();
    for (source.first(); !source.eof(); source.next()) {
        QVariantList values;
        for (int i = 0; i < columns; ++i)
            values << source.field(i).value();
        const auto p = parcels.constFind(source.field(recNOIndex).value().toInt());
        // A RecNO with no counted lines gets no receiver row.
        if (p == parcels.constEnd() || p->lines == 0)
            continue;
        // A total switched off in the parameters becomes 0 and so prints nothing.
        const double qty = m_params.isP_TotalQty ? p->qty : 0;
        const double money = m_params.isP_TotalMoney ? p->money : 0;
        // A one-line parcel prints its text bare, without the "1:" numbering.
        values << (p->lines == 1 ? p->firstText : p->items);
        // A total of 0 prints nothing.
        values << (qty != 0 ? QVariant(qty) : QVariant());
        values << (money != 0 ? QVariant(money) : QVariant());
        receivers.appendRecord(values);
    }
    receivers.first();
    // The sender gets a row only when there is at least one receiver.
    fillSender(sender, m_params.MessageKD, !receivers.isEmpty());
}

void PrintPreparation::fillSender(MemTable &sender, const QString &advert, bool withRow) const
{
    sender.close();
    if (sender.fieldCount() == 0)
        for (const SenderField &f : SenderFields)
            sender.addField(QString::fromUtf8(f.name), Field::String, f.size);
    sender.createDataSet();
    if (!withRow)
        return;
    auto &c = m_dm.ADOConnection1;
    QList<QSqlRecord> rows = c.rows(m_dm.dialect().limit(
        QStringLiteral("SELECT * FROM [Company] WHERE ID=") + Sql::number(qint64(DefaultSenderId)), 1));
    // Falls back to the company with the lowest ID when the default sender is missing.
    if (rows.isEmpty())
        rows = c.rows(m_dm.dialect().limit(QStringLiteral("SELECT * FROM [Company] ORDER BY ID"), 1));
    // The row is appended even without a company record; it then holds only the composed address
    // and the advert.
    sender.append();
    if (!rows.isEmpty()) {
        const QSqlRecord &r = rows.first();
        // Only columns present in the record are copied, each cut to its field size.
        for (const SenderField &f : SenderFields)
            if (f.column && r.indexOf(QString::fromLatin1(f.column)) >= 0)
                sender.fieldByName(QString::fromUtf8(f.name))
                    .setValue(r.value(QString::fromLatin1(f.column)).toString().left(f.size));
    }
    QString address;
    // The parts are joined with spaces, skipping empty ones: 省 "A", 市 "B", an empty 区 and 地址_短 "C"
    // give "A B C".
    for (const char *part : {"省", "市", "区"}) {
        const QString v = sender.fieldByName(QString::fromUtf8(part)).asString();
        if (!v.isEmpty())
            address += v + QLatin1Char(' ');
    }
    address += sender.fieldByName(QStringLiteral("地址_短")).asString();
    sender.fieldByName(QStringLiteral("地址_长")).setValue(address.left(120));
    sender.fieldByName(QStringLiteral("广告词")).setValue(advert.left(200));
    sender.post();
}

void PrintPreparation::openLines(Query &lines) const
{
    lines.close();
    lines.setConnection(&m_dm.ADOConnection1);
    // Uses the same RecNO, OrderID order as the receiver rows, so the packing-list lines follow
    // the waybills parcel by parcel.
    lines.setSql(QStringLiteral("SELECT * FROM [Order]\n") + printWhere() + QStringLiteral("\nORDER BY RecNO, OrderID"));
    lines.open();
}
