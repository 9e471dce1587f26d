// The imports at their largest, into an [Order] table of 100,000 lines:
// a 20,000-row .xlsx and .xls sheet, the platform's pair of 10,000 orders and
// 20,000 items, a paste of 10,000 addresses (targets: >= 5,000 lines/s each),
// and 20,000 lines with 1,000 pictures exported to a template (target <= 2 s).
// Each import also at half its size, for the growth. Beside each figure the
// floor: the input read by the same reader, and the same look-ups and the same
// rows written through the SQLite C API (3x allowed). Each figure and each floor
// is the least of three runs, the tables reset untimed between them.
#include "bench/BenchFloor.h"
#include "bench/BenchOrders.h"
#include "foundation/DataModule.h"
#include "foundation/OrderStates.h"
#include "orders/OrderColumns.h"
#include "orders/imports/AddressPaste.h"
#include "orders/imports/OrderImport.h"
#include "orders/imports/TemplateExport.h"
#include "platform/db/MemTable.h"
#include "platform/sheet/SheetFile.h"
#include "platform/sheet/WorkbookWriter.h"
#include "platform/text/Gbk.h"
#include "tests/support/ProgramFolder.h"
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QSqlQuery>
#include <cstdio>

namespace {

// Sheet sizes come from this: the sheets are built at half of it (10,000 rows) and then in full
// (20,000 rows), each with a header row on top.
constexpr int SheetRows = 20000;
// The platform pair is built with 5,000 and then 10,000 orders, and each order has two items, so
// the item files hold 10,000 and 20,000 lines.
constexpr int Orders = 10000;

// This reads the time since the last start or restart without resetting the timer, so each figure
// needs its own start.
double ms(QElapsedTimer &t) { return t.nsecsElapsed() / 1e6; }

// The least of three runs of an import (`once` gives its milliseconds), each on
// the tables as they were at `b`; the last run's rows stay for the floor.
template <class Once> double bestImport(const BenchOrders::Mark &b, Once once)
{
    // Each run first takes the tables back to mark `b`, so all three runs see the same rows.
    // Nothing is undone after the last run, which is what leaves the import's rows in place for
    // floorMs to capture.
    return BenchFloor::best(3, [&] {
        BenchOrders::undo(DM->ADOConnection1, b);
        return once();
    });
}

// One run of the floor's writes, timed; what the import wrote is taken out first.
double writeFloor(sqlite3 *db, const BenchOrders::Mark &b, const QString &above, const QString &insert, const BenchFloor::Captured &lines,
                  const BenchFloor::Captured &addresses, const BenchFloor::Captured &trades, bool probeTrades)
{
    using namespace BenchFloor;
    // `above` starts with " FROM [Order] WHERE OrderID > …", so this deletes every line added
    // after the mark. Together with the next line it clears the import's output before the timer
    // starts.
    exec(db, QStringLiteral("DELETE") + above);
    exec(db, QStringLiteral("DELETE FROM [Address] WHERE ID > %1").arg(b.address));

    // The timer starts only after the deletes, so taking out the import's rows is not counted in
    // the floor.
    QElapsedTimer t;
    t.start();
    // All the probes, look-ups and inserts run inside one transaction, committed at the end.
    exec(db, QStringLiteral("BEGIN"));
    if (probeTrades) {
        sqlite3_stmt *byList = prepare(db, QStringLiteral("SELECT 1 FROM [Order] WHERE ListNO = ?1 LIMIT 1"));
        // This matches the order number itself or any number that begins with it followed by '-'.
        // '-' sorts just before '.', so for ?1 = "9000000001" a value such as "9000000001-2" lies
        // between "9000000001-" and "9000000001.".
        sqlite3_stmt *byLine = prepare(db, QStringLiteral("SELECT 1 FROM [Order] WHERE ((OrderNO = ?1) OR (OrderNO > ?1 || '-' "
                                                          "AND OrderNO < ?1 || '.')) LIMIT 1"));
        for (int r = 0; r < trades.rows(); ++r)
            for (sqlite3_stmt *st : {byList, byLine}) {
                // Both probes take the trade's ListNO as ?1, so the same captured row is bound to
                // each of them.
                trades.bind(st, r);
                step(db, st);
            }
        sqlite3_finalize(byList);
        sqlite3_finalize(byLine);
    }
    // Per address the import's look-ups: the pair's newest parcel and, when it
    // has one, whether that parcel is on its way; then, for a parcel the import
    // added (a new pair, or a repeat customer whose parcel is closed), the
    // maximum and the insert.
    sqlite3_stmt *newest = prepare(db, QStringLiteral("SELECT MAX(ID) FROM [Address] WHERE (Addr = ?1) AND (EmployeeName = ?2)"));
    // A parcel counts as closed when any of its lines is printed, sent out, has an express number,
    // or is in a shipped state.
    sqlite3_stmt *closed = prepare(db, QStringLiteral("SELECT 1 FROM [Order] WHERE (RecNO = ?1) AND ((isPrint <> 0) OR (isOut <> 0) "
                                                      "OR (ExpressNO <> '') OR OrderStateNO IN (%1)) LIMIT 1")
                                           .arg(OrderStates::shippedSql()));
    sqlite3_stmt *last = prepare(db, QStringLiteral("SELECT MAX(ID) FROM [Address]"));
    sqlite3_stmt *add = prepare(db, QStringLiteral("INSERT INTO [Address] (ID, Addr, EmployeeName) VALUES (?1, ?2, ?3)"));
    for (int r = 0; r < addresses.rows(); ++r) {
        sqlite3_bind_value(newest, 1, addresses.value(r, 1));
        sqlite3_bind_value(newest, 2, addresses.value(r, 2));
        // MAX over no rows gives one row holding NULL, and sqlite3_column_int64 reads NULL as 0.
        // So `found` is 0 both when the pair has no parcel and when no row comes back.
        const qint64 found = sqlite3_step(newest) == SQLITE_ROW ? sqlite3_column_int64(newest, 0) : 0;
        // The reset is needed so the statement can be bound again for the next address.
        sqlite3_reset(newest);
        if (found) {
            sqlite3_bind_int64(closed, 1, found);
            step(db, closed);
        }
        // Only an address ID above the mark is a parcel the import added. An older ID is a parcel
        // the import reused, which gets the look-ups but no MAX and no insert.
        if (sqlite3_value_int64(addresses.value(r, 0)) > b.address) {
            step(db, last);
            addresses.bind(add, r);
            step(db, add);
        }
    }
    for (sqlite3_stmt *st : {newest, closed, last, add})
        sqlite3_finalize(st);
    // The order lines are written last, with the captured values in their OrderID order.
    writeRows(db, insert, lines);
    exec(db, QStringLiteral("COMMIT"));
    return msSince(t);
}

// The floor of an import, after it ran: `readMs` (its input read) plus the same
// look-ups and writes through the SQLite C API with prepared statements in one
// transaction. The import's lines and new address rows are taken out first and
// written again: per trade the two duplicate probes (`probeTrades`), per address
// the look-ups and for a parcel the import added the maximum and the insert, per
// line the insert of the same values; the least of three runs. Fatal, saying
// which rows differ, when the floor leaves other rows than the import.
double floorMs(const BenchOrders::Mark &b, double readMs, bool probeTrades)
{
    using namespace BenchFloor;
    Connection &c = DM->ADOConnection1;
    sqlite3 *db = handleOf(c);
    QStringList columns, marks, quoted;
    // OrderID is left out of the insert, the capture and the signature alike. The match is
    // case-insensitive, so a column named "orderid" is skipped too.
    for (const QString &name : c.columns(QStringLiteral("Order"))) {
        if (name.compare(QLatin1String("OrderID"), Qt::CaseInsensitive) == 0)
            continue;
        columns << QLatin1Char('[') + name + QLatin1Char(']');
        marks << QStringLiteral("?");
        // quote() renders each value as an SQL literal, so NULL, an empty string and a number stay
        // distinct in the signature.
        quoted << QStringLiteral("quote([%1])").arg(name);
    }
    const QString above = QStringLiteral(" FROM [Order] WHERE OrderID > %1").arg(b.order);
    // For the new lines this yields their count and every one's column values, joined with '|' in
    // OrderID order. Two tables match only if both hold the same values in the same order.
    const QString written = QStringLiteral("SELECT COUNT(*), GROUP_CONCAT(x, '|') FROM (SELECT ") + quoted.join(QStringLiteral("||','||"))
        + QStringLiteral(" AS x") + above + QStringLiteral(" ORDER BY OrderID)");
    const QString addressRows = QStringLiteral("SELECT GROUP_CONCAT(ID || Addr || EmployeeName) FROM [Address] WHERE ID > %1").arg(b.address);
    // Both signatures are taken from the import's own output, before any floor run replaces it.
    const QString lines = signature(db, written), parcels = signature(db, addressRows);
    const Captured captured(db, QStringLiteral("SELECT ") + columns.join(QLatin1Char(',')) + above + QStringLiteral(" ORDER BY OrderID"));
    // This captures every address row that a new line points to through RecNO, including rows
    // older than the mark. Their ID, Addr and EmployeeName sit in columns 0, 1 and 2, as
    // writeFloor reads them.
    const Captured addresses(db, QStringLiteral("SELECT ID, Addr, EmployeeName FROM [Address] WHERE ID IN (SELECT RecNO") + above
                                     + QStringLiteral(") ORDER BY ID"));
    // Each distinct trade number is captured once, so the duplicate probes run per trade and not
    // per line.
    const Captured trades(db, QStringLiteral("SELECT DISTINCT ListNO") + above);
    const QString insert = QStringLiteral("INSERT INTO [Order] (") + columns.join(QLatin1Char(',')) + QStringLiteral(") VALUES (")
        + marks.join(QLatin1Char(',')) + QLatin1Char(')');
    // Each of the three runs deletes what the run before it wrote. The signature checks below
    // therefore compare what the last run left.
    const double took = best(3, [&] { return writeFloor(db, b, above, insert, captured, addresses, trades, probeTrades); });
    if (signature(db, written) != lines)
        qFatal("the floor wrote other order lines than the import");
    if (signature(db, addressRows) != parcels)
        qFatal("the floor wrote other address rows than the import");
    return readMs + took;
}

// A Figure holds the lines the import reported, its best time and the floor for the same work, all
// in milliseconds.
struct Figure {
    int lines = 0;
    double ms = 0, floorMs = 0;
};

bool report(const char *what, const Figure &f, bool timed)
{
    // For example, 20,000 lines in 2,500 ms gives 8,000 lines/s.
    const double perSecond = f.lines / (f.ms / 1000);
    std::printf("%7.0f lines/s (target >= 5000)  ", perSecond);
    // Only when timed, lines / 5 ms (the time at 5,000 lines/s) is passed on, e.g. 4,000 ms for
    // 20,000 lines. The rate check itself applies to both sizes.
    return BenchFloor::report(what, f.ms, f.floorMs, timed ? f.lines / 5.0 : 0) && perSecond >= 5000;
}

// Names repeat every 500 rows and addresses every 900, so the import meets the same customers
// again. The phone number is a number that grows with the row.
QList<QVariantList> sheetRows(int count)
{
    QList<QVariantList> rows{{QStringLiteral("订单号"), QStringLiteral("姓名"), QStringLiteral("地址"),
                              QStringLiteral("手机"), QStringLiteral("数量"), QStringLiteral("单价(元)")}};
    for (int i = 0; i < count; ++i)
        rows.append({QStringLiteral("S%1").arg(i), QStringLiteral("张三%1").arg(i % 500),
                     QStringLiteral("浙江省 杭州市 西湖区 文三路%1号").arg(i % 900), 13800138000.0 + i, 1 + i % 3, 9.9});
    return rows;
}

// Each order column is paired with its label, or with its own name when the label is empty.
QList<OrderImport::ListColumn> listColumns()
{
    QList<OrderImport::ListColumn> out;
    for (const OrderColumn &c : orderColumns())
        out.append({c.name, c.label.isEmpty() ? c.name : c.label});
    return out;
}

// Reading the file is the floor's reading of the rows: the same reader.
Figure importSheetFile(const QString &path)
{
    // The mark is taken before the first run; both the undo between runs and the floor's row
    // ranges depend on it.
    const BenchOrders::Mark b = BenchOrders::mark(DM->ADOConnection1);
    Figure f;
    f.ms = bestImport(b, [&] {
        QElapsedTimer t;
        t.start();
        SheetFile book(path);
        f.lines = OrderImport::importSheet(book.rows(0), listColumns()).lines;
        return ms(t);
    });
    const double read = BenchFloor::best(3, [&] {
        QElapsedTimer t;
        t.start();
        SheetFile again(path);
        // The volatile count keeps the read from being dropped. A sheet with no rows yields a read
        // time of 0.
        volatile qsizetype rows = again.rows(0).size();
        return rows > 0 ? ms(t) : 0;
    });
    // Sheet imports carry no trade numbers to probe, so the duplicate probes are left out.
    f.floorMs = floorMs(b, read, false);
    return f;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    ProgramFolder folder;
    if (!folder.connect())
        qFatal("no database");
    // The [Order] table is filled to 100,000 lines before anything is measured.
    BenchOrders::fillOrders(DM->ADOConnection1, 100000);
    const QString dir = folder.path();

    // Each check is written as `report(...) && ok`, so a failure so far never skips a later
    // report.
    bool ok = true;
    {
        Figure xlsx[2];
        for (int i = 0; i < 2; ++i) {
            const QList<QVariantList> rows = sheetRows(SheetRows / 2 * (i + 1));
            // Both sizes write to the same path, so the .xls below is converted from the full
            // 20,000-row sheet.
            WorkbookWriter w(dir + QStringLiteral("sheet.xlsx"));
            for (int r = 0; r < rows.size(); ++r)
                for (int c = 0; c < rows.at(r).size(); ++c)
                    w.write(r, c, rows.at(r).at(c));
            w.close();
            xlsx[i] = importSheetFile(dir + QStringLiteral("sheet.xlsx"));
            // Rows.size() counts the header, hence the minus one. Only the full size is checked
            // against the time target.
            ok = report(qPrintable(QStringLiteral("xlsx sheet, %1 rows").arg(rows.size() - 1)), xlsx[i], i == 1) && ok;
        }
        ok = BenchFloor::reportGrowth("xlsx import growth", xlsx[0].lines, xlsx[0].ms, xlsx[0].floorMs, xlsx[1].lines,
                                      xlsx[1].ms, xlsx[1].floorMs)
            && ok;
        // A Python script with openpyxl and xlwt copies the .xlsx into an .xls. Any non-zero exit
        // skips the .xls figure instead of failing.
        const int rc = QProcess::execute(QStringLiteral("/usr/bin/python3"),
                                         {QStringLiteral("-c"), QStringLiteral(R"PY(
import sys, openpyxl, xlwt
src = openpyxl.load_workbook(sys.argv[1], read_only=True).active
wb = xlwt.Workbook(encoding='utf-8'); ws = wb.add_sheet('Sheet1')
for r, row in enumerate(src.iter_rows(values_only=True)):
    for c, v in enumerate(row):
        if v is not None: ws.write(r, c, v)
wb.save(sys.argv[2])
)PY"), dir + QStringLiteral("sheet.xlsx"), dir + QStringLiteral("sheet.xls")});
        if (rc == 0) {
            // This removes the lines whose order number starts with S, as the sheet's do, left by
            // the last .xlsx run. The .xls import then starts from the same tables.
            DM->ADOConnection1.exec(QStringLiteral("DELETE FROM [Order] WHERE OrderNO LIKE 'S%'"));
            ok = report("xls sheet, 20000 rows", importSheetFile(dir + QStringLiteral("sheet.xls")), true) && ok;
        } else {
            std::printf("xls sheet: python3-xlwt missing, not measured\n");
        }
    }

    {
        Figure pair[2];
        for (int n = 0; n < 2; ++n) {
            // 5,000 orders and then 10,000.
            const int orders = Orders / 2 * (n + 1);
            QStringList orderLines{OrderImport::platformOrderTitles().join(QLatin1Char(','))};
            QStringList items{QStringLiteral("订单编号,标题,购买数量,价格,商品属性")};
            for (int i = 0; i < orders; ++i) {
                // "9", the size index, then the row padded to nine digits: n = 1, i = 42 gives
                // "91000000042", so the two sizes never share numbers.
                const QString no = QStringLiteral("9%1%2").arg(n).arg(i, 9, 10, QLatin1Char('0'));
                // Each order its own time, as in a real file.
                const QString created = QStringLiteral("2026-03-01 %1:%2:%3")
                                            .arg(10 + i / 3600)
                                            .arg(i / 60 % 60, 2, 10, QLatin1Char('0'))
                                            .arg(i % 60, 2, 10, QLatin1Char('0'));
                orderLines << QStringList{QStringLiteral("2"), no, QStringLiteral("b%1").arg(i), QStringLiteral("李四"),
                                          QStringLiteral("19.8"), QStringLiteral("8"), QStringLiteral("27.8"),
                                          QStringLiteral("广东省 深圳市 南山区 科技园%1号").arg(i % 700), QStringLiteral("快递"),
                                          QStringLiteral("'13900000000"), QString(), QStringLiteral("等待发货"),
                                          created, QString(), QString(), QString(),
                                          QString(), QString()}
                                  .join(QLatin1Char(','));
                // Each order gets two items with its own number, which links them to their order.
                for (int k = 0; k < 2; ++k)
                    items << QStringLiteral("%1,宝贝%2,1,9.9,颜色分类：红;尺码：L").arg(no).arg(k);
            }
            // Files are written as GBK with CRLF line ends and overwritten for each size.
            auto write = [&](const QString &name, const QStringList &lines) {
                QFile f(dir + name);
                f.open(QIODevice::WriteOnly);
                f.write(Gbk::fromUnicode(lines.join(QStringLiteral("\r\n"))));
            };
            write(QStringLiteral("orders.csv"), orderLines);
            write(QStringLiteral("items.csv"), items);
            const BenchOrders::Mark b = BenchOrders::mark(DM->ADOConnection1);
            pair[n].ms = bestImport(b, [&] {
                QElapsedTimer t;
                t.start();
                SheetFile o(dir + QStringLiteral("orders.csv"), OrderImport::platformOrderTitles());
                SheetFile it(dir + QStringLiteral("items.csv"), OrderImport::platformItemTitles());
                pair[n].lines = OrderImport::importPlatformFiles(o.rows(0), it.rows(0), QStringLiteral("260301000000")).lines;
                return ms(t);
            });
            const double read = BenchFloor::best(3, [&] {
                QElapsedTimer t;
                t.start();
                SheetFile o(dir + QStringLiteral("orders.csv"), OrderImport::platformOrderTitles());
                SheetFile it(dir + QStringLiteral("items.csv"), OrderImport::platformItemTitles());
                volatile qsizetype rows = o.rows(0).size() + it.rows(0).size();
                return rows > 0 ? ms(t) : 0;
            });
            // Platform orders have trade numbers, so the floor runs the two duplicate probes per
            // trade here.
            pair[n].floorMs = floorMs(b, read, true);
            ok = report(qPrintable(QStringLiteral("platform pair, %1 / %2").arg(orders).arg(2 * orders)), pair[n], n == 1) && ok;
        }
        ok = BenchFloor::reportGrowth("platform pair growth", pair[0].lines, pair[0].ms, pair[0].floorMs, pair[1].lines,
                                      pair[1].ms, pair[1].floorMs)
            && ok;
    }

    {
        Figure paste[2];
        for (int n = 0; n < 2; ++n) {
            QStringList lines;
            // The name cycles over 800 values and the address over 900, so a line's text repeats
            // after 7,200 lines. The 5,000-line paste has no repeats; the 10,000-line one has
            // 2,800.
            for (int i = 0; i < 5000 * (n + 1); ++i)
                lines << QStringLiteral("王五%1，13700000000，，江苏省南京市鼓楼区中山路%2号，210000").arg(i % 800).arg(i % 900);
            const BenchOrders::Mark b = BenchOrders::mark(DM->ADOConnection1);
            const QString text = lines.join(QLatin1Char('\n'));
            paste[n].ms = bestImport(b, [&] {
                QElapsedTimer t;
                t.start();
                MemTable rows;
                AddressPaste::defineTaobaoFields(rows);
                AddressPaste::parseTaobao(text, rows);
                paste[n].lines = AddressPaste::saveTaobao(rows, QStringLiteral("260301000001"));
                return ms(t);
            });
            // The text is already in memory and its parsing is part of the import, so the floor
            // has no read time to add.
            paste[n].floorMs = floorMs(b, 0, false);
            ok = report(qPrintable(QStringLiteral("address paste, %1 lines").arg(lines.size())), paste[n], n == 1) && ok;
            // The next size finds its addresses anew.
            DM->ADOConnection1.exec(QStringLiteral("DELETE FROM [Address] WHERE ID > %1").arg(b.address));
        }
        ok = BenchFloor::reportGrowth("address paste growth", paste[0].lines, paste[0].ms, paste[0].floorMs, paste[1].lines,
                                      paste[1].ms, paste[1].floorMs)
            && ok;
    }

    {
        // The template holds a single cell, "付款时间" at row 0, column 1.
        QDir().mkpath(TemplateExport::templateFolder());
        WorkbookWriter templ(TemplateExport::templateFolder() + QStringLiteral("订单明细表.xlsx"));
        templ.writeText(0, 1, QStringLiteral("付款时间"));
        templ.close();
        QImage picture(120, 90, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        for (int i = 0; i < 1000; ++i)
            picture.save(dir + QStringLiteral("GoodsPic/p%1.png").arg(i));
        MemTable lines;
        // Seven text fields and four numbers make the eleven columns that the floor writes below.
        for (const char *name : {"TaobaoName", "EmployeeName", "Mobile", "Addr", "PostCode", "Pic_ID", "ProductText"})
            lines.addField(QString::fromLatin1(name), Field::String, 100);
        for (const char *name : {"Qty", "HMoney", "ExpressFee", "Money"})
            lines.addField(QString::fromLatin1(name), Field::Float);
        lines.createDataSet();
        for (int i = 0; i < 20000; ++i)
            lines.appendRecord({QStringLiteral("b%1").arg(i), QStringLiteral("张三"), QStringLiteral("13800138000"),
                                QStringLiteral("浙江省 杭州市 西湖区 文三路%1号").arg(i), QStringLiteral("310000"),
                                i % 20 == 0 ? QVariant(QStringLiteral("p%1.png").arg(i / 20)) : QVariant(),
                                QStringLiteral("纯棉T恤"), 1, 59.9, 8, 67.9});
        QElapsedTimer t;
        t.start();
        // The floor is the same 20,000 × 11 cells written straight to a workbook, without the
        // template and without pictures.
        WorkbookWriter floorBook(dir + QStringLiteral("floor.xlsx"));
        for (int i = 0; i < 20000; ++i)
            for (int c = 0; c < 11; ++c)
                floorBook.write(i, c, lines.valueAt(i, c));
        floorBook.close();
        const double floor = ms(t);
        t.restart();
        const QString out = TemplateExport::exportLines(lines, TemplateExport::chooseTemplate());
        // A missing output file prints FAILED. The export's time never changes `ok`, so it has no
        // effect on the exit code.
        std::printf("%-34s %8.1f ms  (floor: the cells alone %7.1f ms; target <= 2000 ms) %s\n",
                    "export, 20,000 lines, 1,000 pictures", ms(t), floor, QFileInfo(out).exists() ? "" : "FAILED");
    }
    // The exit code is 1 when any import, floor or growth check failed.
    return ok ? 0 : 1;
}
