/*
 * Inserts order lines for the shipping tests. Each Line becomes one [Order] row, with a fixed
 * order date and a state text taken from its state number. tickedTrades opens the shipping
 * workbench's own query over those rows, writable back to Order by OrderID and filtered to ticked
 * lines. value reads one column of a line by its OrderNO.
 */
#pragma once
// Trades for the shipping tests: one or more [Order] lines per trade, awaiting
// shipment unless told otherwise, ticked for the workbench.
#include "foundation/DataModule.h"
#include "orders/shipping/ShippingSql.h"
#include "platform/db/Query.h"
#include "platform/db/Sql.h"
#include <QString>
#include <QVariant>
#include <memory>

namespace ShippingFixture {

// Several Line values sharing an orderNO make one trade. recNO tells those lines apart.
struct Line {
    QString orderNO;
    QString listNO;
    QString express;
    QString expressNO;
    QString seller = QStringLiteral("店A");
    int recNO = 1;
    int stateNO = 2;
    bool ticked = true;
    QString buyer = QStringLiteral("buyer");
};

inline void insert(const Line &l)
{
    DM->ADOConnection1.exec(
        QStringLiteral("INSERT INTO [Order] (OrderNO, ListNO, Express, ExpressNO, SellerID, RecNO, OrderStateNO, "
                       "OrderState, IsGet1, TaobaoName, OrderDate) VALUES (:no, :list, :ex, :exno, :seller, :rec, "
                       ":state, :stateText, :tick, :buyer, :date)"),
        {{QStringLiteral("no"), l.orderNO},
         {QStringLiteral("list"), l.listNO},
         {QStringLiteral("ex"), l.express},
         {QStringLiteral("exno"), l.expressNO},
         {QStringLiteral("seller"), l.seller},
         {QStringLiteral("rec"), l.recNO},
         {QStringLiteral("state"), l.stateNO},
         {QStringLiteral("stateText"), l.stateNO == 2 ? QStringLiteral("等待发货") : QStringLiteral("其他")},
         {QStringLiteral("tick"), l.ticked ? 1 : 0},
         {QStringLiteral("buyer"), l.buyer},
         {QStringLiteral("date"), QStringLiteral("2026-12-01 10:00:00")}});
}

// The workbench's list of every trade, ticked ones only, as a run walks it.
inline std::unique_ptr<Query> tickedTrades()
{
    auto q = std::make_unique<Query>(&DM->ADOConnection1);
    // Uses the same SQL the workbench builds, with default options, so a test walks the rows a
    // shipping run would.
    q->setSql(ShippingSql::BuildShippingQuery(DM->dialect(), {}).sql);
    q->setUpdateTable(QStringLiteral("Order"));
    q->setKeyFields({QStringLiteral("OrderID")});
    q->open();
    // The filter keeps only lines whose IsGet1 is true, so unticked lines stay in the data set but
    // are skipped. The caller owns the returned query.
    q->setFilter([](const DataSet &d) { return d.fieldByName(QStringLiteral("IsGet1")).asBoolean(); });
    q->setFiltered(true);
    return q;
}

inline QVariant value(const QString &orderNO, const QString &column)
{
    // The column name goes through Sql::identifier and the order number through Sql::quote. Lines
    // of one trade share OrderNO, so use this only for columns those lines hold alike.
    return DM->ADOConnection1.scalar(QStringLiteral("SELECT %1 FROM [Order] WHERE OrderNO=").arg(Sql::identifier(column))
                                     + Sql::quote(orderNO));
}

} // namespace ShippingFixture
