// A 10,000-row list report to PDF, beside the floor: the same cells (frames
// and texts) drawn with bare QPainter calls into a PDF in the same run. Target:
// the report within 2x the floor's time, and the preview's first page on
// screen within 0.3 s.
#include "foundation/ListPrint.h"
#include "platform/db/MemTable.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportRenderer.h"
#include <QBuffer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <cstdio>

namespace {

// Sets both the record count of the generated order table and the row count printed in the
// summary; the page count follows from it through the layout.
const int Rows = 10000;

// Fills an in-memory table whose values cycle with the row number, so the report has varied text
// widths without real data; for i = 12: OrderNO "T100000012", Buyer "买家12", Goods "商品名称12 规格5",
// Qty 12%5+1 = 3, Price 12.5+12 = 24.5, Money 3*24.5 = 73.5.
std::unique_ptr<MemTable> orders()
{
    auto t = std::make_unique<MemTable>();
    t->addField(QStringLiteral("OrderNO"), Field::String, 20);
    t->addField(QStringLiteral("Buyer"), Field::String, 20);
    t->addField(QStringLiteral("Goods"), Field::String, 40);
    t->addField(QStringLiteral("Qty"), Field::Integer);
    t->addField(QStringLiteral("Price"), Field::Float);
    t->addField(QStringLiteral("Money"), Field::Float);
    // The data set is created only after all six fields are declared and before the first record
    // is appended.
    t->createDataSet();
    for (int i = 1; i <= Rows; ++i)
        t->appendRecord({QStringLiteral("T%1").arg(100000000 + i), QStringLiteral("买家%1").arg(i % 97),
                         QStringLiteral("商品名称%1 规格%2").arg(i % 311).arg(i % 7), i % 5 + 1, 12.5 + i % 40,
                         (i % 5 + 1) * (12.5 + i % 40)});
    // Rewinds the cursor so whoever reads the table next starts at the first row.
    t->first();
    return t;
}

// Built as a print run builds it: its columns fitted to the widest values of the rows.
ReportDesign listDesign(DataSet *rows)
{
    // Turns the column footer on, has footer lines read as expressions, and gives the page footer
    // one expression line carrying the page number.
    PrintSettings s;
    s.columnFooter = true;
    s.printExpr = true;
    s.footer.lines = {QStringLiteral("SPACE(300)+{[第]+PAGE+[页]}")};
    // Each entry gives the caption, the data field, the alignment, a footer entry (four columns
    // have one) and a width; the widths are the starting values the builder fits to the rows.
    const QList<ListColumn> columns{
        {QStringLiteral("订单编号"), QStringLiteral("OrderNO"), QStringLiteral("左对齐"), {}, QStringLiteral("[合计]"), 120, 0, {}},
        {QStringLiteral("买家"), QStringLiteral("Buyer"), QStringLiteral("居中"), {}, {}, 90, 0, {}},
        {QStringLiteral("商品"), QStringLiteral("Goods"), QStringLiteral("左对齐"), {}, {}, 200, 0, {}},
        {QStringLiteral("数量"), QStringLiteral("Qty"), QStringLiteral("右对齐"), {}, QStringLiteral("SUM"), 60, 1, {}},
        {QStringLiteral("单价"), QStringLiteral("Price"), QStringLiteral("右对齐"), {}, QStringLiteral("/2"), 80, 1, {}},
        {QStringLiteral("金额"), QStringLiteral("Money"), QStringLiteral("右对齐"), {}, QStringLiteral("SUM/2"), 90, 1, {}}};
    ReportDesign d;
    // The builder holds d and fills it in build, so d is complete only after build returns.
    ListReportBuilder builder(d, ListReportBuilder::Fonts(), QStringLiteral("示例商店"));
    builder.build(QStringLiteral("订单清单"), s, columns, rows);
    return d;
}

// The floor: every prepared cell drawn with plain calls, nothing else.
qint64 drawBare(const PreparedReport &r, QByteArray &out)
{
    // The clock covers the writer's set-up and the painter's end, so the floor includes finishing
    // the PDF, as the report's figure does.
    QElapsedTimer t;
    t.start();
    // The floor writes into memory while the report writes a file under /tmp.
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    // Pages are set up from the same prepared report, so the floor's page size matches the
    // report's.
    ReportRenderer::setUpDevice(writer, r);
    // Item positions are converted to device units at the writer's resolution.
    const double dpi = writer.resolution();
    QPainter p(&writer);
    for (int i = 0; i < r.pages.size(); ++i) {
        // The writer already holds one page when painting starts, so a new page is opened only
        // before the second page and later ones.
        if (i > 0)
            writer.newPage();
        for (const PreparedItem &item : r.pages[i].items) {
            const QRectF rect(Units::toDevice(item.left, dpi), Units::toDevice(item.top, dpi),
                              Units::toDevice(item.width, dpi), Units::toDevice(item.height, dpi));
            // Per item only the font, an optional rectangle and the text are drawn; the report
            // renderer's other work is what the ratio to this floor measures.
            p.setFont(item.object->font);
            if (item.object->frame)
                p.drawRect(rect);
            p.drawText(rect, int(item.object->alignment), item.text);
        }
    }
    // end() finishes the PDF into the buffer before the time is read.
    p.end();
    return t.nsecsElapsed();
}

} // namespace

