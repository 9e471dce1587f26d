// The shipping workbench opening on 100,000 order lines (50,000 trades of two
// lines each, all awaiting shipment): window created, ticks cleared, list read
// and painted. The floor beside it: the same ticks cleared and the same list
// statement read through the SQLite C API. Target: open <= 1 s and within 2x its
// floor at every open. The browser's first start and the consign
// page it opens are not counted (one window is opened before the rounds).
#include "bench/BenchOrders.h"
#include "bench/BenchStart.h"
#include "foundation/DataModule.h"
#include "orders/shipping/SaleZTC.h"
#include "platform/web/Browser.h"
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {

constexpr int Lines = 100000;

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.at(v.size() / 2);
}

} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir profile;
    Browser::setStorageFolder(profile.path());
    BenchStart::WindowBench bench(argc, argv, {QStringLiteral("LogisticsHost=http://127.0.0.1:9")});
    if (!bench.ok)
        return 2;
    WaitShipStateNO = QStringLiteral("2");
    ShippedStateNO = QStringLiteral("3");
    Connection &conn = DM->ADOConnection1;
    QElapsedTimer t;
    t.start();
    BenchOrders::fillOrders(conn, Lines);
    // Two lines per trade.
    conn.exec(QStringLiteral("UPDATE [Order] SET ListNO = 'T' || ((OrderID + 1) / 2), "
                             "OrderNO = 'T' || ((OrderID + 1) / 2) || '-' || (2 - OrderID % 2)"));
    std::printf("fill %d lines (setup)                %8.1f ms\n", Lines, BenchOrders::ms(t));

    auto openOnce = [] {
        auto *w = new TfrmSaleZTC;
        w->resize(1200, 800);
        w->show();
        w->FormActivate();
        w->repaint();
        QCoreApplication::processEvents();
        return w;
    };
    delete openOnce();   // the browser's first start

    QList<double> openMs, floorMs;
    int trades = 0, floorRows = 0;
    bool everyRun = true;
    sqlite3 *db = BenchOrders::handleOf(conn);
    for (int i = 0; i < 3; ++i) {
        t.restart();
        TfrmSaleZTC *w = openOnce();
        openMs << BenchOrders::ms(t);
        trades = w->AdoItem->recordCount();
        const QString sql = SaleZTCSQL;
        delete w;
        // The ticks cleared (the same scan of the table) and the same list read.
        t.restart();
        BenchFloor::exec(db, QStringLiteral("UPDATE [Order] SET IsGet1=0 WHERE (IsGet1<>0)"));
        floorRows = BenchOrders::floorRun(db, sql);
        floorMs << BenchOrders::ms(t);
        everyRun = everyRun && openMs.last() <= 2 * floorMs.last();
    }
    std::printf("workbench, %d lines, %d trades (floor %d rows), median of 3 opens; every open within 2x its floor: %s\n",
                Lines, trades, floorRows, everyRun ? "yes" : "NO");
    const bool ok = BenchFloor::report("workbench open", median(openMs), median(floorMs), 1000, 2.0) && everyRun;
    return trades == Lines / 2 && floorRows == trades && ok ? 0 : 1;
}
