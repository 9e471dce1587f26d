// A user report over 100,000 order lines in the report viewer (TfrmReport):
// the query run and the result's first paint, then a sort by two columns as
// two title clicks give it. Targets: run and first paint <= 1 s, sort <= 0.5 s.
// The floor beside them: the same rows read through the SQLite C API.
#include "bench/BenchStart.h"
#include "BenchOrders.h"
#include "foundation/DataModule.h"
#include "platform/widgets/DataGrid.h"
#include "reports/Report.h"
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <sqlite3.h>

namespace {

constexpr int Rows = 100000;
const char *const Front = "SELECT OrderNO, TaobaoName, EmployeeName, ProductName, Qty, [Money], OrderDate FROM [Order]";

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.at(v.size() / 2);
}

// Every value of every row as text, the least any reader of the rows pays.
double floorMs(const QString &file)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        qFatal("cannot open %s", qPrintable(file));
    QElapsedTimer t;
    t.start();
    sqlite3_stmt *st = nullptr;
    const QByteArray sql(Front);
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) != SQLITE_OK)
        qFatal("%s", sqlite3_errmsg(db));
    qint64 bytes = 0;
    int rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(st); ++c)
            bytes += sqlite3_column_bytes(st, c) + (sqlite3_column_text(st, c) ? 1 : 0);
        ++rows;
    }
    sqlite3_finalize(st);
    const double ms = t.nsecsElapsed() / 1e6;
    sqlite3_close(db);
    if (rows != Rows || bytes == 0)
        qFatal("floor read %d rows", rows);
    return ms;
}

} // namespace

int main(int argc, char *argv[])
{
    BenchStart::WindowBench bench(argc, argv);
    if (!bench.ok)
        return 2;
    Connection &c = DM->ADOConnection1;
    BenchOrders::fillOrders(c, Rows);
    c.exec(QStringLiteral("INSERT INTO ReportInfo (ID, Name, FatherId, frontSQL, lastSQL) VALUES "
                          "(1, '订单', 0, NULL, NULL), (2, '订单明细', 1, '%1', '')")
               .arg(QString::fromLatin1(Front)));
    c.exec(QStringLiteral("INSERT INTO RolePopedomSet (RoleID, ModuleNO, MainID, IsBrowse, Popedom) "
                          "SELECT RoleID, 2, 88, 1, '100' FROM Popedom WHERE UserID='system'"));

    QList<double> runMs, sortMs, floors;
    int shown = 0;
    for (int i = 0; i < 3; ++i) {
        floors << floorMs(bench.folder.databasePath());
        auto *w = new TfrmReport;
        w->resize(1200, 800);
        w->show();
        QCoreApplication::processEvents();
        QElapsedTimer t;
        t.start();
        w->bbFindClick();
        w->DBGrid1->viewport()->repaint();
        QCoreApplication::processEvents();
        runMs << t.nsecsElapsed() / 1e6;
        shown = w->ADOQuery.recordCount();
        t.restart();
        w->DBGrid1->sortByColumn(w->DBGrid1->columnIndex(QStringLiteral("TaobaoName")), false);
        w->DBGrid1->sortByColumn(w->DBGrid1->columnIndex(QStringLiteral("Money")), true);
        w->DBGrid1->viewport()->repaint();
        sortMs << t.nsecsElapsed() / 1e6;
        delete w;
    }
    std::printf("user report, %d order lines: run and first paint median %.1f ms (target <= 1000 ms), "
                "sort by two columns median %.1f ms (target <= 500 ms); floor (SQLite C API read) %.1f ms\n",
                shown, median(runMs), median(sortMs), median(floors));
    return shown == Rows ? 0 : 1;
}
