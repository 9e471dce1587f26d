// A waybill run of 1,000 parcels from 1,500 ticked lines (500 parcels of two
// lines). Three figures, each beside its floor measured in the same run:
//  - preparation (parcel keys, print texts, receiver and sender data) <= 2 s;
//    floor: the same 1,500 line updates as bare statements in one transaction;
//  - rendering to PDF >= 100 pages per second; floor: 1,000 pages holding one
//    text each, written straight through QPdfWriter;
//  - marking 1,000 parcels with waybill numbers <= 1 s; floor: 1,000 bare
//    UPDATEs by parcel in one transaction.
#include "foundation/DataModule.h"
#include "orders/printing/PrintRun.h"
#include "orders/printing/WaybillTemplates.h"
#include "tests/support/ProgramFolder.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdio>

namespace {

constexpr int Parcels = 1000;
constexpr int Lines = 1500;

// Every line is inserted with IsGet 1 and OrderStateNO 2; for i = 1203: parcel 203, ListNO
// "T00000203", OrderNO "T00000203-2", product 牛仔裤, Qty 1+1203%3 = 1, Money 59.9, and no buyer memo
// since 1203%7 = 6.
void fill(Connection &c)
{
    Transaction tx(c);
    QSqlQuery q(c.database());
    q.prepare(QStringLiteral("INSERT INTO [Order] (IsGet, OrderStateNO, OrderNO, ListNO, TaobaoName, EmployeeName, Addr,"
                             " Mobile, ProductText, Color, Qty, Price, [Money], BuyMemo) VALUES (1, 2, ?, ?, ?, ?, ?, ?, ?,"
                             " ?, ?, ?, ?, ?)"));
    for (int i = 0; i < Lines; ++i) {
        const int parcel = i < Parcels ? i : i - Parcels;   // lines 1000.. join parcels 0..499
        const QString list = QStringLiteral("T%1").arg(parcel, 8, 10, QLatin1Char('0'));
        q.addBindValue(i < Parcels ? list : list + QStringLiteral("-2"));
        q.addBindValue(list);
        q.addBindValue(QStringLiteral("buyer%1").arg(parcel));
        q.addBindValue(QStringLiteral("收件人%1").arg(parcel));
        q.addBindValue(QStringLiteral("浙江省 杭州市 西湖区 文三路%1号").arg(parcel));
        q.addBindValue(QStringLiteral("138%1").arg(parcel, 8, 10, QLatin1Char('0')));
        q.addBindValue(i < Parcels ? QStringLiteral("纯棉衬衫") : QStringLiteral("牛仔裤"));
        q.addBindValue(QStringLiteral("蓝色"));
        q.addBindValue(1 + i % 3);
        q.addBindValue(59.9);
        q.addBindValue(59.9 * (1 + i % 3));
        q.addBindValue(i % 7 == 0 ? QStringLiteral("请尽快发货") : QString());
        // Stops the run at the first failed insert, since the parcel count checked later depends
        // on all 1,500 lines.
        if (!q.exec())
            qFatal("%s", qPrintable(q.lastError().text()));
    }
    tx.commit();
}

// Updates the 1,500 lines by OrderID 1..1500 with fixed texts, the writes the preparation makes,
// without any of its reading or text building.
double preparationFloor(Connection &c)
{
    QElapsedTimer t;
    t.start();
    Transaction tx(c);
    QSqlQuery q(c.database());
    q.prepare(QStringLiteral("UPDATE [Order] SET RecNO=?, ProductTextAll=?, Product=?, MoneyText=? WHERE OrderID=?"));
    for (int id = 1; id <= Lines; ++id) {
        q.addBindValue(id);
        q.addBindValue(QStringLiteral("纯棉衬衫 蓝色 59.9*1件=59.9"));
        q.addBindValue(QStringLiteral("纯棉衬衫"));
        q.addBindValue(QStringLiteral("59.9"));
        q.addBindValue(id);
        q.exec();
    }
    // The time is read in the return expression, before tx is destroyed, so undoing the updates is
    // not part of the floor.
    return t.elapsed() / 1000.0;   // the transaction is rolled back as it goes
}

// Writes 1,000 pages of 230×127 mm, each with one address line at a fixed point in the report
// font, to a file.
double renderFloor(const QString &path)
{
    QElapsedTimer t;
    t.start();
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QSizeF(230, 127), QPageSize::Millimeter));
    QPainter p(&writer);
    p.setFont(QFont(QString::fromLatin1(DefaultReportFont), 9));
    for (int i = 0; i < Parcels; ++i) {
        if (i > 0)
            writer.newPage();
        p.drawText(QPointF(500, 500), QStringLiteral("收件人%1 浙江省 杭州市 西湖区 文三路%1号").arg(i));
    }
    p.end();
    return t.elapsed() / 1000.0;
}

// Marks parcels by RecNO 1..1000 with a fixed batch, express name and a numbered waybill.
double markingFloor(Connection &c)
{
    QElapsedTimer t;
    t.start();
    Transaction tx(c);
    QSqlQuery q(c.database());
    q.prepare(QStringLiteral("UPDATE [Order] SET isPrint=1, PrintBatch=?, Express=?, ExpressNO=? WHERE RecNO=?"));
    for (int i = 1; i <= Parcels; ++i) {
        q.addBindValue(QStringLiteral("260101120000"));
        q.addBindValue(QStringLiteral("标准快递单"));
        q.addBindValue(QStringLiteral("A%1").arg(i, 8, 10, QLatin1Char('0')));
        q.addBindValue(i);
        q.exec();
    }
    return t.elapsed() / 1000.0;   // the transaction is rolled back as it goes
}

