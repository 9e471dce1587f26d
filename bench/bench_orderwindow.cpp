// The order window at its largest: 100,000 order lines (1% ticked), opened and
// painted, then three quick queries returning about 1,000, 20,000 and 60,000
// lines, each with its untick. Beside each figure, the floor: the same
// statements run and every value read through the SQLite C API.
// The open and its floor are each the least of three runs.
// Targets: open <= 2x floor and <= 1 s; each query <= 2x floor + 100 ms;
// resident memory of the open window <= 150 MB above idle; posting one edited
// line or one tick <= 20 ms.
#include "bench/BenchStart.h"
#include "bench/BenchFloor.h"
#include "bench/BenchOrders.h"
#include "foundation/DataModule.h"
#include "foundation/forms/ListFormBase.h"
#include "orders/Order.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/RadioGroup.h"
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSqlDriver>
#include <sqlite3.h>
#include <algorithm>
#include <cstdio>

using BenchFloor::floorRun;
using BenchFloor::handleOf;

namespace {

using BenchOrders::floorRun;
using BenchOrders::handleOf;
constexpr int Rows = 100000;

double residentMB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

struct Figure {
    const char *name;
    double ms, floorMs, limitMs;
    int rows;
    double maxRatio = 0;   // 0: the limit alone
};

} // namespace

int main(int argc, char *argv[])
{
    BenchStart::WindowBench bench(argc, argv);
    if (!bench.ok)
        return 2;
    Connection &conn = DM->ADOConnection1;
    BenchOrders::fillOrders(conn, Rows);
    // 1% ticked; two address marks for the narrow and the middle query.
    conn.exec(QStringLiteral("UPDATE [Order] SET IsGet = CASE WHEN OrderID % 100 = 0 THEN 1 ELSE 0 END"));
    conn.exec(QStringLiteral("UPDATE [Order] SET Addr = Addr || ' 乙' WHERE OrderID % 100 = 1"));
    conn.exec(QStringLiteral("UPDATE [Order] SET Addr = Addr || ' 甲' WHERE OrderID % 5 = 2"));
    sqlite3 *db = BenchOrders::handleOf(conn);
    const double idleMB = residentMB();

    QList<Figure> figures;
    auto tickOnePercent = [&conn] {
        conn.exec(QStringLiteral("UPDATE [Order] SET IsGet = CASE WHEN OrderID % 100 = 0 THEN 1 ELSE 0 END"));
    };
    // Open: the first query with its untick, and the first paint; the least of
    // three opens, each with the same lines ticked. The memory is the first open's.
    QElapsedTimer t;
    TfrmOrder *w = nullptr;
    double openMB = 0;
    const double openMs = BenchFloor::best(3, [&] {
        delete w;
        tickOnePercent();
        t.start();
        w = new TfrmOrder;
        w->resize(1400, 900);
        w->show();
        while (!w->AdoItem->isActive())
            QCoreApplication::processEvents();
        w->repaint();
        QCoreApplication::processEvents();
        const double ms = t.nsecsElapsed() / 1e6;
        if (openMB == 0)
            openMB = residentMB();
        return ms;
    });
    int openRows = 0;
    const double openFloor = BenchFloor::best(3, [&] {
        tickOnePercent();
        t.start();
        conn.exec(OrderQuery::untickSql(w->ListWhere()));
        openRows = BenchOrders::floorRun(db, w->ListSQL());
        return t.nsecsElapsed() / 1e6;
    });
    figures.append({"open and first paint", openMs, openFloor, 1000, w->AdoItem->recordCount(), 2.0});
    if (openRows != w->AdoItem->recordCount())
        qFatal("open: %d rows, floor %d", w->AdoItem->recordCount(), openRows);

    struct Case {
        const char *name;
        QString addr;
        int printState;
    };
    const QList<Case> cases{{"query ~1,000 lines", QStringLiteral("乙"), 0},
                            {"query ~20,000 lines", QStringLiteral("甲"), 0},
                            {"query ~60,000 lines", QString(), 1}};
    for (const Case &c : cases) {
        conn.exec(QStringLiteral("UPDATE [Order] SET IsGet = CASE WHEN OrderID % 100 = 0 THEN 1 ELSE 0 END"));
        w->RzEdit3->setText(c.addr);
        w->RadioGroup1->setItemIndex(c.printState);
        t.restart();
        w->bbFind1Click();
        w->DBGrid1->viewport()->repaint();
        const double ms = t.nsecsElapsed() / 1e6;
        conn.exec(QStringLiteral("UPDATE [Order] SET IsGet = CASE WHEN OrderID % 100 = 0 THEN 1 ELSE 0 END"));
        t.restart();
        conn.exec(OrderQuery::untickSql(w->ListWhere()));
        const int rows = BenchOrders::floorRun(db, w->ListSQL());
        const double floorMs = t.nsecsElapsed() / 1e6;
        figures.append({c.name, ms, floorMs, 2 * floorMs + 100, rows});
    }

    // Posting one edited line and one tick: the median of several lines.
    DataSet &ds = *w->AdoItem;
    auto median = [](QList<double> v) {
        std::sort(v.begin(), v.end());
        return v.at(v.size() / 2);
    };
    QList<double> posts, ticks;
    for (int i = 0; i < 15; ++i) {
        ds.setRecNo(1 + (i * 997) % ds.recordCount());
        t.restart();
        ds.edit();
        ds.fieldByName(QStringLiteral("Memo")).setValue(QStringLiteral("改过%1").arg(i));
        ds.post();
        posts << t.nsecsElapsed() / 1e6;
        ds.next();
        t.restart();
        ds.edit();
        ds.fieldByName(QStringLiteral("IsGet")).setValue(true);
        ds.post();
        ticks << t.nsecsElapsed() / 1e6;
    }
    const double postMs = median(posts);
    const double tickMs = median(ticks);
    // Floor: one UPDATE of one line through the C API.
    QList<double> floors;
    for (int i = 0; i < 15; ++i) {
        const QByteArray sql = QStringLiteral("UPDATE [Order] SET Memo='floor%1' WHERE OrderID=%2").arg(i).arg(1 + i * 991).toUtf8();
        t.restart();
        sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
        floors << t.nsecsElapsed() / 1e6;
    }
    const double postFloor = median(floors);

    bool ok = true;
    std::printf("order window, %d order lines\n", Rows);
    for (const Figure &f : figures) {
        std::printf("%7d rows  ", f.rows);
        ok = BenchFloor::report(f.name, f.ms, f.floorMs, f.limitMs, f.maxRatio) && ok;
    }
    const double extraMB = openMB - idleMB;
    std::printf("%-24s %9.1f MB above idle (%.1f MB)   target <= 150 MB  %s\n", "memory of the open window", extraMB, idleMB,
                extraMB <= 150 ? "ok" : "MISSED");
    std::printf("%-24s %9.2f ms  floor %6.2f ms  target <= 20 ms  %s\n", "post one edited line", postMs, postFloor,
                postMs <= 20 ? "ok" : "MISSED");
    std::printf("%-24s %9.2f ms  floor %6.2f ms  target <= 20 ms  %s\n", "post one tick", tickMs, postFloor,
                tickMs <= 20 ? "ok" : "MISSED");
    ok = ok && extraMB <= 150 && postMs <= 20 && tickMs <= 20;
    delete w;
    return ok ? 0 : 1;
}
