// The report engine: display formats, expressions, aggregates with page and
// report totals, pagination, and lists written to PDF and read back with
// poppler's tools.
#include "platform/db/MemTable.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportRenderer.h"
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include "tests/support/PageImage.h"
#include "tests/support/TestSupport.h"
#include <QtTest>

namespace {

// ID, Name, Qty (NULL where qty is invalid), Day; rows 1..n with Qty = ID.
std::unique_ptr<MemTable> detailTable(int rows, int nullQtyRow = 0)
{
    auto t = std::make_unique<MemTable>();
    t->addField(QStringLiteral("ID"), Field::Integer);
    t->addField(QStringLiteral("Name"), Field::String, 20);
    t->addField(QStringLiteral("Qty"), Field::Float);
    t->createDataSet();
    // Row i holds ID i, a name ending in i and Qty i, except row nullQtyRow, whose Qty is a null
    // QVariant. The default 0 matches no row, so by default no Qty is null.
    for (int i = 1; i <= rows; ++i)
        t->appendRecord({i, QStringLiteral("商品%1").arg(i), i == nullQtyRow ? QVariant() : QVariant(double(i))});
    // The table is left on row 1. Expressions worked out outside a report read this row, which is
    // why expressions expects Qty 1.
    t->first();
    return t;
}

std::unique_ptr<MemTable> masterTable()
{
    auto t = std::make_unique<MemTable>();
    t->addField(QStringLiteral("CompanyName"), Field::String, 50);
    t->addField(QStringLiteral("Total"), Field::Float);
    t->createDataSet();
    // A single row with the company name and a total of 123.4, read by the master-row expressions.
    t->appendRecord({QStringLiteral("示例商店"), 123.4});
    t->first();
    return t;
}

// A list on A4: 12 rows of 20 mm fit on a page between the headers and the
// page-total footer.
ReportDesign listDesign(const QString &summaryText = QStringLiteral("合计 [SUM(<frxDBDetail.\"Qty\">)]"))
{
    // The checks in pagination place the page footer at 297 - 10 - 8 mm and the title at 10 mm,
    // which puts 10 mm margins on A4 and leaves 277 mm. The page header 10, column header 8,
    // column footer 8 and page footer 8 take 34 mm. That leaves 243 mm: room for 12 rows of 20 mm
    // (240) but not 13.
    ReportDesign d;
    ReportBand &header = d.addBand(ReportBand::PageHeader, QStringLiteral("PageHeader1"), Mm(10));
    header.addText(QStringLiteral("COMPANY"), Mm(0), Mm(0), Mm(150), Mm(10), QStringLiteral("[frxDBMaster.\"CompanyName\"] 商品清单"));
    ReportBand &columns = d.addBand(ReportBand::ColumnHeader, QStringLiteral("ColumnHeader1"), Mm(8));
    columns.addText(QStringLiteral("TitleName"), Mm(0), Mm(0), Mm(60), Mm(8), QStringLiteral("名称")).frame = ReportObject::AllSides;
    columns.addText(QStringLiteral("TitleQty"), Mm(60), Mm(0), Mm(40), Mm(8), QStringLiteral("数量")).frame = ReportObject::AllSides;
    ReportBand &data = d.addBand(ReportBand::MasterData, QStringLiteral("MasterData1"), Mm(20));
    data.dataSource = QStringLiteral("frxDBDetail");
    data.addText(QStringLiteral("Name"), Mm(0), Mm(0), Mm(60), Mm(20), QStringLiteral("[frxDBDetail.\"Name\"]")).frame = ReportObject::AllSides;
    ReportObject &qty = data.addText(QStringLiteral("Qty"), Mm(60), Mm(0), Mm(40), Mm(20), QStringLiteral("[frxDBDetail.\"Qty\"]"));
    qty.format = {DisplayFormat::Number, QStringLiteral("%2.2f")};
    qty.alignment = Qt::AlignRight | Qt::AlignVCenter;
    ReportBand &footer = d.addBand(ReportBand::ColumnFooter, QStringLiteral("ColumnFooter1"), Mm(8));
    // The page total sits in the column footer, where SUM covers only the current page's rows, as
    // aggregates checks.
    footer.addText(QStringLiteral("PageTotalTitle"), Mm(0), Mm(0), Mm(60), Mm(8), QStringLiteral("页计"));
    footer.addText(QStringLiteral("PageTotal"), Mm(60), Mm(0), Mm(40), Mm(8), QStringLiteral("[SUM(<frxDBDetail.\"Qty\">)]"))
        .format = {DisplayFormat::Number, QStringLiteral("%2.2f")};
    ReportBand &summary = d.addBand(ReportBand::ReportSummary, QStringLiteral("ReportSummary1"), Mm(10));
    // The summary's default text sums over the whole report; aggregates replaces it with its own
    // expression.
    summary.addText(QStringLiteral("GrandTotal"), Mm(0), Mm(0), Mm(100), Mm(10), summaryText)
        .format = {DisplayFormat::Number, QStringLiteral("%2.2f")};
    ReportBand &pageFooter = d.addBand(ReportBand::PageFooter, QStringLiteral("PageFooter1"), Mm(8));
    // [TotalPages#] needs the page count before page 1 is handed over, which
    // firstPageBeforeTheRest checks.
    pageFooter.addText(QStringLiteral("PageNo"), Mm(0), Mm(0), Mm(100), Mm(8), QStringLiteral("第[Page#]页/共[TotalPages#]页"));
    // A rule of zero height along the top of the page footer.
    pageFooter.addLine(QStringLiteral("FooterLine"), Mm(0), Mm(0), Mm(190), Mm(0));
    return d;
}

// Name and Qty, the quantity of row n being n.
std::unique_ptr<MemTable> nameTable(const QList<QString> &names)
{
    auto t = std::make_unique<MemTable>();
    // 4000 characters, enough for the address of more than 2,500 characters in
    // rowTallerThanAPageContinues.
    t->addField(QStringLiteral("Name"), Field::String, 4000);
    t->addField(QStringLiteral("Qty"), Field::Float);
    t->createDataSet();
    // Row n, counted from 1, has Qty n.
    for (int i = 0; i < names.size(); ++i)
        t->appendRecord({names.at(i), double(i + 1)});
    t->first();
    return t;
}

// A stretching row of framed cells: the name wrapped in 40 mm, the quantity beside it.
void addNameRows(ReportDesign &d)
{
    ReportBand &data = d.addBand(ReportBand::MasterData, QStringLiteral("MasterData1"), Mm(6));
    data.dataSource = QStringLiteral("frxDBDetail");
    // stretch lets the band grow to its tallest wrapped cell, and the quantity cell takes the same
    // height, as stretching checks.
    data.stretch = true;
    ReportObject &n = data.addText(QStringLiteral("Name"), Mm(0), Mm(0), Mm(40), Mm(6), QStringLiteral("[frxDBDetail.\"Name\"]"));
    n.wordWrap = true;
    n.frame = ReportObject::AllSides;
    data.addText(QStringLiteral("Qty"), Mm(40), Mm(0), Mm(20), Mm(6), QStringLiteral("[frxDBDetail.\"Qty\"]")).frame =
        ReportObject::AllSides;
}

// Returns the text of the first item on the page with that object name. A missing object returns a
// marker text instead of an empty one, so a missing item never matches an expected empty text.
QString textOf(const PreparedPage &page, const QString &objectName)
{
    for (const PreparedItem &item : page.items)
        if (item.object->name == objectName)
            return item.text;
    return QStringLiteral("<missing %1>").arg(objectName);
}


} // namespace

