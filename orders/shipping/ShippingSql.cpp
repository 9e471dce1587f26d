/*
 * Builds the shipping workbench's one-row-per-trade list query from the filter panel and runs its
 * writes: ticks, shipped states, print-batch choices and waybill imports. BuildShippingQuery
 * returns its conditions apart from the query, so ClearTicks can apply the same conditions to
 * every line rather than only to the trade rows shown. MarkShipped sets each listed row and then
 * calls CopyStateToOrderLines to carry the state to the rest of its trade. Every value reaches SQL
 * through Sql::quote or Sql::number, and each import or marking runs inside one Transaction that
 * commits at the end.
 */
#include "orders/shipping/ShippingSql.h"
#include "platform/db/Connection.h"
#include "platform/db/Dialect.h"
#include "platform/db/Sql.h"
#include "platform/db/Query.h"
#include "foundation/PrintedOrShipped.h"
#include <QSet>
#include <QSqlRecord>

namespace ShippingSql {

ListQuery BuildShippingQuery(const Dialect &dialect, const Filters &f)
{
    // Starting with "1=1" lets every filter add " AND ..." without checking whether it comes
    // first; ClearTicks appends its own " AND" to this same text.
    QString w = QStringLiteral(" WHERE 1=1");
    if (f.useDates)
        w += QStringLiteral(" AND (") + dialect.dayRange(QStringLiteral("OrderDate"), f.from, f.to) + QLatin1Char(')');
    w += Sql::contains(QStringLiteral("OrderNO"), f.orderNO);
    w += Sql::contains(QStringLiteral("Memo"), f.memo);
    w += Sql::contains(QStringLiteral("ProductNO"), f.productNO);
    w += Sql::contains(QStringLiteral("ProductText"), f.productText);
    w += Sql::contains(QStringLiteral("ExpressNO"), f.expressNO);
    w += Sql::contains(QStringLiteral("TaobaoName"), f.buyer);
    w += Sql::contains(QStringLiteral("Addr"), f.address);
    // The state number is trimmed before it is tested and quoted, so a filter of only spaces adds
    // nothing.
    if (!f.stateNO.trimmed().isEmpty())
        w += QStringLiteral(" AND (OrderStateNO = ") + Sql::number(f.stateNO.trimmed()) + QLatin1Char(')');
    w += Sql::contains(QStringLiteral("Sheng"), f.province);
    // Only -1 means any flag; 0 is a real filter value.
    if (f.sellTag >= 0)
        w += QStringLiteral(" AND SellTag=") + Sql::number(qint64(f.sellTag));
    w += Sql::contains(QStringLiteral("Express"), f.express);
    w += Sql::contains(QStringLiteral("SellerID"), f.seller);
    // The batches use matches rather than contains, so an entry from PrintBatchEntries such as a
    // six-character day followed by "%" picks out every batch of that day.
    w += Sql::matches(QStringLiteral("CjBatch"), f.collectBatch);
    w += Sql::matches(QStringLiteral("PrintBatch"), f.printBatch);
    ListQuery q;
    // The conditions are kept on their own because the grouped query below applies them only to
    // each trade's first line.
    q.where = w;
    // A line still without ListNO belongs to the trade its OrderNO begins with:
    // grouped on ListNO alone, all such lines would show as one trade.
    const QString trade = dialect.isNull(QStringLiteral("CASE WHEN (ListNO IS NULL) OR (ListNO = '') THEN %1 ELSE ListNO END")
                                             .arg(dialect.textBefore(QStringLiteral("OrderNO"), QLatin1Char('-'))),
                                         QStringLiteral("''"));
    // A line without any order number (a pasted address) is a trade of its own
    // parcel, or of its own when it has no parcel key: never one with every
    // other line that has no number.
    const QString parcel = QStringLiteral("CASE WHEN ((ListNO IS NULL) OR (ListNO = '')) AND ((OrderNO IS NULL) OR (OrderNO = '')) "
                                          "THEN CASE WHEN RecNO > 0 THEN RecNO ELSE -OrderID END ELSE 0 END");
    // The list's columns in the order the grid shows them; OrderID last, the key rows are written back by.
    q.sql = QStringLiteral("SELECT a.IsGet1, a.Express, a.ExpressNO, a.TaobaoName, a.PrintBatch, a.RecNO, a.EmployeeName, "
                           "a.Addr, a.OrderState, a.OrderStateNO, a.FH_Error, a.SellerID, a.ListNO, a.OrderNO, "
                           "a.OrderDate, a.ProductText, a.Qty, a.Price, a.OrderID "
                           "FROM [Order] a INNER JOIN (SELECT MIN(OrderID) AS OrderID FROM [Order] "
                           "GROUP BY %1, %2) b ON a.OrderID = b.OrderID")
                .arg(trade, parcel)
        + w + QStringLiteral(" ORDER BY PrintBatch, RecNO, OrderNO");
    // The inner query keeps MIN(OrderID) per (trade, parcel) pair, and the join reduces the list
    // to that one line per trade. The filters are then tested against that first line alone. The
    // parcel key is 0 for any line that has a ListNO or an OrderNO. For a line with neither, RecNO
    // 12 gives 12, while RecNO 0 and OrderID 57 give -57; the minus sign keeps it apart from
    // positive parcel numbers.
    return q;
}

int CopyStateToOrderLines(Connection &c, const QString &tradeKey, const QString &orderNO, const QString &stateNO,
                          const QString &state)
{
    // Without this check, an empty key would match every line whose ListNO is empty and give all
    // of them this trade's state.
    if (tradeKey.isEmpty())
        return 0;
    // The line named by `orderNO` is excluded because its caller has already set it. The return
    // value is the count that c.exec reports.
    return c.exec(QStringLiteral("UPDATE [Order] SET OrderState =") + Sql::quote(state) + QStringLiteral(", OrderStateNO =")
                  + Sql::number(stateNO) + QStringLiteral(" WHERE (ListNO = ") + Sql::quote(tradeKey)
                  + QStringLiteral(") AND (OrderNO <> ") + Sql::quote(orderNO) + QLatin1Char(')'));
}

// `where` must be BuildShippingQuery's text, beginning " WHERE", because the tick condition is
// appended to it with " AND".
void ClearTicks(Connection &c, const QString &where)
{
    // Rows without a tick are left alone: a large list is cleared without rewriting it.
    c.exec(QStringLiteral("UPDATE [Order] SET IsGet1=0\n") + where + QStringLiteral(" AND (IsGet1<>0)"));
}

void MarkShipped(Connection &c, const QList<TradeRef> &trades, const QString &shippedStateNO, const QString &state)
{
    // The transaction is committed only after every trade's updates have run.
    Transaction tx(c);
    for (const TradeRef &t : trades) {
        // The trade's listed row is found by OrderID. Its other lines are found through its ListNO
        // key in the next call.
        c.exec(QStringLiteral("UPDATE [Order] SET OrderStateNO=") + Sql::number(shippedStateNO) + QStringLiteral(",OrderState=")
               + Sql::quote(state) + QStringLiteral(" WHERE OrderID=") + Sql::number(t.orderID));
        CopyStateToOrderLines(c, t.tradeKey, t.orderNO, shippedStateNO, state);
    }
    tx.commit();
}

QStringList PrintBatchEntries(Connection &c, const QString &waitShipStateNO)
{
    const Dialect &d = c.dialect();
    // The first six characters of PrintBatch form the day key that the filter offers as an entry.
    const QString day = d.left(QStringLiteral("PrintBatch"), 6);
    // Only lines awaiting shipment with a non-empty PrintBatch count, in both queries.
    const QString from = QStringLiteral(" FROM [Order] WHERE OrderStateNO =") + Sql::number(waitShipStateNO)
        + QStringLiteral(" AND (PrintBatch <>") + Sql::quote(QString()) + QStringLiteral(")");
    QStringList entries;
    const QStringList days = c.column(QStringLiteral("SELECT %1 AS PrintBatch").arg(day) + from
                                      + QStringLiteral(" GROUP BY %1 ORDER BY %1 DESC").arg(day));
    // Each day gets "%" appended, so that matches takes it as a prefix. The days come first, then
    // the full batch names.
    for (const QString &s : days)
        entries << s + QLatin1Char('%');
    entries << c.column(QStringLiteral("SELECT PrintBatch") + from + QStringLiteral(" GROUP BY PrintBatch ORDER BY PrintBatch DESC"));
    return entries;
}

QStringList ImportColumns()
{
    return {QStringLiteral("买家ID"), QStringLiteral("订单号"), QStringLiteral("快递单号"), QStringLiteral("快递公司")};
}

int ImportWaybillNumbers(Connection &c, const QList<ImportRow> &rows, const QString &waitShipStateNO,
                         const std::function<void(int)> &progress, QStringList *kept)
{
    const QString state = Sql::number(waitShipStateNO);
    const QSet<QString> shipped = PrintedOrShipped::shippedStates(c);
    Query update(&c);
    update.setSql(QStringLiteral("UPDATE [Order] SET ExpressNO=:no, Express=:express WHERE OrderID=:id"));
    Transaction tx(c);
    // `changed` adds up the rows that execSql reports for each update. `done` counts every sheet
    // row, skipped ones included.
    int changed = 0, done = 0;
    for (const ImportRow &r : rows) {
        const QString number = r.expressNO.trimmed(), buyer = r.buyer.trimmed(), trade = r.tradeNO.trimmed();
        const QString express = r.express.trimmed();
        if (!number.isEmpty() && !buyer.isEmpty()) {
            QString sql = QStringLiteral("SELECT OrderID, OrderNO, ListNO, EmployeeName, RecNO, Express, ExpressNO, isPrint, isOut, "
                                         "OrderStateNO FROM [Order] WHERE OrderStateNO =")
                + state + QStringLiteral(" AND TaobaoName=") + Sql::quote(buyer);
            // A trade number may match either the trade key or a line's own order number.
            if (!trade.isEmpty())
                sql += QStringLiteral("\nAND (ListNO=") + Sql::quote(trade) + QStringLiteral(" OR OrderNO=") + Sql::quote(trade)
                    + QLatin1Char(')');
            for (const QSqlRecord &line : c.rows(sql)) {
                // A waybill that went out keeps its courier and number; an empty one is filled.
                const QString storedNO = line.value(6).toString().trimmed(), storedExpress = line.value(5).toString().trimmed();
                // A line is kept when it has been printed, gone out or reached a shipped state,
                // and it holds a different non-empty number or courier. A line whose stored value
                // is empty is filled even if it has gone out.
                if (PrintedOrShipped::hasLeft(line.value(7).toBool() || line.value(8).toBool(), line.value(9).toString(), shipped)
                    && ((!storedNO.isEmpty() && storedNO != number) || (!storedExpress.isEmpty() && storedExpress != express))) {
                    QStringList changes;
                    // Only the fields that really differ are listed, so a kept line may show one
                    // change or two.
                    if (storedExpress != express)
                        changes << PrintedOrShipped::change(QStringLiteral("Express"), storedExpress, express);
                    if (storedNO != number)
                        changes << PrintedOrShipped::change(QStringLiteral("ExpressNO"), storedNO, number);
                    const QString item = PrintedOrShipped::item(
                        PrintedOrShipped::parcelName(line.value(1).toString(), line.value(2).toString(), line.value(3).toString(),
                                                     line.value(4).toLongLong()),
                        changes);
                    // The same line can be matched by several sheet rows, so each item is named
                    // only once.
                    if (kept && !kept->contains(item))
                        *kept << item;
                    continue;
                }
                // One prepared update is reused for every line, with only its parameters changed.
                update.setParam(QStringLiteral("no"), number);
                update.setParam(QStringLiteral("express"), express);
                update.setParam(QStringLiteral("id"), line.value(0));
                changed += update.execSql();
            }
        }
        // Progress is reported for every sheet row, skipped or not, so it ends at the number of
        // rows given.
        if (progress)
            progress(++done);
    }
    tx.commit();
    return changed;
}

QString FitResult(const QString &text)
{
    // Cut between characters, never inside a surrogate pair.
    if (text.size() <= 100)
        return text;
    int n = 100;
    // With 101 characters where the 100th is a high surrogate, n drops to 99, so the pair is
    // dropped whole.
    if (text.at(n - 1).isHighSurrogate())
        --n;
    return text.left(n);
}

} // namespace ShippingSql
