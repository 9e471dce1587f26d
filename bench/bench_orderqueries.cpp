// The four order query windows on 100,000 order lines, each asked for every
// line of the year (the worst case of the date range) and painted. Beside each
// figure, the floor: the same statement run and every value read through the
// SQLite C API; each the least of three runs. Target: each window <= 1 s;
// 订单明细查询 also within 2x its floor.
#include "bench/BenchStart.h"
#include "bench/BenchFloor.h"
#include "bench/BenchOrders.h"
#include "foundation/DataModule.h"
#include "orders/queries/OrderCRM.h"
#include "orders/queries/OrderGather.h"
#include "orders/queries/OrderItem.h"
#include "orders/queries/SellTotal.h"
#include "platform/widgets/DataGrid.h"
#include <QDateEdit>
#include <QElapsedTimer>
#include <QSqlDriver>
#include <sqlite3.h>
#include <cstdio>
#include <functional>

namespace {

using BenchOrders::floorRun;
using BenchOrders::handleOf;
constexpr int Rows = 100000;

template <class W> bool measure(const char *name, sqlite3 *db, double ratio = 0)
{
    auto *w = new W;
    w->resize(1400, 900);
    w->show();
    w->FormActivate();
    QCoreApplication::processEvents();
    w->RzDateTimeEdit1->setDate(QDate(2024, 1, 1));
    w->RzDateTimeEdit2->setDate(QDate(2024, 12, 31));
    QElapsedTimer t;
    const double ms = BenchFloor::best(3, [&] {
        t.start();
        w->bbFindClick();
        w->DBGrid1->viewport()->repaint();
        QCoreApplication::processEvents();
        return t.nsecsElapsed() / 1e6;
    });
    const int rows = w->AdoItem->recordCount();
    int floorRows = 0;
    const double floorMs = BenchFloor::best(3, [&] {
        t.start();
        floorRows = floorRun(db, w->AdoItem->sql());
        return t.nsecsElapsed() / 1e6;
    });
    std::printf("%6d rows  ", rows);
    BenchFloor::report(name, ms, floorMs, 1000, ratio);
    delete w;
    return rows == floorRows;
}

} // namespace

int main(int argc, char *argv[])
{
    BenchStart::WindowBench bench(argc, argv);
    if (!bench.ok)
        return 2;
    Connection &conn = DM->ADOConnection1;
    BenchOrders::fillOrders(conn, Rows);
    conn.exec(QStringLiteral("INSERT INTO T_System (SystemNO, SystemName, SystemType, Memo) VALUES "
                             "('客服1', '0.1', '客服号及提成率', ''), ('', '0.05', '店铺提成率', '')"));
    sqlite3 *db = handleOf(conn);
    bool same = measure<TfrmOrderGather>("订单汇总查询", db);
    same = measure<TfrmOrderItem>("订单明细查询", db, 2.0) && same;
    same = measure<TfrmSellTotal>("客服业绩统计", db) && same;
    same = measure<TfrmOrderCRM>("客户信息分析", db) && same;
    return same ? 0 : 1;
}