// Each _data slot feeds the slot of the same name; the slots are defined below in the order they
// are declared.
class TstReportEngine : public QObject {
    Q_OBJECT
private slots:
    void reportUnits();
    void formats_data();
    void formats();
    void expressions_data();
    void expressions();
    void objectsByName();
    void aggregates_data();
    void aggregates();
    void pagination();
    void pdfList();
    void pdfNotWritten();
    void detailUnderMaster();
    void events();
    void stretching_data();
    void stretching();
    void rowTallerThanAPageContinues();
    void screenShowsWhatPrints();
    void pictures_data();
    void pictures();
    void firstPageBeforeTheRest();
    void pageRange();
};

void TstReportEngine::reportUnits()
{
    // 96 report units make one inch, 25.4 mm, so one unit is about 0.2646 mm. For a device,
    // millimetres are divided by 25.4 and multiplied by the dpi: one inch at 1200 dpi is 1200.
    QCOMPARE(Units::fromReportUnits(96).value, 25.4);
    QVERIFY(qAbs(Units::fromReportUnits(1).value - 0.2646) < 0.0001);
    QCOMPARE(Units::toReportUnits(Mm(25.4)), 96.0);
    QCOMPARE(Units::toDevice(Mm(25.4), 1200), 1200.0);
}

void TstReportEngine::formats_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("expected");

    // kind is kept as an int in the data column and cast back to DisplayFormat::Kind in formats.
    const int num = DisplayFormat::Number, date = DisplayFormat::DateTime, boolean = DisplayFormat::Boolean;
    // 12.346 with %2.2f rounds to 12.35. The width 2 pads only a shorter result, as 3 with %2.0f
    // gives " 3".
    QTest::newRow("two decimals") << QVariant(12.346) << num << "%2.2f" << "12.35";
    QTest::newRow("width pads") << QVariant(3.0) << num << "%2.0f" << " 3";
    QTest::newRow("negative") << QVariant(-0.5) << num << "%2.1f" << "-0.5";
    // n groups thousands with commas.
    QTest::newRow("grouped") << QVariant(1234567.891) << num << "%2.2n" << "1,234,567.89";
    // %d rounds to the nearest whole number, 41.6 to 42.
    QTest::newRow("integer") << QVariant(41.6) << num << "%d" << "42";
    // Text around the conversion is kept, and the integer 8 prints as 8.00.
    QTest::newRow("text around") << QVariant(8) << num << "合计：%2.2f元" << "合计：8.00元";
    QTest::newRow("number from text") << QVariant(QStringLiteral("2.5")) << num << "%2.2f" << "2.50";
    // Text that is not a number prints as it is, and a null value prints nothing.
    QTest::newRow("text that is no number") << QVariant(QStringLiteral("待定")) << num << "%2.2f" << "待定";
    QTest::newRow("NULL prints nothing") << QVariant() << num << "%2.2f" << "";
    // %s is not converted and stays as written, while %n with no precision gives two decimals,
    // 7.00.
    QTest::newRow("other conversions stay text") << QVariant(7) << num << "%s%n" << "%s7.00";
    // An empty format prints the value's own text.
    QTest::newRow("no format") << QVariant(2.5) << num << "" << "2.5";
    const QDateTime dt(QDate(2024, 5, 1), QTime(8, 5, 9));
    // A single letter prints without a leading zero and a doubled one with it: d gives 1 and dd
    // gives 01.
    QTest::newRow("date and time") << QVariant(dt) << date << "yyyy-m-d hh:mm:ss" << "2024-5-1 08:05:09";
    QTest::newRow("date with zeros") << QVariant(dt) << date << "yyyy年mm月dd日" << "2024年05月01日";
    QTest::newRow("n minutes") << QVariant(dt) << date << "yy/m/d h:nn" << "24/5/1 8:05";
    // Text in single quotes is copied, not read as format letters.
    QTest::newRow("quoted text") << QVariant(dt) << date << "yyyy'm'" << "2024m";
    QTest::newRow("date value") << QVariant(QDate(2023, 12, 31)) << date << "yyyy-mm-dd" << "2023-12-31";
    // The boolean format is the false text, a comma, then the true text.
    QTest::newRow("true") << QVariant(true) << boolean << "否,是" << "是";
    QTest::newRow("false") << QVariant(false) << boolean << "否,是" << "否";
    // The text True counts as true.
    QTest::newRow("true as text") << QVariant(QStringLiteral("True")) << boolean << "No,Yes" << "Yes";
    // The Text kind prints 3.0 as 3 and a date time at midnight as the date alone.
    QTest::newRow("text kind, whole number") << QVariant(3.0) << int(DisplayFormat::Text) << "" << "3";
    QTest::newRow("text kind, date") << QVariant(QDateTime(QDate(2024, 5, 1), QTime())) << int(DisplayFormat::Text) << "" << "2024-05-01";
}

