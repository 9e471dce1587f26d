// The preview window and printer output: the first page shows before the rest
// is laid out, navigation, zoom, find, PDF export and print jobs through QPrinter.
#include "platform/db/MemTable.h"
#include "platform/report/ui/ReportPreview.h"
#include "platform/report/ui/ReportPrinting.h"
#include "platform/widgets/Dialogs.h"
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QTemporaryDir>
#include "tests/support/PageImage.h"
#include "tests/support/TestSupport.h"
#include <QtTest>

namespace {

std::unique_ptr<MemTable> rows(int count)
{
    auto t = std::make_unique<MemTable>();
    t->addField(QStringLiteral("Name"), Field::String, 20);
    t->createDataSet();
    for (int i = 1; i <= count; ++i)
        t->appendRecord({QStringLiteral("商品%1").arg(i)});
    t->first();
    return t;
}

// 25 rows of 10 mm per A4 page.
ReportDesign list()
{
    ReportDesign d;
    d.page.topMargin = d.page.bottomMargin = Mm(23.5);
    ReportBand &data = d.addBand(ReportBand::MasterData, QStringLiteral("MasterData1"), Mm(10));
    data.dataSource = QStringLiteral("frxDBDetail");
    data.addText(QStringLiteral("Name"), Mm(0), Mm(0), Mm(60), Mm(10), QStringLiteral("[frxDBDetail.\"Name\"]"));
    d.addBand(ReportBand::PageFooter, QStringLiteral("PageFooter1"), Mm(0));
    return d;
}

int pdfPages(const QString &path)
{
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)"))
                                          .match(TestSupport::runTool(QStringLiteral("pdfinfo"), {path}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The list of `count` rows laid out; the design and rows live with the caller.
struct PreparedList {
    ReportDesign design = list();
    std::unique_ptr<MemTable> data;
    PreparedReport report;
    explicit PreparedList(int count) : data(rows(count))
    {
        ReportEngine engine(design);
        engine.addDataSet(QStringLiteral("frxDBDetail"), data.get());
        report = engine.prepare();
    }
};

} // namespace

class TstReportPreview : public QObject {
    Q_OBJECT
private slots:
    void firstPageShownEarly();
    void navigationAndZoom();
    void find();
    void exportPdf();
    void printJobs_data();
    void printJobs();
    void pageSetupAndEdit();
    void whatCannotBeComputedIsToldNotPrinted();
    void longRunsShowTheirProgressAndStop_data();
    void longRunsShowTheirProgressAndStop();
};

void TstReportPreview::firstPageShownEarly()
{
    ReportDesign d = list();
    auto data = rows(100);
    ReportEngine engine(d);
    engine.addDataSet(QStringLiteral("frxDBDetail"), data.get());
    ReportPreview preview;
    bool visible = false;
    int pagesThen = -1;
    connect(&preview, &ReportPreview::firstPageShown, this, [&] {
        visible = preview.isVisible();
        pagesThen = preview.pageCount();
    });
    preview.prepare(engine);
    QVERIFY(visible);
    QCOMPARE(pagesThen, 1);   // on screen before the rest was laid out
    QCOMPARE(preview.pageCount(), 4);
    QCOMPARE(preview.currentPage(), 0);
    QVERIFY(!engine.pageReady);   // no hook left behind on the caller's engine
}

void TstReportPreview::navigationAndZoom()
{
    PreparedList l(60);
    ReportPreview preview;
    preview.setReport(l.report);
    preview.show();
    QCOMPARE(preview.pageCount(), 3);
    preview.setCurrentPage(2);
    QCOMPARE(preview.currentPage(), 2);
    preview.setCurrentPage(3);   // past the end: stays
    QCOMPARE(preview.currentPage(), 2);
    preview.setCurrentPage(-1);
    QCOMPARE(preview.currentPage(), 2);
    const QString label = preview.findChildren<QLabel *>().first()->text();
    QVERIFY2(label.contains(QStringLiteral("第 3 / 3 页")), qPrintable(label));

    auto *view = preview.findChild<ReportPageView *>();
    QVERIFY(view);
    const int width = view->width();
    preview.setZoom(2);
    QVERIFY(qAbs(view->width() - 2 * width) <= 2);
    preview.resize(600, 500);
    preview.zoomToWidth();
    QVERIFY(preview.zoom() < 2);

    // A report with no page at all shows, and nothing breaks.
    preview.setReport(PreparedReport());
    QCOMPARE(preview.pageCount(), 0);
    preview.setCurrentPage(0);
    QVERIFY(!preview.findNext(QStringLiteral("商品")));
}

void TstReportPreview::find()
{
    PreparedList l(60);
    ReportPreview preview;
    preview.setReport(l.report);
    QVERIFY(preview.findNext(QStringLiteral("商品3")));
    QCOMPARE(preview.currentPage(), 0);
    QCOMPARE(preview.report().pages[0].items[preview.foundItem()].text, QStringLiteral("商品3"));
    QVERIFY(preview.findNext(QStringLiteral("商品3")));   // 商品30 on page 2
    QCOMPARE(preview.currentPage(), 1);
    QCOMPARE(preview.report().pages[1].items[preview.foundItem()].text, QStringLiteral("商品30"));
    QVERIFY(preview.findNext(QStringLiteral("商品3")));   // 商品31 right after
    QCOMPARE(preview.report().pages[1].items[preview.foundItem()].text, QStringLiteral("商品31"));
    preview.setCurrentPage(2);
    QVERIFY(!preview.findNext(QStringLiteral("商品3")));   // nothing further on
    QVERIFY(!preview.findNext(QStringLiteral("不存在")));
}

void TstReportPreview::exportPdf()
{
    QTemporaryDir dir;
    PreparedList l(30);
    ReportPreview preview;
    preview.setReport(l.report);
    const QString path = dir.filePath(QStringLiteral("out.pdf"));
    QVERIFY(preview.exportPdf(path).written());
    QCOMPARE(pdfPages(path), 2);
    QVERIFY(!preview.exportPdf(dir.filePath(QStringLiteral("no/dir/out.pdf"))).written());
}

void TstReportPreview::printJobs_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<bool>("allowed");
    QTest::addColumn<int>("status");
    QTest::addColumn<QVector<int>>("firstRows");   // first row of each page that went out
    QTest::addColumn<int>("hookFirst");   // the rows the print event was shown
    QTest::addColumn<int>("hookCount");
    QTest::newRow("all pages") << 0 << 0 << true << int(PrintResult::Written) << QVector<int>{1, 26, 51} << 1 << 60;
    QTest::newRow("pages 2 to 3") << 2 << 3 << true << int(PrintResult::Written) << QVector<int>{26, 51} << 26 << 35;
    QTest::newRow("page 3 only") << 3 << 3 << true << int(PrintResult::Written) << QVector<int>{51} << 51 << 10;
    QTest::newRow("print event says no") << 0 << 0 << false << int(PrintResult::Cancelled) << QVector<int>{} << 1
                                         << 60;
}

// A print job on a QPrinter writing PDF: the result tells whether the job went
// out and which rows were on the pages printed.
void TstReportPreview::printJobs()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(bool, allowed);
    QFETCH(int, status);
    QFETCH(QVector<int>, firstRows);
    QFETCH(int, hookFirst);
    QFETCH(int, hookCount);
    QTemporaryDir dir;
    PreparedList l(60);
    const PreparedReport &r = l.report;

