// A whole list window at its largest: the expenses window (TfrmFee) on 100,000
// expenses of this month, shown and painted once, then sorted by two columns as
// two title clicks would (type, then amount added as a second key). Targets:
// open and first paint <= 1 s, sort <= 0.5 s.
#include "bench/BenchStart.h"
#include "foundation/DataModule.h"
#include "masterdata/Fee.h"
#include "platform/db/Connection.h"
#include "platform/widgets/DataGrid.h"
#include <QElapsedTimer>
#include <QSqlQuery>
#include <algorithm>
#include <cstdio>

namespace {

// Rows is both the number of expenses inserted and the count the window must show for the run to
// exit with 0.
constexpr int Rows = 100000;

void fill(Connection &conn)
{
    // The type is picked by i % 5, so each of the five types gets 20,000 rows.
    static const QStringList types = {QStringLiteral("房租"), QStringLiteral("电费"), QStringLiteral("平台费"),
                                      QStringLiteral("快递费"), QStringLiteral("包装材料")};
    const QDate first(QDate::currentDate().year(), QDate::currentDate().month(), 1);
    // Counts the days from the first of the month through today, inclusive: on the 10th, days =
    // 10, so the dates cycle over the 1st to the 10th and all stay in this month.
    const int days = first.daysTo(QDate::currentDate()) + 1;
    Transaction tx(conn);
    QSqlQuery q(conn.database());
    q.prepare(QStringLiteral("INSERT INTO Fee (Create_Date, [Type], [Money], Memo) VALUES (?,?,?,?)"));
    for (int i = 0; i < Rows; ++i) {
        q.addBindValue(first.addDays(i % days).toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 10:00:00"));
        q.addBindValue(types.at(i % types.size()));
        // The amount is (i * 7919) % 100000 / 100, which stays between 0.00 and 999.99; for i = 1
        // it is 79.19. The largest product, 99999 * 7919, still fits in an int.
        q.addBindValue(double((i * 7919) % 100000) / 100.0);
        q.addBindValue(QStringLiteral("第%1笔").arg(i));
        if (!q.exec())
            qFatal("insert failed");
    }
    tx.commit();
}

// The list is taken by value, so sorting does not touch the caller's list. With three rounds this
// returns the middle value.
qint64 median(QList<qint64> v)
{
    std::sort(v.begin(), v.end());
    return v.at(v.size() / 2);
}

} // namespace

int main(int argc, char *argv[])
{
    BenchStart::WindowBench bench(argc, argv);
    if (!bench.ok)
        return 2;
    // The rows are inserted once, before the rounds, so all three rounds see the same 100,000
    // rows.
    fill(DM->ADOConnection1);

    const int rounds = 3;
    QList<qint64> openMs, sortMs;
    int shown = 0;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer t;
        t.start();
        // Each round builds a fresh window, so every open is timed from scratch.
        auto *w = new TfrmFee;
        w->resize(1200, 800);
        w->show();
        w->FormActivate();
        // repaint() paints at once, and processEvents() drains the pending events, so the first
        // paint falls inside the timed span.
        w->repaint();
        QCoreApplication::processEvents();
        openMs << t.elapsed();
        // Only the last round's count is kept for the report and the exit check.
        shown = w->AdoItem->recordCount();

        t.restart();
        w->DBGrid1->sortByColumn(w->DBGrid1->columnIndex(QStringLiteral("Type")), false);
        w->DBGrid1->sortByColumn(w->DBGrid1->columnIndex(QStringLiteral("Money")), true);
        w->DBGrid1->viewport()->repaint();
        sortMs << t.elapsed();
        delete w;
    }
    std::printf("expenses window, %d rows: open and first paint median %lld ms (target <= 1000 ms), "
                "sort by two columns median %lld ms (target <= 500 ms)\n",
                shown, static_cast<long long>(median(openMs)), static_cast<long long>(median(sortMs)));
    // Only the row count decides the exit code; the two time targets are printed but not enforced.
    return shown == Rows ? 0 : 1;
}