void TstReportEngine::formats()
{
    QFETCH(QVariant, value);
    QFETCH(int, kind);
    QFETCH(QString, format);
    QFETCH(QString, expected);
    // The format struct is built from the cast kind and the format text.
    QCOMPARE(formatReportValue(value, {DisplayFormat::Kind(kind), format}), expected);
}

void TstReportEngine::expressions_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("error");   // what the run is told; none when empty

    // Expressions run on detail row 1 (Qty 1 and the name ending in 1) and on the master's one
    // row, with page 2 of 5 set on the context.
    QTest::newRow("quoted field") << "[frxDBDetail.\"Qty\"]" << "1" << "";
    // Data set and field names match in any case, quoted or bare.
    QTest::newRow("bare field, any case") << "[FRXDBDETAIL.name]" << "商品1" << "";
    // Angle brackets around a field inside the square brackets are dropped; those outside stay as
    // text.
    QTest::newRow("angle brackets") << "<[<frxDBDetail.\"Name\">]>" << "<商品1>" << "";
    QTest::newRow("master row") << "[frxDBMaster.\"CompanyName\"]：[frxDBMaster.Total]" << "示例商店：123.4" << "";
    QTest::newRow("pages") << "[Page#]/[TotalPages#]" << "2/5" << "";
    // (1 + 2) * 3 - 1 = 8.
    QTest::newRow("arithmetic") << "[(frxDBDetail.Qty + 2) * 3 - 1]" << "8" << "";
    // Division by zero gives 0, with no error.
    QTest::newRow("division by zero") << "[frxDBDetail.Qty / 0]" << "0" << "";
    QTest::newRow("joined texts") << "['名称：' + frxDBDetail.Name]" << "名称：商品1" << "";
    // Twice is added to the context below: Qty 1 doubled is 2, followed by the text after the
    // bracket.
    QTest::newRow("user function") << "[Twice(<frxDBDetail.\"Qty\">)]件" << "2件" << "";
    // The function is registered as UPPER and called here as upper and as Upper, so function names
    // match in any case. It joins all its arguments.
    QTest::newRow("function, any case, two args") << "[upper('ab', 'c')]" << "ABC" << "";
    // A ] inside quotes does not close the expression.
    QTest::newRow("bracket in a quoted text") << "[Upper('a]b')]" << "A]B" << "";
    QTest::newRow("unclosed bracket is text") << "a[b" << "a[b" << "";
    // An error leaves its place empty: error text never goes on paper.
    QTest::newRow("unknown field") << "[frxDBDetail.\"Nope\"]" << "" << "未知字段：frxDBDetail.Nope";
    QTest::newRow("unknown data source") << "[frxDBOther.X]" << "" << "未知数据源：frxDBOther";
    QTest::newRow("unknown function") << "[NoSuch(1)]" << "" << "未知函数：NoSuch";
    QTest::newRow("unknown variable") << "[Nothing]" << "" << "未知变量：Nothing";
    QTest::newRow("bad syntax") << "[1 +]" << "" << "表达式错误：1 +";
    // An empty bracket is an error whose expression text is empty, and the text around it stays.
    QTest::newRow("empty") << "x[]" << "x" << "表达式错误：";
    // SUM needs a report's rows, so a bare context refuses it.
    QTest::newRow("aggregate outside a report")
        << "[SUM(<frxDBDetail.\"Qty\">)]" << "" << "此处不能使用合计：SUM(<frxDBDetail.\"Qty\">)";
    QTest::newRow("an error among texts") << "数量：[frxDBDetail.\"Nope\"]件" << "数量：件" << "未知字段：frxDBDetail.Nope";
}

void TstReportEngine::expressions()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QFETCH(QString, error);

    // Three detail rows with the cursor on the first, which is the row the expressions read.
    auto detail = detailTable(3);
    auto master = masterTable();
    ExpressionContext ctx;
    ctx.addDataSet(QStringLiteral("frxDBDetail"), detail.get());
    ctx.addDataSet(QStringLiteral("frxDBMaster"), master.get());
    // Functions get their arguments as a list. a.value(0) gives an invalid QVariant when no
    // argument is passed, and that converts to 0.
    ctx.addFunction(QStringLiteral("Twice"), [](const QVariantList &a) { return QVariant(a.value(0).toDouble() * 2); });
    ctx.addFunction(QStringLiteral("UPPER"), [](const QVariantList &a) {
        QString s;
        for (const QVariant &v : a)
            s += v.toString().toUpper();
        return QVariant(s);
    });
    ctx.page = 2;
    ctx.totalPages = 5;

    QStringList errors;
    // Errors go to the list, at most one per row here, and never into the text.
    QCOMPARE(ctx.expand(text, {}, &errors), expected);
    QCOMPARE(errors, error.isEmpty() ? QStringList() : QStringList{error});
}

