// The order list at its largest: 100,000 [Order] rows in an SQLite file, read
// into a Query, scrolled, shown through the table model, sorted, and a batch of
// 1,000 edited rows saved. Targets: open <= 1 s, batch save <= 0.5 s.
#include "bench/BenchOrders.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSetModel.h"
#include "platform/db/Query.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSqlQuery>
#include <cstdio>

namespace {

// Rows is the table size passed to OrderDatabase; Edited is the number of rows changed and then
// checked after the save.
constexpr int Rows = 100000;
constexpr int Edited = 1000;

// Resident memory of this process in MB (Linux).
double residentMb()
{
    // If the file cannot be opened, readAll() is empty and the function returns 0. The VmRSS value
    // is in kB, so dividing by 1024 gives MB.
    QFile f(QStringLiteral("/proc/self/status"));
    f.open(QIODevice::ReadOnly);
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
    return 0;
}

} // namespace

using namespace BenchOrders;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    OrderDatabase db(Rows);
    Connection &conn = db.conn;
    QElapsedTimer t;
    t.start();

    Query q(&conn);
    q.setSql(QStringLiteral("SELECT * FROM [Order]"));
    // The memory figure is the difference across open(), so memory used by the setup is not
    // counted.
    const double before = residentMb();
    // The timer is restarted here so that building the database is not counted in the open time.
    t.restart();
    q.open();
    const double open = ms(t);
    std::printf("open SELECT * FROM [Order]       %8.1f ms  (%d rows, %d fields, %.0f MB; target <= 1000)\n", open,
                q.recordCount(), q.fieldCount(), residentMb() - before);
    t.restart();

    // The field references are fetched once, so the loop does no lookups by name.
    Field &orderNo = q.fieldByName(QStringLiteral("OrderNO"));
    Field &name = q.fieldByName(QStringLiteral("EmployeeName"));
    Field &qty = q.fieldByName(QStringLiteral("Qty"));
    Field &date = q.fieldByName(QStringLiteral("OrderDate"));
    qint64 chars = 0;
    double total = 0;
    for (q.first(); !q.eof(); q.next()) {
        // The sums are printed so that every value read is used.
        chars += orderNo.asString().size() + name.asString().size() + date.asString().size();
        total += qty.asFloat();
    }
    std::printf("scroll all rows, read 4 fields   %8.1f ms  (%lld chars, qty %.0f)\n", ms(t), chars, total);

    {
        // The block scope destroys the model before the sort.
        DataSetModel model(&q);
        int cells = 0;
        // The first 40 rows stand in for one screen of the grid.
        for (int r = 0; r < 40; ++r)
            for (int c = 0; c < model.columnCount(); ++c)
                cells += model.index(r, c).data().toString().isEmpty() ? 0 : 1;
        std::printf("model reset + first screen       %8.1f ms  (%d rows, %d non-empty cells)\n", ms(t),
                    model.rowCount(), cells);
    }

    q.setSort(QStringLiteral("EmployeeName, OrderDate DESC"));
    std::printf("client sort on two columns       %8.1f ms\n", ms(t));
    // The sort is cleared so that the edits below walk the rows without that ordering.
    q.setSort(QString());
    t.restart();

    q.setBatchMode(true);
    q.first();
    // Edits the first 1,000 rows: Memo becomes "已核对 i", and Qty cycles through 1 to 5.
    for (int i = 0; i < Edited; ++i) {
        q.edit();
        q.fieldByName(QStringLiteral("Memo")).setValue(QStringLiteral("已核对 %1").arg(i));
        q.fieldByName(QStringLiteral("Qty")).setValue(i % 5 + 1);
        q.next();
    }
    q.first();
    std::printf("edit %d rows in batch mode     %8.1f ms\n", Edited, ms(t));
    q.applyUpdates();
    const double save = ms(t);
    std::printf("applyUpdates of %d rows        %8.1f ms  (target <= 500)\n", Edited, save);
    // Counts the marked Memo values in the table after applyUpdates(), and aborts if the count
    // differs from Edited.
    const int written = conn.scalar(QStringLiteral("SELECT count(*) FROM [Order] WHERE Memo LIKE '已核对%'")).toInt();
    if (written != Edited)
        qFatal("expected %d written rows, found %d", Edited, written);
    // Only the open and save targets decide the exit code; the scroll, model and sort times are
    // only reported.
    return open <= 1000 && save <= 500 ? 0 : 1;
}
