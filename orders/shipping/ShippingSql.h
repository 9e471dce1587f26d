#pragma once
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class Connection;
class Dialect;

// The SQL of the shipping workbench: the one-row-per-trade list with its
// filters, ticks, the shipped state copied to a trade's other lines, and the
// waybill-number import. Values reach SQL only through Sql.
namespace ShippingSql {

// The filter panel; blank texts add nothing.
struct Filters {
    bool useDates = false;
    QDate from, to;
    QString orderNO, memo, productNO, productText, expressNO, buyer, address;
    QString stateNO;      // the state filter's number; empty: no state filter
    QString province;
    int sellTag = -1;     // -1: any flag
    QString express, seller;
    QString collectBatch, printBatch;   // matched as typed ("%" allowed)
};

struct ListQuery {
    QString sql;     // the whole list query
    QString where;   // " WHERE 1=1" and the conditions
};
ListQuery BuildShippingQuery(const Dialect &dialect, const Filters &filters);

// The trade's other lines take the state of line `orderNO`. Returns the lines changed.
int CopyStateToOrderLines(Connection &c, const QString &tradeKey, const QString &orderNO, const QString &stateNO,
                          const QString &state);

// Every line matching the list's conditions loses its tick.
void ClearTicks(Connection &c, const QString &where);

// A listed trade: its first line and key.
struct TradeRef {
    qint64 orderID = 0;
    QString orderNO;
    QString tradeKey;
};
// The trades' lines all take the shipped state, in one transaction.
void MarkShipped(Connection &c, const QList<TradeRef> &trades, const QString &shippedStateNO, const QString &state);

// The print-batch filter's entries: the print days as "yymmdd%", newest first,
// then the batches, newest first; only lines awaiting shipment count.
QStringList PrintBatchEntries(Connection &c, const QString &waitShipStateNO);

// One row of an imported sheet.
struct ImportRow {
    QString buyer, tradeNO, expressNO, express;
};
// The columns an import needs, in the order they are checked.
QStringList ImportColumns();
// Every awaiting line of the row's buyer (narrowed to trade 订单号 when given,
// matched against ListNO or OrderNO) takes the number and company, but for a
// printed one that went out with another (PrintedOrShipped): it is left, and
// named in `kept`. One transaction; rows without number or buyer are skipped.
// `progress` after each row.
int ImportWaybillNumbers(Connection &c, const QList<ImportRow> &rows, const QString &waitShipStateNO,
                         const std::function<void(int)> &progress = {}, QStringList *kept = nullptr);

// A result text as the FH_Error column holds it: at most 100 characters.
QString FitResult(const QString &text);

} // namespace ShippingSql