void TstReportEngine::objectsByName()
{
    ReportDesign d = listDesign();
    // Band and object names match in any case.
    QVERIFY(d.band(QStringLiteral("masterdata1")));
    QCOMPARE(d.band(QStringLiteral("MasterData1"))->kind, ReportBand::MasterData);
    ReportObject *company = d.object(QStringLiteral("COMPANY"));
    QVERIFY(company);
    // object returns a pointer into the design, so a change made through it is seen by the next
    // lookup.
    company->text = QStringLiteral("本店");
    QCOMPARE(d.object(QStringLiteral("company"))->text, QStringLiteral("本店"));
    QVERIFY(!d.object(QStringLiteral("GoodsPic")));
    QVERIFY(!d.band(QStringLiteral("Nope")));
    // A new design's page is named Page1.
    QCOMPARE(d.page.name, QStringLiteral("Page1"));
}

void TstReportEngine::aggregates_data()
{
    // 30 rows with Qty = row number, row 5 NULL: 12 rows per page.
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QStringList>("pageTotals");
    QTest::addColumn<QString>("reportTotal");

    // Row 5's Qty is null. Page 1 has rows 1 to 12, so SUM is 78 - 5 = 73, COUNT of Qty is 11 and
    // AVG is 73 / 11. Over the report, SUM is 465 - 5 = 460 over 29 values, so AVG is 15.862…,
    // while COUNT of the band counts all 30 rows, nulls included.
    QTest::newRow("SUM") << "SUM(<frxDBDetail.\"Qty\">)" << QStringList{"73", "222", "165"} << "460";
    QTest::newRow("MAX") << "max(<frxDBDetail.\"Qty\">)" << QStringList{"12", "24", "30"} << "30";
    QTest::newRow("MIN") << "MIN(<frxDBDetail.\"Qty\">)" << QStringList{"1", "13", "25"} << "1";
    QTest::newRow("AVG skips NULL") << "AVG(<frxDBDetail.\"Qty\">)" << QStringList{"6.63636363636364", "18.5", "27.5"} << "15.8620689655172";
    QTest::newRow("COUNT of a field skips NULL") << "COUNT(<frxDBDetail.\"Qty\">)" << QStringList{"11", "12", "6"} << "29";
    QTest::newRow("COUNT of the band") << "COUNT(MasterData1)" << QStringList{"12", "12", "6"} << "30";
    // The second argument names the band whose rows are summed, each Qty doubled: 146, 444 and
    // 330.
    QTest::newRow("expression argument") << "SUM(<frxDBDetail.\"Qty\"> * 2, MasterData1)" << QStringList{"146", "444", "330"} << "920";
}

void TstReportEngine::aggregates()
{
    QFETCH(QString, expression);
    QFETCH(QStringList, pageTotals);
    QFETCH(QString, reportTotal);

    // The same expression goes into the page-total cell and, through listDesign, into the summary.
    // Both formats are cleared so the numbers print as the engine gives them, such as AVG with all
    // its decimals.
    ReportDesign d = listDesign(QLatin1Char('[') + expression + QLatin1Char(']'));
    d.object(QStringLiteral("PageTotal"))->text = QLatin1Char('[') + expression + QLatin1Char(']');
    d.object(QStringLiteral("PageTotal"))->format = {};
    d.object(QStringLiteral("GrandTotal"))->format = {};
    auto detail = detailTable(30, 5);
    auto master = masterTable();
    ReportEngine engine(d);
    engine.addDataSet(QStringLiteral("frxDBDetail"), detail.get());
    engine.addDataSet(QStringLiteral("frxDBMaster"), master.get());
    const PreparedReport r = engine.prepare();

    QVERIFY2(r.errors.isEmpty(), qPrintable(r.errors.join(QLatin1Char('\n'))));
    // One page total per page, and the report total on the last page only.
    QCOMPARE(r.pages.size(), pageTotals.size());
    for (int i = 0; i < r.pages.size(); ++i)
        QCOMPARE(textOf(r.pages[i], QStringLiteral("PageTotal")), pageTotals[i]);
    QCOMPARE(textOf(r.pages.last(), QStringLiteral("GrandTotal")), reportTotal);
}