// Goes straight to the hook: every parcel printed, nothing rendered.
class AcceptAll : public WaybillPrinter {
public:
    // Lists every row of the first source as 1-based numbers, asks the before hook (a missing hook
    // counts as yes) and calls the after hook only for an accepted job; nothing is rendered.
    PrintJob print(const ReportDesign &, const PrintSources &sources, const JobHooks &hooks) override
    {
        PrintJob job;
        for (int r = 1; r <= sources.first().second->recordCount(); ++r)
            job.rows << r;
        job.accepted = !hooks.before || hooks.before(job.rows);
        if (job.accepted && hooks.after)
            hooks.after(job);
        return job;
    }
};

void report(const char *what, double figure, double floor, const char *unit, const char *target)
{
    // Prints one fixed-width line, so the three figures line up under each other.
    std::printf("%-12s %9.3f %s   floor %9.3f %s   target %s\n", what, figure, unit, floor, unit, target);
}

} // namespace

int main(int argc, char **argv)
{
    // Set before QGuiApplication is created so PDF rendering runs without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // The program folder's database is where all later inserts, updates and reads go.
    ProgramFolder folder;
    if (!folder.connect())
        qFatal("no database");
    // Matches the OrderStateNO 2 that fill writes, so the run takes the lines as awaiting
    // shipment.
    WaitShipStateNO = QStringLiteral("2");
    // Every part of the print text is turned on, so preparation builds the longest texts.
    SysParams.isP_ProductText = SysParams.isP_Color = SysParams.isP_Price = SysParams.isP_Qty = true;
    SysParams.isP_Money = SysParams.isP_BuyMemo = SysParams.isP_TotalQty = SysParams.isP_TotalMoney = true;
    SysParams.isRecWBQ_NO = true;
    Connection &c = DM->ADOConnection1;
    // Company row 1 gives the run its sender data.
    c.exec(QStringLiteral("INSERT INTO Company (ID, EmployeeName, CompanyName) VALUES (1, '李寄', '小店')"));
    fill(c);
    // The list holds "1".."1500", the OrderIDs the fresh table gives the lines in insert order,
    // joined by commas for prepare.
    QStringList ids;
    for (int i = 1; i <= Lines; ++i)
        ids << QString::number(i);

    // Measured before the run; its updates are undone, so prepare still sees the lines as fill
    // left them.
    const double prepFloor = preparationFloor(c);
    PrintRun run(*DM, SysParams, PrintRun::Waybill);
    QElapsedTimer t;
    t.start();
    if (run.prepare(ids.join(QLatin1Char(',')), ShippedTemplates::waybillName()) != PrintRun::Printed)
        qFatal("the run did not prepare");
    const double prep = t.elapsed() / 1000.0;
    // The 1,500 lines must come out as 1,000 print rows, one per parcel.
    if (run.printRows().recordCount() != Parcels)
        qFatal("%d parcels instead of %d", run.printRows().recordCount(), Parcels);

    const double pdfFloor = renderFloor(folder.path() + QStringLiteral("floor.pdf"));
    // A printer with an empty path is used only to load the design; its optional result is
    // dereferenced without a check.
    std::optional<ReportDesign> design
        = PdfWaybillPrinter(QString()).load(WaybillTemplates::expressFolder(), ShippedTemplates::waybillName());
    WaybillTemplates::adjust(*design, 0, 0);
    PdfWaybillPrinter pdf(folder.path() + QStringLiteral("waybills.pdf"));
    t.restart();
    // No hooks are passed, so the render runs straight through every row of the print rows.
    const PrintJob rendered = pdf.print(*design, {{QStringLiteral("收方"), &run.printRows()}}, {});
    const double render = t.elapsed() / 1000.0;
    // Exactly one page per parcel is expected.
    if (!rendered.accepted || pdf.pagesWritten() != Parcels)
        qFatal("rendered %d pages", pdf.pagesWritten());

    const double markFloor = markingFloor(c);
    // Answers every waybill number round with the same sequence, so marking runs without asking
    // anyone.
    run.askNumbers = [](const WaybillNumbers::Round &) {
        WaybillNumbers::RoundAnswer a;
        a.sequence = {QStringLiteral("A00000001"), 1, QString()};
        return std::optional<WaybillNumbers::RoundAnswer>(a);
    };
    // Rendering is left out here, so the timed print is the marking alone.
    AcceptAll accept;
    t.restart();
    if (run.print(accept) != PrintRun::Printed)
        qFatal("marking failed");
    const double mark = t.elapsed() / 1000.0;

    std::printf("waybill run: %d parcels from %d lines\n", Parcels, Lines);
    report("preparation", prep, prepFloor, "s", "<= 2 s");
    // Rendering is shown as a rate, e.g. 1,000 pages in 5 s print as 200 pages/s.
    report("rendering", Parcels / render, Parcels / pdfFloor, "pages/s", ">= 100 pages/s");
    report("marking", mark, markFloor, "s", "<= 1 s");
    return 0;
}