    QPrinter printer(QPrinter::HighResolution);
    const QString path = dir.filePath(QStringLiteral("job.pdf"));
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    if (from > 0) {
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(from, to);
    }
    QVector<int> shown;
    const PrintResult result = ReportPrinting::printTo(printer, r, [&](const QVector<int> &rows) {
        shown = rows;
        return allowed;
    });
    QCOMPARE(shown.size(), hookCount);
    QCOMPARE(shown.first(), hookFirst);
    QCOMPARE(int(result.status), status);
    QVector<int> firsts;
    for (const QVector<int> &page : result.rowsByPage)
        firsts << page.first();
    QCOMPARE(firsts, firstRows);
    QCOMPARE(result.pageCount, int(firstRows.size()));
    if (result.written())
        QCOMPARE(pdfPages(path), int(firstRows.size()));
    else
        QVERIFY(!QFile::exists(path));
}

// Page setup and edit lay the report out again from a copy of its design.
void TstReportPreview::pageSetupAndEdit()
{
    const ReportDesign d = list();
    auto data = rows(60);
    ReportEngine engine(d);
    engine.addDataSet(QStringLiteral("frxDBDetail"), data.get());
    ReportPreview preview;
    auto *pageSetup = preview.findChild<QAction *>(QStringLiteral("actPageSetup"));
    auto *edit = preview.findChild<QAction *>(QStringLiteral("actEdit"));
    QVERIFY(pageSetup && edit);
    QVERIFY(!pageSetup->isEnabled());   // nothing to lay out yet
    QVERIFY(!preview.setPage(ReportPage()));
    preview.editDesign = [](ReportDesign &copy) {
        copy.object(QStringLiteral("Name"))->text = QStringLiteral("改:[frxDBDetail.\"Name\"]");
        return true;
    };
    QTimer::singleShot(0, &preview, &QDialog::accept);
    preview.prepare(engine);
    QVERIFY(pageSetup->isEnabled() && edit->isEnabled());
    QCOMPARE(preview.pageCount(), 3);

    // Landscape A4 holds 16 rows of 10 mm between the same margins.
    ReportPage page = d.page;
    page.landscape = true;
    QVERIFY(preview.setPage(page));
    QVERIFY(preview.report().page.landscape);
    QCOMPARE(preview.pageCount(), 4);

    QVERIFY(preview.edit());
    QCOMPARE(preview.pageCount(), 4);   // the page setup stays
    QCOMPARE(preview.report().pages.first().items.first().text, QStringLiteral("改:商品1"));
    // The caller's design is untouched.
    QCOMPARE(d.bands().front().objects.front().text, QStringLiteral("[frxDBDetail.\"Name\"]"));
    QVERIFY(!d.page.landscape);
}