void TstReportEngine::pagination()
{
    ReportDesign d = listDesign();
    auto detail = detailTable(30);
    auto master = masterTable();
    // The detail's cursor is moved to record 7 before preparing. The engine must put it back, as
    // the recNo check below shows.
    detail->setRecNo(7);
    ReportEngine engine(d);
    engine.addDataSet(QStringLiteral("frxDBDetail"), detail.get());
    engine.addDataSet(QStringLiteral("frxDBMaster"), master.get());
    const PreparedReport r = engine.prepare();

    QCOMPARE(r.pages.size(), 3);
    QCOMPARE(r.pages[0].rows.size(), 12);
    QCOMPARE(r.pages[0].rows.first(), 1);
    QCOMPARE(r.pages[1].rows.first(), 13);
    // 30 rows at 12 a page give 12, 12 and 6.
    QCOMPARE(r.pages[2].rows, (QVector<int>{25, 26, 27, 28, 29, 30}));
    // Header and footer expressions are worked out per page: page 2 of 3, and the master's company
    // name.
    QCOMPARE(textOf(r.pages[1], QStringLiteral("PageNo")), QStringLiteral("第2页/共3页"));
    QCOMPARE(textOf(r.pages[1], QStringLiteral("COMPANY")), QStringLiteral("示例商店 商品清单"));
    QCOMPARE(detail->recNo(), 7);   // the window's record is kept

    // Everything is inside the page, and the page footer sits at the bottom margin.
    for (const PreparedPage &page : r.pages)
        for (const PreparedItem &item : page.items) {
            // No item may end below the bottom margin. The page footer starts at 297 - 10 - 8 =
            // 279 mm, so its bottom sits exactly on the margin.
            QVERIFY(item.top + item.object->height <= r.page.height() - r.page.bottomMargin);
            if (item.object->name == QLatin1String("PageNo"))
                QCOMPARE(item.top.value, 297.0 - 10 - 8);
        }

    // A summary that no longer fits goes to a page of its own, after the page headers.
    auto full = detailTable(24);
    // 24 rows fill two pages exactly, so the summary does not fit under row 24.
    ReportEngine second(d);
    second.addDataSet(QStringLiteral("frxDBDetail"), full.get());
    d.band(QStringLiteral("ReportSummary1"))->height = Mm(30);
    const PreparedReport s = second.prepare();
    QCOMPARE(s.pages.size(), 3);
    QVERIFY(s.pages[2].rows.isEmpty());
    // 300 is the sum of 1 to 24. The third page repeats the column header but holds no rows.
    QCOMPARE(textOf(s.pages[2], QStringLiteral("GrandTotal")), QStringLiteral("合计 300.00"));
    QCOMPARE(textOf(s.pages[2], QStringLiteral("TitleName")), QStringLiteral("名称"));
    // Page 2's page total is still that of rows 13 to 24, 222, although the summary moved on.
    QCOMPARE(textOf(s.pages[1], QStringLiteral("PageTotal")), QStringLiteral("222.00"));
    QCOMPARE(textOf(s.pages[1], QStringLiteral("PageNo")), QStringLiteral("第2页/共3页"));

    // A data source that is not there is an error, not a crash.
    ReportEngine orphan(d);
    // With no data sets added, one page is still made and the missing source is reported in
    // errors.
    const PreparedReport o = orphan.prepare();
    QCOMPARE(o.pages.size(), 1);
    QVERIFY(o.errors.contains(QStringLiteral("未知数据源：frxDBDetail")));

    // The report title opens the first page only, above the page header.
    ReportDesign titled = listDesign();
    // A 15 mm title leaves 243 - 15 = 228 mm on page 1, room for 11 rows.
    titled.addBand(ReportBand::ReportTitle, QStringLiteral("ReportTitle1"), Mm(15))
        .addText(QStringLiteral("Title"), Mm(0), Mm(0), Mm(190), Mm(15), QStringLiteral("销售清单"));
    ReportEngine withTitle(titled);
    withTitle.addDataSet(QStringLiteral("frxDBDetail"), detail.get());
    const PreparedReport t = withTitle.prepare();
    QCOMPARE(t.pages[0].rows.size(), 11);
    QCOMPARE(t.pages[0].items.first().object->name, QStringLiteral("Title"));
    // The title is the first item on page 1 and starts at the 10 mm top margin.
    QCOMPARE(t.pages[0].items.first().top.value, 10.0);
    // textOf's marker shows that page 2 has no title item.
    QCOMPARE(textOf(t.pages[1], QStringLiteral("Title")), QStringLiteral("<missing Title>"));
}

void TstReportEngine::pdfList()
{
    QTemporaryDir dir;
    ReportDesign d = listDesign();
    auto detail = detailTable(30);
    auto master = masterTable();
    ReportEngine engine(d);
    engine.addDataSet(QStringLiteral("frxDBDetail"), detail.get());
    engine.addDataSet(QStringLiteral("frxDBMaster"), master.get());
    const QString path = dir.filePath(QStringLiteral("list.pdf"));
    // writePdf reports how many pages it wrote and which rows each page printed.
    const PrintResult result = ReportRenderer::writePdf(engine.prepare(), path);

    QVERIFY2(result.written(), qPrintable(result.error));
    QCOMPARE(result.pageCount, 3);
    QCOMPARE(result.rowsByPage.size(), 3);
    QCOMPARE(result.rowsByPage[1].first(), 13);

    // pdfinfo and pdftotext run as outside tools. -layout keeps cells on one line, so a label and
    // its number can be matched with whitespace between them, and pages are split at the form feed
    // that pdftotext writes after each page.
    QVERIFY(TestSupport::runTool(QStringLiteral("pdfinfo"), {path}).contains(QRegularExpression(QStringLiteral("Pages:\\s+3\\n"))));
    const QStringList pages = TestSupport::runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")})
                                  .split(QLatin1Char('\f'));
    // Splitting after the last page's form feed leaves one more, empty part, so at least three
    // parts are expected.
    QVERIFY2(pages.size() >= 3, qPrintable(pages.join(QString())));
    QVERIFY(pages[0].contains(QStringLiteral("示例商店 商品清单")));
    QVERIFY(pages[0].contains(QStringLiteral("名称")));
    QVERIFY(pages[0].contains(QStringLiteral("商品12")));
    QVERIFY(!pages[0].contains(QStringLiteral("商品13")));
    // Rows 1 to 12 sum to 78.
    QVERIFY(pages[0].contains(QRegularExpression(QStringLiteral("页计\\s+78\\.00"))));
    QVERIFY(pages[0].contains(QStringLiteral("第1页/共3页")));
    QVERIFY(pages[1].contains(QRegularExpression(QStringLiteral("商品24\\s+24\\.00"))));
    QVERIFY(pages[1].contains(QRegularExpression(QStringLiteral("页计\\s+222\\.00"))));
    QVERIFY(pages[2].contains(QRegularExpression(QStringLiteral("页计\\s+165\\.00"))));
    // No row is null here, so the total of 1 to 30 is 465.
    QVERIFY(pages[2].contains(QStringLiteral("合计 465.00")));
    QVERIFY(pages[2].contains(QStringLiteral("第3页/共3页")));

    // The Chinese font travels with the file.
    const QString fonts = TestSupport::runTool(QStringLiteral("pdffonts"), {path});
    // pdffonts lists each font with an embedded column; the pattern asks for a WenQuanYi font
    // marked yes.
    QVERIFY2(fonts.contains(QRegularExpression(QStringLiteral("WenQuanYi\\S*\\s.*\\byes\\b"))), qPrintable(fonts));
}