int main(int argc, char **argv)
{
    // Set before QGuiApplication is created so the run needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    auto data = orders();

    // The preview: time until the first page is laid out and painted, from
    // the building of the report.
    QElapsedTimer t;
    // Stays -1 and prints as negative if the engine never reports page 0.
    double firstPage = -1;
    // Started before the design is built, so both the preview figure and the report figures
    // include building the design.
    t.start();
    const ReportDesign design = listDesign(data.get());
    // Kept so it can be added to the second run, which reuses this design instead of building it
    // again.
    const double built = double(t.nsecsElapsed()) / 1e9;
    {
        // This engine lives only in this block and lays out the whole report once just to time its
        // first page.
        ReportEngine engine(design);
        engine.addDataSet(QStringLiteral("frxDBDetail"), data.get());
        // Only page 0 counts: it is painted into an 800×1130 white image at 96 dpi and the time is
        // taken after painting.
        engine.pageReady = [&](const PreparedReport &partial, int index) {
            if (index != 0)
                return;
            QImage screen(800, 1130, QImage::Format_RGB32);
            screen.fill(Qt::white);
            QPainter painter(&screen);
            ReportRenderer::paintPage(painter, partial, 0, 96);
            firstPage = double(t.nsecsElapsed()) / 1e9;
        };
        engine.prepare();
    }

    // The report: layout and PDF.
    t.start();
    // A fresh engine lays the report out again, so this run carries no state from the preview run.
    ReportEngine engine(design);
    engine.addDataSet(QStringLiteral("frxDBDetail"), data.get());
    const PreparedReport r = engine.prepare();
    // Layout time is design building plus prepare, e.g. 0.050 s built and 0.400 s prepared give
    // 0.450 s.
    const double layout = built + double(t.nsecsElapsed()) / 1e9;
    const QString path = QStringLiteral("/tmp/bench_report_%1.pdf").arg(QCoreApplication::applicationPid());
    const PrintResult written = ReportRenderer::writePdf(r, path);
    // Read after writePdf, so the report figure is building, layout and writing the file together.
    const double report = built + double(t.nsecsElapsed()) / 1e9;
    QFile::remove(path);

    QByteArray bare;
    // The floor draws the cells of the same prepared report r, so both PDFs hold the same pages.
    const double floor = double(drawBare(r, bare)) / 1e9;

    const int pages = int(r.pages.size());
    // A PDF that was not written is only flagged in the output; the exit code stays 0.
    std::printf("%d rows, %d pages%s\n", Rows, pages, written.written() ? "" : "  (PDF NOT WRITTEN)");
    std::printf("%-38s %8.3f s  %7.1f pages/s  (floor)\n", "bare QPainter cells to PDF", floor, pages / floor);
    // The ratio divides the report time by the floor time: 1.2 s against 0.5 s prints 2.40 x
    // floor, above the 2x target.
    std::printf("%-38s %8.3f s  %7.1f pages/s  %5.2f x floor (target: at most 2x; layout %.3f s, of it columns "
                "fitted to the values %.3f s)\n",
                "list report to PDF", report, pages / report, report / floor, layout, built);
    std::printf("%-38s %8.3f s  (target: at most 0.3 s)\n", "preview: first page on screen", firstPage);
    return 0;
}