// A design whose cell names a field the rows no longer have: the cell prints
// empty on the page as rendered, and the preview names the field above it.
void TstReportPreview::whatCannotBeComputedIsToldNotPrinted()
{
    ReportDesign d = list();
    ReportBand &data = d.bands().front();
    data.addText(QStringLiteral("Gone"), Mm(70), Mm(0), Mm(60), Mm(10), QStringLiteral("[frxDBDetail.\"OrderNO\"]"));
    auto rowsOf = rows(3);
    ReportEngine engine(d);
    engine.addDataSet(QStringLiteral("frxDBDetail"), rowsOf.get());
    ReportPreview preview;
    preview.prepare(engine);
    QCOMPARE(preview.pageCount(), 1);
    QStringList texts;
    for (const PreparedItem &item : preview.report().pages.at(0).items)
        texts << item.text;
    QCOMPARE(texts, (QStringList{"商品1", "", "商品2", "", "商品3", ""}));
    const QImage page = PageImage::render(preview.report(), 0);
    for (const PreparedItem &item : preview.report().pages.at(0).items)
        if (item.object->name == QLatin1String("Gone"))
            QCOMPARE(PageImage::glyphRuns(page, PageImage::cell(item)), 0);
    auto *note = preview.findChild<QLabel *>(QStringLiteral("lbErrors"));
    QVERIFY(note);
    QVERIFY(note->isVisibleTo(&preview));
    QVERIFY2(note->text().contains(QStringLiteral("frxDBDetail.OrderNO")), qPrintable(note->text()));
}

void TstReportPreview::longRunsShowTheirProgressAndStop_data()
{
    QTest::addColumn<bool>("exporting");
    QTest::newRow("laying the preview out") << false;
    QTest::newRow("导出PDF") << true;
}

// A list of 1,278 pages: while the preview lays it out, and while 导出PDF writes
// it, the clerk sees how far the run is and may stop it with 停止 where he sees
// it; a stopped layout closes the preview with nothing printed, a stopped
// export writes no file and says so.
void TstReportPreview::longRunsShowTheirProgressAndStop()
{
    QFETCH(bool, exporting);
    ReportDesign d = list();
    auto data = rows(25 * 1278);
    ReportEngine engine(d);
    engine.addDataSet(QStringLiteral("frxDBDetail"), data.get());
    ReportPreview preview;
    QString progress;
    bool clicked = false;
    QTimer timer;
    timer.setInterval(20);
    connect(&timer, &QTimer::timeout, this, [&] {
        if (clicked)
            return;
        QAbstractButton *stop = nullptr;
        if (exporting) {
            auto *box = qobject_cast<QProgressDialog *>(QApplication::activeModalWidget());
            if (box && box->isVisible() && box->value() > 0) {
                progress = box->labelText() + QLatin1Char(' ') + QString::number(box->value());
                stop = box->findChild<QPushButton *>();
            }
        } else if (preview.isVisible()) {
            for (QToolBar *bar : preview.findChildren<QToolBar *>())
                for (QAction *a : bar->actions())
                    if (a->text() == QStringLiteral("停止") && a->isEnabled())
                        stop = qobject_cast<QAbstractButton *>(bar->widgetForAction(a));
            progress = preview.findChildren<QLabel *>().first()->text();
        }
        if (!stop || !stop->isVisible() || !stop->isEnabled() || !stop->rect().contains(stop->rect().center()))
            return;
        clicked = true;
        QTest::mouseClick(stop, Qt::LeftButton);
    });
    timer.start();
    if (!exporting) {
        // Each row costs as a wide list's row does, so the layout takes seconds.
        ReportDesign slow = d;
        slow.bands().front().objects.front().text = QStringLiteral("[Slow(<frxDBDetail.\"Name\">)]");
        engine.setDesign(slow);
        engine.addFunction(QStringLiteral("Slow"), [](const QVariantList &a) {
            QThread::usleep(100);
            return a.value(0);
        });
        preview.prepare(engine);
        QVERIFY2(clicked, "no 停止 while the preview was laid out");
        QVERIFY2(progress.contains(QStringLiteral("页")), qPrintable(progress));
        QVERIFY(!preview.isVisible());
        QCOMPARE(preview.lastPrint().status, PrintResult::Cancelled);
        QVERIFY(preview.pageCount() < 1278);
        return;
    }
    preview.setReport(engine.prepare());
    QCOMPARE(preview.pageCount(), 1278);
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.pdf"));
    ScriptedDialogs dialogs;
    const PrintResult result = preview.exportPdf(path);
    QVERIFY2(clicked, "no 停止 while the PDF was written");
    QVERIFY2(progress.contains(QStringLiteral("页")), qPrintable(progress));
    QCOMPARE(result.status, PrintResult::Cancelled);
    QVERIFY(!QFile::exists(path));
    QCOMPARE(dialogs.shown().size(), 1);
    QVERIFY2(dialogs.shown().at(0).text.contains(QStringLiteral("停止")), qPrintable(dialogs.shown().at(0).text));
}

QTEST_MAIN(TstReportPreview)
#include "tst_report_preview.moc"