void TstReportEngine::pdfNotWritten()
{
    QTemporaryDir dir;
    ReportDesign d = listDesign();
    auto detail = detailTable(3);
    ReportEngine engine(d);
    engine.addDataSet(QStringLiteral("frxDBDetail"), detail.get());
    const PreparedReport r = engine.prepare();

    // The folder does not exist, so writing fails and no rows are reported as printed.
    const PrintResult missingFolder = ReportRenderer::writePdf(r, dir.filePath(QStringLiteral("no/such/list.pdf")));
    QVERIFY(!missingFolder.written());
    QCOMPARE(missingFolder.status, PrintResult::Failed);
    QVERIFY(missingFolder.error.contains(QStringLiteral("no/such/list.pdf")));
    QVERIFY(missingFolder.rowsByPage.isEmpty());

    // A cancelled job leaves an existing file as it was.
    const QString path = dir.filePath(QStringLiteral("kept.pdf"));
    QFile kept(path);
    QVERIFY(kept.open(QIODevice::WriteOnly));
    kept.write("old");
    kept.close();
    // The third argument is asked before printing, and returning false cancels the job.
    const PrintResult cancelled = ReportRenderer::writePdf(r, path, [] { return false; });
    QCOMPARE(cancelled.status, PrintResult::Cancelled);
    QVERIFY(cancelled.rowsByPage.isEmpty());
    QVERIFY(kept.open(QIODevice::ReadOnly));
    // The cancelled job must leave the file as it was.
    QCOMPARE(kept.readAll(), QByteArray("old"));
}

// Orders with their lines: every master row prints its detail rows under it.
void TstReportEngine::detailUnderMaster()
{
    // Two orders, with no link set to the lines, so each master row prints all three detail rows
    // under it.
    auto orders = std::make_unique<MemTable>();
    orders->addField(QStringLiteral("OrderNO"), Field::String, 20);
    orders->createDataSet();
    orders->appendRecord({QStringLiteral("A1")});
    orders->appendRecord({QStringLiteral("A2")});
    auto lines = detailTable(3);
    // The cursor is moved to record 2 and must be back there after prepare.
    lines->setRecNo(2);

    ReportDesign d;
    ReportBand &m = d.addBand(ReportBand::MasterData, QStringLiteral("MasterData1"), Mm(10));
    m.dataSource = QStringLiteral("frxDBMaster");
    m.addText(QStringLiteral("Order"), Mm(0), Mm(0), Mm(40), Mm(10), QStringLiteral("[frxDBMaster.\"OrderNO\"]"));
    ReportBand &l = d.addBand(ReportBand::DetailData, QStringLiteral("DetailData1"), Mm(6));
    l.dataSource = QStringLiteral("frxDBDetail");
    l.addText(QStringLiteral("Line"), Mm(5), Mm(0), Mm(40), Mm(6), QStringLiteral("[frxDBDetail.\"Name\"]"));
    // COUNT over DetailData1 counts the six printed lines, and SUM adds their Qty: 2 × (1 + 2 + 3)
    // = 12.
    d.addBand(ReportBand::ReportSummary, QStringLiteral("ReportSummary1"), Mm(6))
        .addText(QStringLiteral("Sum"), Mm(0), Mm(0), Mm(60), Mm(6),
                 QStringLiteral("[COUNT(DetailData1)] [SUM(<frxDBDetail.\"Qty\">)]"));

    ReportEngine engine(d);
    engine.addDataSet(QStringLiteral("frxDBMaster"), orders.get());
    engine.addDataSet(QStringLiteral("frxDBDetail"), lines.get());
    const PreparedReport r = engine.prepare();
    QVERIFY2(r.errors.isEmpty(), qPrintable(r.errors.join(QLatin1Char('\n'))));
    QStringList texts;
    for (const PreparedItem &item : r.pages[0].items)
        texts << item.text;
    QCOMPARE(texts, (QStringList{"A1", "商品1", "商品2", "商品3", "A2", "商品1", "商品2", "商品3", "6 12"}));
    QCOMPARE(r.pages[0].items[5].top.value, 10.0 + 10 + 3 * 6 + 10);
    // rows lists only the master band's rows.
    QCOMPARE(r.pages[0].rows, (QVector<int>{1, 2}));   // the master rows
    QCOMPARE(lines->recNo(), 2);
}

// The program's hooks: before-print per object, the preview event on a copy,
// the print event that can stop a job.
void TstReportEngine::events()
{
    ReportDesign d = listDesign();
    auto detail = detailTable(3);
    ReportEngine engine(d);
    engine.addDataSet(QStringLiteral("frxDBDetail"), detail.get());
    QStringList seen;
    // beforePrint gets each item after its expression is worked out and may change its text; seen
    // shows that it received the field values.
    engine.events.beforePrint = [&](PreparedItem &item) {
        if (item.object->name == QLatin1String("Name")) {
            seen << item.text;
            item.text = QStringLiteral("#") + item.text;
        }
    };
    // The preview event edits a copy of the design before that copy is prepared.
    engine.events.preview = [](ReportDesign &copy) { copy.object(QStringLiteral("TitleQty"))->text = QStringLiteral("件数"); };

    const PreparedReport preview = engine.preparePreview();
    QCOMPARE(seen, (QStringList{"商品1", "商品2", "商品3"}));
    QCOMPARE(textOf(preview.pages[0], QStringLiteral("Name")), QStringLiteral("#商品1"));
    QCOMPARE(textOf(preview.pages[0], QStringLiteral("TitleQty")), QStringLiteral("件数"));
    QCOMPARE(d.object(QStringLiteral("TitleQty"))->text, QStringLiteral("数量"));   // the design as edited
    // A plain prepare does not run the preview event, so the column title is the design's own.
    QCOMPARE(textOf(engine.prepare().pages[0], QStringLiteral("TitleQty")), QStringLiteral("数量"));

    QTemporaryDir dir;
    bool asked = false;
    engine.events.print = [&] {
        asked = true;
        return false;
    };
    // The print callback is passed to writePdf. Its false answer stops the job, and no file is
    // left behind.
    const PrintResult r = ReportRenderer::writePdf(preview, dir.filePath(QStringLiteral("x.pdf")), engine.events.print);
    QVERIFY(asked);
    QCOMPARE(r.status, PrintResult::Cancelled);
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("x.pdf"))));
}

void TstReportEngine::stretching_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("grows");
    QTest::newRow("short text keeps the band") << QStringLiteral("苹果") << false;
    QTest::newRow("long text wraps and grows")
        << QStringLiteral("一种很长很长的商品名称，需要在打印时自动换行显示，而且不能被截断或者与下一行重叠在一起") << true;
}

void TstReportEngine::stretching()
{
    QFETCH(QString, name);
    QFETCH(bool, grows);
    // Forty rows with the same name. 40 rows of 6 mm take 240 mm, which fits on one A4 page inside
    // 10 mm margins unless the rows grow.
    const auto t = nameTable(QList<QString>(40, name));
    ReportDesign d;
    addNameRows(d);

    ReportEngine engine(d);
    engine.addDataSet(QStringLiteral("frxDBDetail"), t.get());
    const PreparedReport r = engine.prepare();
    // Items are laid out row by row: the first row's name, its quantity, then the second row's
    // name.
    const PreparedItem &first = r.pages[0].items[0];
    const PreparedItem &qty = r.pages[0].items[1];
    const PreparedItem &second = r.pages[0].items[2];
    QCOMPARE(first.height > Mm(6), grows);
    QCOMPARE(qty.height.value, first.height.value);   // the row's cells keep one height
    // The next row starts right under the first, at the first row's grown height.
    QCOMPARE(second.top.value, first.top.value + first.height.value);
    // Taller rows take more pages; nothing crosses the bottom margin.
    QCOMPARE(r.pages.size() > 1, grows);
    for (const PreparedPage &p : r.pages)
        for (const PreparedItem &item : p.items)
            QVERIFY(item.top + item.height <= r.page.height() - r.page.bottomMargin);
}

// A row whose text needs more than a page goes on over the page foot: every
// character of it prints, in order, each part readable in its cell, the
// row's other cells framed beside it, the next row after it.
void TstReportEngine::rowTallerThanAPageContinues()
{
    QString address;
    // The address is repeated until it has at least 2,500 characters, enough for the three or more
    // pages checked below.
    for (int i = 0; address.size() < 2500; ++i)
        address += QStringLiteral("浙江省杭州市西湖区文三路%1号东部软件园科技大厦（请放门口）").arg(i);
    const auto t = nameTable({address, QStringLiteral("下一行")});
    ReportDesign d;
    ReportBand &titles = d.addBand(ReportBand::ColumnHeader, QStringLiteral("ColumnHeader1"), Mm(6));
    titles.addText(QStringLiteral("TitleName"), Mm(0), Mm(0), Mm(40), Mm(6), QStringLiteral("地址")).frame = ReportObject::AllSides;
    addNameRows(d);
    d.addBand(ReportBand::PageFooter, QStringLiteral("PageFooter1"), Mm(8))
        .addText(QStringLiteral("PageNo"), Mm(0), Mm(0), Mm(100), Mm(8), QStringLiteral("第[Page#]页"));

    ReportEngine engine(d);
    engine.addDataSet(QStringLiteral("frxDBDetail"), t.get());
    const PreparedReport r = engine.prepare();
    QVERIFY2(r.pages.size() >= 3, qPrintable(QString::number(r.pages.size())));
    QString printed;
    QStringList titlesPrinted;
    for (int page = 0; page < r.pages.size(); ++page) {
        // PageImage::unreadable lists what on the page cannot be read, and each page must have
        // nothing listed.
        const QStringList unreadable = PageImage::unreadable(r, page);
        QVERIFY2(unreadable.isEmpty(), qPrintable(QStringLiteral("page %1: ").arg(page + 1) + unreadable.join('\n')));
        for (const PreparedItem &item : r.pages.at(page).items) {
            // Line breaks are removed before joining, so the parts across all pages must add up to
            // exactly the address followed by the next row's name.
            if (item.object->name == QLatin1String("Name"))
                printed += QString(item.text).remove(QLatin1Char('\n'));
            if (item.object->name == QLatin1String("TitleName"))
                titlesPrinted << item.text;
            // Every item but the page number ends above the page footer's 8 mm, with 0.01 mm
            // allowed for rounding.
            QVERIFY(item.top + item.height <= r.page.height() - r.page.bottomMargin - Mm(8) + Mm(0.01)
                    || item.object->name == QLatin1String("PageNo"));
        }
    }
    QCOMPARE(printed, address + QStringLiteral("下一行"));
    // The column header repeats on every page.
    QCOMPARE(titlesPrinted.size(), int(r.pages.size()));   // each page under its column titles
    // The quantity prints with the row's first part.
    QCOMPARE(textOf(r.pages.first(), QStringLiteral("Qty")), QStringLiteral("1"));
    // Beside the row's last part, its quantity's cell stands framed and empty.
    const PreparedPage &last = r.pages.last();
    QCOMPARE(textOf(last, QStringLiteral("Qty")), QString());
}

// A page as the preview paints it at screen resolution holds every character
// the printer gets: a text set at the smallest readable size in a narrow
// cell, its number whole, is not cut short on screen.
void TstReportEngine::screenShowsWhatPrints()
{
    const QString address = QStringLiteral("新疆维吾尔自治区伊犁哈萨克自治州伊宁市经济合作区天山北路1234567890号某某国际商贸城三期"
                                           "二号楼十八层一八零八室东侧靠近电梯口的那一间办公室（请放门口）");
    const auto t = nameTable(QList<QString>(6, address));
    ReportDesign d;
    addNameRows(d);
    // A 13 mm cell is narrow, yet the prepared text must still hold the number unbroken.
    d.object(QStringLiteral("Name"))->width = Mm(13);
    ReportEngine engine(d);
    engine.addDataSet(QStringLiteral("frxDBDetail"), t.get());
    const PreparedReport r = engine.prepare();
    QVERIFY(!r.pages.isEmpty());
    for (int page = 0; page < r.pages.size(); ++page) {
        QVERIFY(PageImage::preparedText(r, page).contains(QStringLiteral("1234567890")));
        // At each resolution, 72 × 1.5 = 108 among them, the drawn text must equal the prepared
        // text character for character.
        for (const double dpi : {96.0, 72.0 * 1.5, 600.0, 1200.0})
            QCOMPARE(PageImage::drawnText(r, page, dpi), PageImage::preparedText(r, page));
    }
}

void TstReportEngine::pictures_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("drawn");
    QTest::newRow("picture") << QStringLiteral("red.png") << true;
    QTest::newRow("missing file") << QStringLiteral("none.png") << false;
    QTest::newRow("not a picture") << QStringLiteral("text.png") << false;
}

// The before-print event loads a picture per row; what cannot be read is drawn empty.
void TstReportEngine::pictures()
{
    QFETCH(QString, file);
    QFETCH(bool, drawn);
    QTemporaryDir dir;
    // red.png is a 40 × 40 red picture, text.png holds plain text, and none.png is never made.
    QImage red(40, 40, QImage::Format_RGB32);
    red.fill(Qt::red);
    QVERIFY(red.save(dir.filePath(QStringLiteral("red.png"))));
    QFile text(dir.filePath(QStringLiteral("text.png")));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("no picture here");
    text.close();

    ReportDesign d;
    // Zero top and left margins put the 30 mm picture at the page's corner, so its centre is at 15
    // mm each way.
    d.page.leftMargin = d.page.topMargin = Mm(0);
    ReportBand &data = d.addBand(ReportBand::MasterData, QStringLiteral("MasterData1"), Mm(30));
    data.dataSource = QStringLiteral("frxDBDetail");
    data.addObject(ReportObject::Picture, QStringLiteral("GoodsPic"), Mm(0), Mm(0), Mm(30), Mm(30));
    auto t = detailTable(1);
    ReportEngine engine(d);
    engine.addDataSet(QStringLiteral("frxDBDetail"), t.get());
    // A QImage built from a path that is missing or not a picture is null, and the engine must
    // draw it as nothing.
    engine.events.beforePrint = [&](PreparedItem &item) {
        if (item.object->name == QLatin1String("GoodsPic"))
            item.picture = QImage(dir.filePath(file));
    };
    const PreparedReport r = engine.prepare();

    QImage page(300, 300, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    // Page 0 is painted at 96 dpi into a 300 × 300 image, which covers the 30 mm picture (about
    // 113 px).
    ReportRenderer::paintPage(painter, r, 0, 96);
    painter.end();
    // 15 mm at 96 dpi is 56.7 px, truncated to 56.
    const QPoint centre(int(Units::toDevice(Mm(15), 96)), int(Units::toDevice(Mm(15), 96)));
    QCOMPARE(page.pixelColor(centre) == QColor(Qt::red), drawn);
    QCOMPARE(page.pixelColor(centre) == QColor(Qt::white), !drawn);
    // The PDF is written whether or not the picture loaded.
    QVERIFY(ReportRenderer::writePdf(r, dir.filePath(QStringLiteral("pic.pdf"))).written());
}

// A preview shows page 1 while the rest is laid out: the first page is handed
// over complete before any later page exists.
void TstReportEngine::firstPageBeforeTheRest()
{
    ReportDesign d = listDesign();
    // 100 rows at 12 a page take 9 pages, the last with 4 rows.
    auto detail = detailTable(100);
    ReportEngine engine(d);
    engine.addDataSet(QStringLiteral("frxDBDetail"), detail.get());
    QList<int> pagesWhenReady;
    QString firstPageNo;
    // pageReady runs once for each finished page and is given the report so far.
    engine.pageReady = [&](const PreparedReport &partial, int index) {
        pagesWhenReady << int(partial.pages.size());
        if (index == 0)
            firstPageNo = textOf(partial.pages[0], QStringLiteral("PageNo"));
    };
    const PreparedReport r = engine.prepare();
    QCOMPARE(r.pages.size(), 9);
    // Each time, the report held exactly as many pages as had been handed over, so page 1 was
    // complete before page 2 existed.
    QCOMPARE(pagesWhenReady, (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    // Page 1 already knows the total of 9 pages.
    QCOMPARE(firstPageNo, QStringLiteral("第1页/共9页"));
}

// Pages printed from a range: the result names the rows of those pages only.
void TstReportEngine::pageRange()
{
    QTemporaryDir dir;
    ReportDesign d = listDesign();
    auto detail = detailTable(30);
    ReportEngine engine(d);
    engine.addDataSet(QStringLiteral("frxDBDetail"), detail.get());
    const PreparedReport r = engine.prepare();
    QPdfWriter writer(dir.filePath(QStringLiteral("range.pdf")));
    // The device is set up from the report before any page is painted.
    ReportRenderer::setUpDevice(writer, r);
    // Pages 2 to 2, counted from 1, give one page whose rows are those of r.pages[1].
    const PrintResult result = ReportRenderer::paintPages(writer, r, 2, 2);
    QVERIFY(result.written());
    QCOMPARE(result.pageCount, 1);
    QCOMPARE(result.rowsByPage, (QVector<QVector<int>>{r.pages[1].rows}));
    // A range past the third and last page fails.
    QCOMPARE(ReportRenderer::paintPages(writer, r, 4, 5).status, PrintResult::Failed);
}

QTEST_MAIN(TstReportEngine)
#include "tst_report_engine.moc"
