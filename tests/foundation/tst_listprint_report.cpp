// The list print engine: the title-line markup, the report built from a print
// settings file and the print column list, and a list printed to PDF.
#include "foundation/DataModule.h"
#include "foundation/ListPrint.h"
#include "platform/db/FieldValue.h"
#include "platform/db/MemTable.h"
#include "platform/ini/IniFile.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportRenderer.h"
#include "platform/text/Gbk.h"
#include <QDir>
#include <QTemporaryDir>
#include "tests/foundation/FeeList.h"
#include "tests/support/Bounded.h"
#include "tests/support/PageImage.h"
#include "tests/support/TestSupport.h"
#include <QtTest>
#include <cmath>

namespace {

const QString Report = QStringLiteral("商品清单");

// Converts a millimetre length to report units and rounds it to the nearest whole unit, so layouts
// compare as exact integers rather than floating values.
int units(Mm mm)
{
    return int(std::lround(Units::toReportUnits(mm)));
}

// "T x,y w auto|fixed text" for texts, "L x,y w thickness" for lines.
QStringList describe(const ReportBand &band)
{
    // Builds one line per object, in band order, so a test can compare a whole band against a
    // literal list.
    QStringList out;
    for (const ReportObject &o : band.objects) {
        // Line objects report their thickness; every other object is treated as text and reports
        // whether its width is automatic or fixed, followed by its text.
        if (o.type == ReportObject::Line)
            out << QStringLiteral("L %1,%2 %3 %4").arg(units(o.left)).arg(units(o.top)).arg(units(o.width)).arg(units(o.lineWidth));
        else
            out << QStringLiteral("T %1,%2 %3 %4 %5").arg(units(o.left)).arg(units(o.top)).arg(units(o.width))
                       .arg(o.autoWidth ? QStringLiteral("auto") : QStringLiteral("fixed"), o.text);
    }
    return out;
}

// Returns an empty list for a null band, so a test can expect {} for a band the design does not
// contain.
QStringList texts(const ReportBand *band)
{
    QStringList out;
    if (band)
        for (const ReportObject &o : band->objects)
            out << o.text;
    return out;
}

// Row i gets name 商品i, quantity i and Done set on even i, so the quantities of n rows add up to
// n(n+1)/2. For example, 120 rows give 7260, the grand total that listToPdf expects.
std::unique_ptr<MemTable> goods(int rows)
{
    auto t = std::make_unique<MemTable>();
    // A display width of 20 characters is what the data-set column source turns into a 140-unit
    // column, at 7 units per character as columnsFitThePage checks.
    Field &name = t->addField(QStringLiteral("Name"), Field::String, 20);
    name.displayLabel = QStringLiteral("名称");
    name.displayWidth = 20;
    t->addField(QStringLiteral("Qty"), Field::Float).displayLabel = QStringLiteral("数量");
    t->addField(QStringLiteral("Done"), Field::Boolean).displayLabel = QStringLiteral("完成");
    // The hidden field must not print: every column list built from this data set's fields has
    // three titles, not four.
    t->addField(QStringLiteral("Secret"), Field::String, 10).visible = false;
    t->createDataSet();
    for (int i = 1; i <= rows; ++i)
        t->appendRecord({QStringLiteral("商品%1").arg(i), double(i), i % 2 == 0, QStringLiteral("x")});
    // Leaves the cursor on the first record, which is where the report is built from.
    t->first();
    return t;
}

// An empty print column list.
std::unique_ptr<MemTable> printColumnList()
{
    // The seven fields are, in order: field name, title, width, kind, alignment, wrap and total
    // expression. printFields and valuesPrintWhole append their records positionally in exactly
    // this order.
    auto t = std::make_unique<MemTable>();
    t->addField(QStringLiteral("FieldName"), Field::String, 20);
    t->addField(QStringLiteral("DispName"), Field::String, 50);
    t->addField(QStringLiteral("Width"), Field::Integer);
    t->addField(QStringLiteral("Kind"), Field::Integer);
    t->addField(QStringLiteral("Align"), Field::String, 10);
    t->addField(QStringLiteral("Wrap"), Field::String, 10);
    t->addField(QStringLiteral("Expr"), Field::String, 30);
    t->createDataSet();
    return t;
}

// The print column list as a list window fills it: name, quantity (with a
// grid footer) and the Boolean column.
std::unique_ptr<MemTable> printFields(const QString &qtyExpr, const QString &nameExpr = {})
{
    auto t = printColumnList();
    // The name column wraps per record (记录换行), which defaultReport checks as word wrap on the data
    // cell plus a stretching band.
    t->appendRecord({QStringLiteral("Name"), QStringLiteral("名称"), 140, 0, QStringLiteral("左对齐"), QStringLiteral("记录换行"), nameExpr});
    // Kind 1, right-aligned; its expression drives the page and grand totals in the totals tests.
    t->appendRecord({QStringLiteral("Qty"), QStringLiteral("数量"), 70, 1, QStringLiteral("右对齐"), QStringLiteral("不换行"), qtyExpr});
    // Kind 3 is the Boolean column. Its expression supplies the false/true texts, and the true
    // text √ is what listToPdf looks for on the first page.
    t->appendRecord({QStringLiteral("Done"), QStringLiteral("完成"), 56, 3, QStringLiteral("居中"), QStringLiteral("不换行"), QStringLiteral("/,√")});
    // Marks this list as belonging to the report, so prepareListReport takes its columns from it.
    // columnSource shows that a different name makes it fall back to the data set's fields.
    PrintFieldsReportName = Report;
    return t;
}

// Writes each "key=value" into the report's section of PrintDir/<Report>.dat under AppPath, which
// is the file prepareListReport reads. Only the first '=' splits, so a value may itself contain
// '='.
void writeSettings(const QStringList &keyValues)
{
    // Creates the settings folder first, because init gives each test a fresh, empty temporary
    // directory.
    QDir().mkpath(AppPath + PrintDir);
    IniFile ini(AppPath + PrintDir + Report + QStringLiteral(".dat"));
    for (const QString &kv : keyValues)
        ini.writeString(Report, kv.section(QLatin1Char('='), 0, 0), kv.section(QLatin1Char('='), 1));
}


} // namespace

// Qt Test calls init before and cleanup after every slot, and runs each *_data slot's rows through
// its paired slot.
class TstListPrintReport : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void titleLine_data();
    void titleLine();
    void malformedTitleLine_data();
    void malformedTitleLine();
    void defaultReport();
    void totals_data();
    void totals();
    void columnSource_data();
    void columnSource();
    void badSettings();
    void settingsRoundTrip();
    void damagedCounts_data();
    void damagedCounts();
    void storedDesign();
    void listToPdf();
    void columnsFitThePage_data();
    void columnsFitThePage();
    void valuesPrintWhole_data();
    void valuesPrintWhole();
    void formulasSayWhatTheTotalsHold_data();
    void formulasSayWhatTheTotalsHold();

private:
    // Owns the per-test temporary directory that AppPath points into; destroying it removes every
    // settings file and PDF the test wrote.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TstListPrintReport::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // The trailing slash matters because paths are built by plain concatenation, as in AppPath +
    // PrintDir + Report.
    AppPath = m_dir->path() + QLatin1Char('/');
    PrintDir = QStringLiteral("PrintSet/");
    // With temporary settings off, a stored design loader is consulted; storedDesign shows that
    // turning them on bypasses stored designs.
    PrintUseTempSettings = false;
    // Cleared so no list column source leaks from one test into the next; tests that want one set
    // it through printFields or directly.
    PrintFieldsReportName.clear();
    // This name is what "company" title items and the stored COMPANY object resolve to in the
    // expected outputs.
    SysParams.CompanyName = QStringLiteral("示例商店");
}

void TstListPrintReport::cleanup()
{
    // The loader installed by storedDesign captures that test's locals by reference, so it must be
    // removed before those locals are gone.
    setStoredDesignLoader({});
    m_dir.reset();
}

void TstListPrintReport::titleLine_data()
{
    // Title-line markup joins items with '+'. A leading "number," gives the first item a fixed
    // width. [text] is literal, a bare word is a master field, SPACE(n) moves x to n past the
    // current position, LINE(thickness;offset) draws a rule, and {…} joins items into one
    // auto-width text.
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("objects");
    QTest::addColumn<int>("height");
    // The field Buyer becomes a frxDBMaster expression at x 80. SPACE(50) then puts the rule at
    // 130. The rule's top is y + offset + 1: 10 + 3 + 1 = 14.
    QTest::newRow("width, field, space, line")
        << QStringLiteral("80,[抬头]+Buyer+SPACE(50)+LINE(2;3)")
        << QStringList{"T 0,10 80 fixed 抬头", "T 80,10 65 auto [frxDBMaster.\"Buyer\"]", "L 130,14 65 2"} << 20;
    // PAGE becomes the page-of-total-pages expression, and a group is one text 200 units wide.
    QTest::newRow("group with page number")
        << QStringLiteral("{[第]+PAGE+[页]}") << QStringList{"T 0,10 200 auto 第[Page#]/[TotalPages#]页"} << 20;
    QTest::newRow("group between items")
        << QStringLiteral("[A]+{[B]+[C]}+[D]")
        << QStringList{"T 0,10 65 auto A", "T 65,10 200 auto BC", "T 195,10 65 auto D"} << 20;
    // Keywords match in any case, and "company" becomes the name passed to the builder.
    QTest::newRow("company after space, any case")
        << QStringLiteral("Space(255)+company") << QStringList{"T 255,10 65 auto 示例商店"} << 20;
    // A prefix that is not a number is ignored as a position but still makes the first text fixed
    // width, at the 65-unit default.
    QTest::newRow("prefix that is no number") << QStringLiteral("abc,[备注]") << QStringList{"T 0,10 65 fixed 备注"} << 20;
    // With no text, the returned height is the first rule's thickness plus one: 3 + 1 = 4. LINE(3)
    // with no offset sits at 10 + 0 + 1 = 11.
    QTest::newRow("lines only: first thickness + 1")
        << QStringLiteral("LINE(3)+line(1;2)") << QStringList{"L 0,11 65 3", "L 65,13 65 1"} << 4;
    // Empty arguments default to thickness 1 and offset 0, giving top 11 and height 1 + 1 = 2.
    QTest::newRow("empty line item") << QStringLiteral("LINE()") << QStringList{"L 0,11 65 1"} << 2;
    // A line that only moves x adds no objects and takes no height.
    QTest::newRow("nothing drawn") << QStringLiteral("SPACE(10)") << QStringList{} << 0;
}

void TstListPrintReport::titleLine()
{
    QFETCH(QString, line);
    QFETCH(QStringList, objects);
    QFETCH(int, height);
    ReportDesign d;
    ReportBand &band = d.addBand(ReportBand::PageHeader, QStringLiteral("PageHeader1"), Mm());
    ListReportBuilder builder(d, ListReportBuilder::Fonts(), SysParams.CompanyName);
    // Items are placed at y 10, and a line holding text returns the 20 passed in as its height, as
    // the data rows show.
    QCOMPARE(builder.addTitleLine(band, line, 10, 20, QFont(), Qt::black), height);
    QCOMPARE(describe(band), objects);
}

void TstListPrintReport::malformedTitleLine_data()
{
    QTest::addColumn<QString>("line");
    // Each row has one argument that is not a whole number: a letter thickness, a trailing letter
    // in an offset, and a Chinese numeral as a space.
    QTest::newRow("line thickness") << QStringLiteral("LINE(x;2)");
    QTest::newRow("line offset") << QStringLiteral("LINE(1;2a)");
    QTest::newRow("space") << QStringLiteral("[a]+SPACE(五十)");
}

void TstListPrintReport::malformedTitleLine()
{
    QFETCH(QString, line);
    ReportDesign d;
    ReportBand &band = d.addBand(ReportBand::PageHeader, QStringLiteral("PageHeader1"), Mm());
    ListReportBuilder builder(d, ListReportBuilder::Fonts(), QString());
    try {
        builder.addTitleLine(band, line, 0, 20, QFont(), Qt::black);
        QFAIL("no error");
    } catch (const ListPrintError &e) {
        // The builder reports the bad argument with a ListPrintError whose message says it is not
        // a valid integer (不是有效的整数).
        QVERIFY2(e.message().contains(QStringLiteral("不是有效的整数")), qPrintable(e.message()));
    }

    // In a settings file the run stops with that message.
    writeSettings({QStringLiteral("1TSCount=0"), QStringLiteral("1TS_0=") + line});
    auto items = goods(1);
    QVERIFY_THROWS_EXCEPTION(ListPrintError, prepareListReport(Report, items.get(), nullptr));
}

// No settings file and no design: company title at 255, report name at 310,
// the window's columns framed from x = 5, no page totals, and the total the
// list shows under its quantities.
void TstListPrintReport::defaultReport()
{
    auto items = goods(3);
    // The quantity column asks for a sum, but with no settings file no total band may appear.
    auto fields = printFields(QStringLiteral("Sum"));
    ListPrintSource source = prepareListReport(Report, items.get(), fields.get());
    ReportDesign &d = source.design;
    QVERIFY(!source.stored);
    QCOMPARE(describe(*d.firstBand(ReportBand::PageHeader)),
             (QStringList{"T 255,0 65 auto 示例商店", "T 310,22 65 auto 商品清单"}));
    QCOMPARE(units(d.firstBand(ReportBand::PageHeader)->height), 42);
    // Columns start at x 5 and follow each other by width: 5, then 5 + 140 = 145, then 145 + 70 =
    // 215.
    QCOMPARE(describe(*d.firstBand(ReportBand::ColumnHeader)),
             (QStringList{"T 5,0 140 fixed 名称", "T 145,0 70 fixed 数量", "T 215,0 56 fixed 完成"}));
    const ReportBand &data = *d.firstBand(ReportBand::MasterData);
    QCOMPARE(data.dataSource, QStringLiteral("frxDBDetail"));
    QCOMPARE(texts(&data), (QStringList{"[frxDBDetail.\"Name\"]", "[frxDBDetail.\"Qty\"]", "[frxDBDetail.\"Done\"]"}));
    for (const ReportObject &o : data.objects)
        QCOMPARE(o.frame, int(ReportObject::AllSides));
    // The alignment text 右对齐 in the column list becomes right alignment on the data cell.
    QCOMPARE(data.objects[1].alignment & Qt::AlignHorizontal_Mask, Qt::Alignment(Qt::AlignRight));
    // Kind 3 becomes a Boolean display format.
    QCOMPARE(data.objects[2].format.kind, DisplayFormat::Boolean);
    // Names wrap in their rows, so the rows grow; the title does not wrap.
    QVERIFY(data.objects[0].wordWrap);
    QVERIFY(data.stretch);
    QVERIFY(!d.firstBand(ReportBand::ColumnHeader)->objects[0].wordWrap);
    QCOMPARE(units(data.height), 20);
    QVERIFY(!d.firstBand(ReportBand::ColumnFooter));
    QVERIFY(!d.firstBand(ReportBand::ReportSummary));
    // The default footer is 5 units high and holds nothing tested here. The default left margin is
    // 8 mm.
    QCOMPARE(units(d.firstBand(ReportBand::PageFooter)->height), 5);
    QCOMPARE(d.page.leftMargin.value, 8.0);
}

void TstListPrintReport::totals_data()
{
    QTest::addColumn<QStringList>("settings");
    QTest::addColumn<QString>("nameExpr");
    QTest::addColumn<QString>("qtyExpr");
    QTest::addColumn<QStringList>("pageTotals");
    QTest::addColumn<QStringList>("grandTotals");
    QTest::addColumn<QString>("qtyFormat");
    // The grand-total text expected under the quantity column when its expression is "Sum".
    const QString sum = QStringLiteral("[Sum(<frxDBDetail.\"Qty\">)]");
    QTest::newRow("grand totals only")
        << QStringList{"IsPrintExpr=1"} << QString() << QStringLiteral("Sum") << QStringList{}
        << QStringList{"", sum, ""} << QString();
    // The name column's static text [合计] labels the grand total row, while the page total row's
    // first cell reads 页计 in its place.
    QTest::newRow("page totals: the first static text says 页计")
        << QStringList{"IsPrintExpr=1", "isColumnFooter=1"} << QStringLiteral("[合计]") << QStringLiteral("Sum")
        << QStringList{"页计", sum, ""} << QStringList{"合计", sum, ""} << QString();
    // Grand totals are the print setup's choice (启用末页统计), off until it is ticked.
    QTest::newRow("no settings: no grand total")
        << QStringList() << QStringLiteral("[合计]") << QStringLiteral("Sum") << QStringList{} << QStringList{} << QString();
    QTest::newRow("grand totals switched off in the print setup")
        << QStringList{"IsPrintExpr=0"} << QStringLiteral("[合计]") << QStringLiteral("Sum") << QStringList{}
        << QStringList{} << QString();
    // "SUM/2" keeps the function's case and turns the part after the slash into two decimals
    // (%2.2f) on the total cell only.
    QTest::newRow("decimals from the format")
        << QStringList{"IsPrintExpr=1"} << QString() << QStringLiteral("SUM/2") << QStringList{}
        << QStringList{"", "[SUM(<frxDBDetail.\"Qty\">)]", ""} << QStringLiteral("%2.2f");
}

void TstListPrintReport::totals()
{
    QFETCH(QStringList, settings);
    QFETCH(QString, nameExpr);
    QFETCH(QString, qtyExpr);
    QFETCH(QStringList, pageTotals);
    QFETCH(QStringList, grandTotals);
    QFETCH(QString, qtyFormat);
    writeSettings(settings);
    auto items = goods(3);
    auto fields = printFields(qtyExpr, nameExpr);
    // A temporary ListPrintSource is fine here because only its design is copied out.
    const ReportDesign d = prepareListReport(Report, items.get(), fields.get()).design;
    QCOMPARE(texts(d.firstBand(ReportBand::ColumnFooter)), pageTotals);
    QCOMPARE(texts(d.firstBand(ReportBand::ReportSummary)), grandTotals);
    if (const ReportBand *summary = d.firstBand(ReportBand::ReportSummary))
        for (const ReportObject &o : summary->objects)
            QCOMPARE(o.frame, int(ReportObject::AllSides));
    // The values print as the list shows them; the format is the totals'.
    QCOMPARE(d.firstBand(ReportBand::MasterData)->objects[1].format.format, QString());
    if (!qtyFormat.isEmpty())
        QCOMPARE(d.firstBand(ReportBand::ReportSummary)->objects[1].format.format, qtyFormat);
}

void TstListPrintReport::columnSource_data()
{
    QTest::addColumn<QStringList>("settings");
    QTest::addColumn<QString>("listFor");
    QTest::addColumn<QStringList>("titles");
    // The stored list names two columns, but the second one is not printed, so it yields the
    // single title 品名 at width 100.
    const QStringList stored{"ColCount=2", "1_DispName=品名", "1_FieldName=Name", "1_IsPrint=True", "1_Width=100",
                             "2_DispName=隐藏", "2_FieldName=Qty", "2_IsPrint=False"};
    QTest::newRow("window's columns") << QStringList{} << Report << QStringList{"名称", "数量", "完成"};
    // With stored columns and no isPrintByField key, the stored columns are used.
    QTest::newRow("stored columns win over the default switch") << stored << Report << QStringList{"品名"};
    QTest::newRow("switch on: window's columns") << (stored + QStringList{"isPrintByField=1"}) << Report
                                                 << QStringList{"名称", "数量", "完成"};
    QTest::newRow("switch off") << (stored + QStringList{"isPrintByField=0"}) << Report << QStringList{"品名"};
    // When the column list belongs to another report, the data set's visible fields are used; the
    // hidden Secret field is left out.
    QTest::newRow("list of another window: the data set's fields")
        << QStringList{} << QStringLiteral("别的清单") << QStringList{"名称", "数量", "完成"};
}

void TstListPrintReport::columnSource()
{
    QFETCH(QStringList, settings);
    QFETCH(QString, listFor);
    QFETCH(QStringList, titles);
    writeSettings(settings);
    auto items = goods(1);
    auto fields = printFields(QString());
    // The first column's width is changed to 99 so its source is visible. 99 means the window's
    // list, 140 means the data set (20 characters × 7), and 100 means the stored settings.
    fields->first();
    fields->edit();
    fields->fieldByName(QStringLiteral("Width")).setValue(99);   // tells the list's columns apart
    fields->post();
    PrintFieldsReportName = listFor;
    const ReportDesign d = prepareListReport(Report, items.get(), fields.get()).design;
    QCOMPARE(texts(d.firstBand(ReportBand::ColumnHeader)), titles);
    const bool fromList = listFor == Report && titles.size() == 3;
    QCOMPARE(units(d.firstBand(ReportBand::ColumnHeader)->objects[0].width), fromList ? 99 : titles.size() == 3 ? 140 : 100);
}

// Garbage numbers read as the defaults; a print switch that is no Boolean stops the run.
void TstListPrintReport::badSettings()
{
    // IsUseDefaultPaper=0 makes the custom size apply. The unreadable width falls back to 210 mm,
    // while PageLength 1480 reads as 148 mm, so lengths are stored in tenths of a millimetre.
    writeSettings({"IsUseDefaultPaper=0", "PageWidth=abc", "PageLength=1480", "LeftMargin=?", "ColCount=x"});
    auto items = goods(1);
    // With no column list and no usable ColCount, the columns come from the data set's visible
    // fields.
    const ReportDesign d = prepareListReport(Report, items.get(), nullptr).design;
    QCOMPARE(d.page.paperWidth.value, 210.0);
    QCOMPARE(d.page.paperHeight.value, 148.0);
    QCOMPARE(d.page.leftMargin.value, 8.0);
    QCOMPARE(texts(d.firstBand(ReportBand::ColumnHeader)), (QStringList{"名称", "数量", "完成"}));

    // IsPrint must be True or False; any other text, such as Yes, makes the run throw with that
    // value in the message.
    writeSettings({"ColCount=1", "1_IsPrint=Yes", "1_FieldName=Name"});
    try {
        prepareListReport(Report, items.get(), nullptr);
        QFAIL("no error");
    } catch (const ListPrintError &e) {
        QVERIFY(e.message().contains(QStringLiteral("Yes")));
    }
}

// What the setup dialog writes reads back the same, with the dialog's defaults
// where the file is silent.
void TstListPrintReport::settingsRoundTrip()
{
    // Reading an empty file gives the dialog's defaults: length 2900 in tenths of a millimetre,
    // print-by-field off, and a company title at x 255.
    const IniFile empty = IniFile::fromBytes({});
    const PrintSettings defaults = PrintSettings::read(empty, Report, PrintSettings::ForDialog);
    QCOMPARE(defaults.pageLength, 2900);
    QCOMPARE(defaults.printByField, 0);
    QCOMPARE(defaults.title.lines, QStringList{"Space(255)+Company"});
    // For printing, the company name is written into the title as literal text, so a later company
    // change shows up in the printout.
    QCOMPARE(PrintSettings::read(empty, Report, PrintSettings::ForPrint, QStringLiteral("店")).title.lines,
             QStringList{"Space(255)+[店]"});

    PrintSettings s = defaults;
    s.orientation = 1;
    s.columnFooter = true;
    s.header.lines = {QStringLiteral("[制表人]+SPACE(50)+PAGE"), QStringLiteral("LINE(2)")};
    s.header.fontColor = colorName(QColor(Qt::red));
    // Aggregate order: title, width, print switch, alignment, wrap, expression, field name, kind.
    // The second column is switched off to check that False survives the round trip.
    s.columns = {{QStringLiteral("名称"), 140, true, QStringLiteral("左对齐"), QStringLiteral("记录换行"), QStringLiteral("[合计]"), QStringLiteral("Name"), 0},
                 {QStringLiteral("数量"), 70, false, QStringLiteral("右对齐"), QStringLiteral("不换行"), QStringLiteral("SUM/2"), QStringLiteral("Qty"), 1}};
    const QString path = AppPath + QStringLiteral("x.dat");
    IniFile out(path);
    s.write(out, Report);
    QVERIFY(out.save());
    const IniFile in(path);
    // Switches are written as "0" and "False", the forms the reader accepts back.
    QCOMPARE(in.readString(Report, QStringLiteral("isPrintByField")), QStringLiteral("0"));
    QCOMPARE(in.readString(Report, QStringLiteral("2_IsPrint")), QStringLiteral("False"));
    const PrintSettings back = PrintSettings::read(in, Report, PrintSettings::ForDialog);
    QCOMPARE(back.orientation, 1);
    QVERIFY(back.columnFooter);
    QCOMPARE(back.header.lines, s.header.lines);
    // Colours are stored as names and must decode to the same colour.
    QCOMPARE(colorFromName(back.header.fontColor), QColor(Qt::red));
    QCOMPARE(back.columns.size(), 2);
    QCOMPARE(back.columns[1].expr, QStringLiteral("SUM/2"));
    QVERIFY(!back.columns[1].isPrint);
    QCOMPARE(back.columns[0].wrap, QStringLiteral("记录换行"));
}

// Counts beyond what a page can hold mark the file as damaged: it reads as the
// defaults, at once, instead of counting to the number it names.
void TstListPrintReport::damagedCounts_data()
{
    QTest::addColumn<QByteArray>("file");
    // Otherwise this is the number of columns the file should yield.
    QTest::addColumn<int>("columns");    // -1: damaged, the defaults apply
    // The file's content is opaque here. Appending PageLength after it shows whether anything was
    // read: a damaged file must still report the default page length.
    QFile hostile(qEnvironmentVariable("QN_SOURCE_DIR") + QStringLiteral("/tests/data/hostile/printsettings/ps-colcount.dat"));
    QVERIFY(hostile.open(QIODevice::ReadOnly));
    QTest::newRow("ps-colcount.dat") << hostile.readAll() + "PageLength=1480\r\n" << -1;
    // The section is GBK-encoded, matching how settings files are read here.
    const QByteArray section = Gbk::fromUnicode(QStringLiteral("[订单列表]\r\nPageLength=1480\r\n"));
    // A header count at INT_MAX marks the file as damaged, so none of it applies, not even the
    // page length.
    QTest::newRow("header lines to the integer limit") << section + "1TSCount=2147483647\r\n" << -1;
    QTest::newRow("a thousand footer lines") << section + "2TSCount=1000\r\n" << -1;
    // A thousand columns is still accepted and yields a thousand columns; the limit applies to
    // header and footer line counts.
    QTest::newRow("a thousand columns") << section + "ColCount=1000\r\n1_FieldName=Name\r\n" << 1000;
    // Negative counts read as zero, but the file is not damaged, so PageLength 1480 still applies.
    QTest::newRow("negative counts") << section + "ColCount=-5\r\n1TSCount=-2147483648\r\n" << 0;
}

void TstListPrintReport::damagedCounts()
{
    QFETCH(QByteArray, file);
    QFETCH(int, columns);
    const QString report = QStringLiteral("订单列表");
    QString why;
    // The reads run inside Bounded::passes, which reports into why; a damaged count must be
    // rejected without iterating up to the number it names.
    QVERIFY2(Bounded::passes(
                 [&] {
                     // Both readers must treat damage the same way, each against its own defaults.
                     for (const PrintSettings::Reader reader : {PrintSettings::ForPrint, PrintSettings::ForDialog}) {
                         const PrintSettings s = PrintSettings::read(IniFile::fromBytes(file), report, reader);
                         const PrintSettings defaults = PrintSettings::read(IniFile::fromBytes({}), report, reader);
                         QCOMPARE(s.columns.size(), qMax(columns, 0));
                         QCOMPARE(s.pageLength, columns < 0 ? defaults.pageLength : 1480);
                         if (columns < 0) {
                             QCOMPARE(s.header.lines, defaults.header.lines);
                             QCOMPARE(s.footer.lines, defaults.footer.lines);
                         }
                     }
                 },
                 &why),
             qPrintable(why));
}

// A stored design gets the company name, and the window's columns only in a
// band named "MasterDataYM"; the temporary settings of the setup preview
// bypass stored designs.
void TstListPrintReport::storedDesign()
{
    // The builder returns a design whose MasterData band is named MasterDataYM only when asked, so
    // both stored-design layouts can be tested.
    const auto design = [](bool withColumnsBand) {
        ReportDesign d;
        d.addBand(ReportBand::PageHeader, QStringLiteral("PageHeader1"), Mm(10))
            .addText(QStringLiteral("COMPANY"), Mm(0), Mm(0), Mm(50), Mm(10), QStringLiteral("公司"));
        d.addBand(ReportBand::ColumnHeader, QStringLiteral("ColumnHeader1"), Mm(6));
        d.addBand(ReportBand::MasterData, withColumnsBand ? QStringLiteral("MasterDataYM") : QStringLiteral("MasterData1"), Mm(6));
        return d;
    };
    bool withBand = true;
    // The loader answers only for this report's name and for the settings base path without an
    // extension. Any other request returns false and leaves the design unset.
    setStoredDesignLoader([&](const QString &name, const QString &base, ReportDesign &d) {
        if (name != Report || base != AppPath + PrintDir + Report)
            return false;
        d = design(withBand);
        return true;
    });
    auto items = goods(1);
    auto fields = printFields(QString());
    ListPrintSource s = prepareListReport(Report, items.get(), fields.get());
    QVERIFY(s.stored);
    // The stored object named COMPANY gets the company name in place of its design-time text.
    QCOMPARE(s.design.object(QStringLiteral("COMPANY"))->text, QStringLiteral("示例商店"));
    // In a stored design the window's columns start at x 0, not at the 5 the default layout uses.
    QCOMPARE(describe(*s.design.band(QStringLiteral("ColumnHeader1"))),
             (QStringList{"T 0,0 140 fixed 名称", "T 140,0 70 fixed 数量", "T 210,0 56 fixed 完成"}));

    withBand = false;
    s = prepareListReport(Report, items.get(), fields.get());
    // Without a MasterDataYM band, the stored column header is left empty.
    QVERIFY(s.design.band(QStringLiteral("ColumnHeader1"))->objects.empty());

    PrintUseTempSettings = true;
    // Setup-preview settings skip the loader entirely, so a built design is used.
    QVERIFY(!prepareListReport(Report, items.get(), fields.get()).stored);
}

// A list of 120 rows with page and grand totals, printed to PDF and read back.
void TstListPrintReport::listToPdf()
{
    // This turns on page and grand totals and sets one footer line: a page-number group at x 300.
    // Footer count 0 with entry _0 means one line.
    writeSettings({"IsPrintExpr=1", "isColumnFooter=1", "TopMargin=10", "BottomMargin=10", "2TSCount=0",
                   "2TS_0=SPACE(300)+{[第]+PAGE+[页]}"});
    auto items = goods(120);
    items->setRecNo(5);
    auto fields = printFields(QStringLiteral("SUM/2"), QStringLiteral("[合计]"));
    const ListPrintSource source = prepareListReport(Report, items.get(), fields.get());
    ReportEngine engine(source.design);
    engine.addDataSet(QStringLiteral("frxDBDetail"), items.get());
    // The design reads its rows from the "frxDBDetail" data set registered just above.
    const PreparedReport r = engine.prepare();
    QVERIFY2(r.errors.isEmpty(), qPrintable(r.errors.join(QLatin1Char('\n'))));
    QCOMPARE(items->recNo(), 5);
    const QString path = AppPath + QStringLiteral("list.pdf");
    const PrintResult result = ReportRenderer::writePdf(r, path);
    QVERIFY(result.written());
    const int pages = result.pageCount;
    QVERIFY(pages >= 2);

    // pdftotext splits pages with form feeds, so each element is one page, possibly followed by a
    // trailing piece.
    const QStringList text = TestSupport::runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")})
                                 .split(QLatin1Char('\f'));
    QVERIFY2(text.size() >= pages, qPrintable(text.join(QString())));
    double grand = 0;
    for (int p = 0; p < pages; ++p) {
        const QString &page = text[p];
        QVERIFY2(page.contains(QStringLiteral("示例商店")), qPrintable(page));
        QVERIFY(page.contains(QStringLiteral("名称")));
        QVERIFY(page.contains(QStringLiteral("第%1/%2页").arg(p + 1).arg(pages)));
        double pageSum = 0;
        // Each page lists the record numbers it printed. Row n holds quantity n, so the numbers
        // themselves add up to the page total.
        for (int row : r.pages[p].rows)
            pageSum += row;
        grand += pageSum;
        // The page total must read 页计 followed by the sum to two decimals, as set by SUM/2.
        QVERIFY2(page.contains(QRegularExpression(QStringLiteral("页计\\s+%1").arg(pageSum, 0, 'f', 2))), qPrintable(page));
        QVERIFY(page.contains(QStringLiteral("商品%1").arg(r.pages[p].rows.first())));
    }
    // 1 + 2 + … + 120 = 120 × 121 / 2 = 7260.
    QCOMPARE(grand, 7260.0);
    QVERIFY(text[pages - 1].contains(QRegularExpression(QStringLiteral("合计\\s+7260\\.00"))));
    QVERIFY(text[0].contains(QStringLiteral("√")));   // the Boolean column's true text

    // Every font the list uses travels with the file.
    const QString fonts = TestSupport::runTool(QStringLiteral("pdffonts"), {path});
    // pdffonts prints a header and a rule before its first font, so more than two lines means at
    // least one font was listed.
    QVERIFY2(fonts.count(QLatin1Char('\n')) > 2, qPrintable(fonts));
    // This matches a font row whose embedded column reads "no", followed by the sub and uni flags
    // and the object and generation numbers.
    const QRegularExpression notEmbedded(QStringLiteral("\\sno\\s+(yes|no)\\s+(yes|no)\\s+\\d+\\s+\\d+\\s*$"),
                                         QRegularExpression::MultilineOption);
    QVERIFY2(!fonts.contains(notEmbedded), qPrintable(fonts));
}

void TstListPrintReport::columnsFitThePage_data()
{
    QTest::addColumn<QStringList>("settings");
    // Each width is multiplied by 7 to give units: 40+30+30+20+30 = 150 characters, or 1050 units,
    // which is wider than 729 and so must be narrowed.
    QTest::addColumn<QList<int>>("displayWidths");   // characters; a negative one is a date-time column
    QTest::addColumn<bool>("narrowed");
    // A4 portrait less 8 mm each side leaves 734 units, 729 from x = 5.
    QTest::newRow("five wide columns, portrait") << QStringList() << QList<int>{40, 30, 30, 20, 30} << true;
    // 10+20+10+30+60 = 130 characters, or 910 units, which exceeds 729 in portrait, while
    // landscape leaves room for all of them.
    QTest::newRow("operation log, portrait") << QStringList() << QList<int>{10, 20, -10, 30, 60} << true;
    QTest::newRow("the same in landscape") << QStringList{QStringLiteral("Orientation=1")} << QList<int>{10, 20, -10, 30, 60}
                                           << false;
    // 10+12+8 = 30 characters, or 210 units, which fits, so each width stays at characters × 7.
    QTest::newRow("narrow columns keep their widths") << QStringList() << QList<int>{10, 12, 8} << false;
    QTest::newRow("a date at its default width") << QStringList() << QList<int>{10, -10} << false;
}

// Never a column off the page or cut: a date column as wide as its text, and
// columns together wider than the page narrowed in proportion.
void TstListPrintReport::columnsFitThePage()
{
    QFETCH(QStringList, settings);
    QFETCH(QList<int>, displayWidths);
    QFETCH(bool, narrowed);
    writeSettings(settings);
    MemTable rows;
    for (int i = 0; i < displayWidths.size(); ++i) {
        const bool date = displayWidths.at(i) < 0;
        // Field size 100 lets a string's display width, not its storage size, decide the column
        // width.
        Field &f = rows.addField(QStringLiteral("F%1").arg(i), date ? Field::DateTime : Field::String, 100);
        f.displayWidth = std::abs(displayWidths.at(i));
        f.displayLabel = QStringLiteral("列%1").arg(i);
    }
    rows.createDataSet();
    ListPrintSource source = prepareListReport(Report, &rows, nullptr);
    const ReportPage &page = source.design.page;
    // Tolerance of 0.01 mm so a column ending exactly at the margin is not failed by rounding.
    const double right = (page.width() - page.leftMargin - page.rightMargin).value + 0.01;
    const ReportBand &data = *source.design.firstBand(ReportBand::MasterData);
    QCOMPARE(int(data.objects.size()), displayWidths.size());
    double total = 0;
    for (int i = 0; i < displayWidths.size(); ++i) {
        const ReportObject &o = data.objects[i];
        QVERIFY2((o.left + o.width).value <= right, qPrintable(QStringLiteral("column %1 ends at %2 of %3").arg(i).arg((o.left + o.width).value).arg(right)));
        total += units(o.width);
        if (!narrowed) {
            // Unnarrowed text columns keep display width × 7 units. A date column is instead
            // widened to hold a full date and time.
            const int asSet = std::abs(displayWidths.at(i)) * 7;
            if (displayWidths.at(i) < 0)
                QVERIFY(o.width >= oneLineTextWidth(o.font, QStringLiteral("2000-12-28 20:58:58")));
            else
                QCOMPARE(units(o.width), asSet);
        }
    }
    if (narrowed)
        QVERIFY(total >= 700);   // the page is used, not just shrunk
}

void TstListPrintReport::valuesPrintWhole_data()
{
    // Columns as a list window shows them, "title|type|display width|value":
    // type s text, i integer, f number, d date, t date and time, then the
    // grid's display format, and "Σ" for a sum in the grid's footer.
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QStringList>("printed");   // texts the page must show as they are
    QTest::addColumn<bool>("room");             // every value fits whole on one line
    // room is true only where the columns' widths fit the page, so every value must also fit whole
    // on one line.
    QTest::newRow("cheque register: the page has room")
        << QStringList{"种类|s|6|转账", "支票编号|s|14|ZP0099", "日期|dyyyy-MM-dd|10|2026-02-28", "收款人|s|30|杭州纸箱厂",
                       "金额|f0.00|12|100000005.07", "用途|s|20|", "付款行名称|s|30|中国工商银行北京分行",
                       "出票人账号|s|30|6222000011112222"}
        << 2 << QStringList{"100000005.07"} << true;
    QTest::newRow("supplier list: more than the page holds")
        << QStringList{"供应商编号|s|4|GYS0001", "供应商名称|s|20|杭州某某纸制品有限公司第一分公司", "法人代表|s|3|张三丰",
                       "联系人|s|3|李四", "联系电话|s|6|0571-88889999", "手机|s|6|13900001111",
                       "地址|s|30|浙江省杭州市西湖区文三路某某大厦十八楼一八零八室", "邮编|s|3|310000",
                       "网址|s|10|http://www.example-supplier.com.cn/shop/index.html",
                       "备注|s|20|每月结算一次，货到付款，送货上门，节假日不送货"}
        << 2 << QStringList{"13900001111"} << false;
    QTest::newRow("an amount among long texts")
        << QStringList{"说明|s|40|" + QString(60, QChar(0x8BF4)), "金额|f|3|123456789.12", "备注|s|40|" + QString(60, QChar(0x5907))}
        << 2 << QStringList{"123456789.12"} << false;
    // 供应商资料 as the window shows it, every field of one supplier filled.
    QTest::newRow("supplier list, every field filled, A4 portrait")
        << QStringList{"供应商编号|i0000|10|1", "供应商名称|s|24|杭州西湖某某纸制品包装材料有限公司",
                       "地址|s|30|浙江省杭州市西湖区文三路478号华星时代广场A座1808室", "法人代表|s|10|欧阳某某",
                       "联系人|s|10|司马某某", "手机|s|12|13957112345", "电话1|s|12|0571-88889999",
                       "电话2|s|12|0571-88886666", "传真|s|12|0571-88887777", "网址|s|20|http://www.hzpaper-example.com",
                       "EMail|s|20|sales@hzpaper-example.com", "开户银行|s|20|中国工商银行杭州文三路支行",
                       "银行帐号|s|20|6222021202041234567", "税号|s|12|91654004MA78XXX", "备注说明|s|30|"}
        << 2 << QStringList{"0001", "13957112345", "6222021202041234567", "91654004MA78XXX"} << false;
    // 支票管理's list: a 28-digit drawer's account beside an empty note.
    QTest::newRow("cheque list, 28-digit account, empty note")
        << QStringList{"种类|s|6|转账", "支票编号|s|14|00099", "日期|dyyyy-MM-dd|10|2026-02-28",
                       "收款人|s|30|北京某某贸易有限公司", "金额|f0.00Σ|12|1234.5", "用途|s|20|货款", "附加信息|s|30|",
                       "付款行名称|s|30|中国工商银行北京分行", "出票人账号|s|30|6222000011112222333344445555"}
        << 2 << QStringList{"6222000011112222333344445555", "1234.50", "2469.00"} << false;
    // 发货直通车: trades with 19-digit order numbers, long addresses and
    // purchase times.
    QTest::newRow("shipping workbench, 19-digit order numbers")
        << QStringList{"快递公司|s|10|圆通速递", "快递单号|s|14|YT7508123456789", "买家ID|s|10|tb_8823190_2026",
                       "打印批次|s|13|260212010107", "地址ID|i|7|123456", "姓名|s|8|欧阳娜娜",
                       "地址|s|30|浙江省 杭州市 西湖区 文三路90号东部软件园科技大厦18楼1808室",
                       "订单状态|s|22|等待发货", "提示信息|s|14|", "卖家ID|s|12|某某旗舰店", "订单号|s|16|3100000000123456789",
                       "购买日期|t|17|2026-12-02 01:01:07", "宝贝标题|s|20|2026新款春装女装连衣裙修身显瘦中长款",
                       "数量|f|7|1", "单价|f|6|99.5"}
        << 40 << QStringList{"3100000000123456789", "YT7508123456789", "tb_8823190_2026"} << false;
    // 199 commissions of 9.95 add up to what the grid's footer shows.
    QTest::newRow("a sum as the grid adds it")
        << QStringList{"产品名称|s|20|连衣裙", "佣金|fΣ|10|9.95"} << 199 << QStringList{"1980.05"} << true;
    // What the list shows in its money column and its footer.
    QTest::newRow("money column and its footer total")
        << QStringList{"收款人|s|30|杭州纸箱厂", "日期|dyyyy-MM-dd|10|2026-02-28", "金额|f0.00Σ|12|1234.5"}
        << 2 << QStringList{"1234.50", "2469.00"} << true;
}

// Every value of a printed list is readable on the page as rendered: none cut
// or past the page, none smaller than 6 pt, a date and time broken only at its
// blank, an empty column no wider than its title; numbers and totals as the
// list shows them. Where the page has room every value is whole on one line.
void TstListPrintReport::valuesPrintWhole()
{
    QFETCH(QStringList, columns);
    QFETCH(int, rows);
    QFETCH(QStringList, printed);
    QFETCH(bool, room);
    MemTable data;
    const auto list = printColumnList();   // as the window's grid fills it
    MemTable &fields = *list;
    QVariantList values;
    QStringList titles, empty;
    bool anySum = false;
    for (int i = 0; i < columns.size(); ++i) {
        const QStringList parts = columns.at(i).split(QLatin1Char('|'));
        QString type = parts.at(1);
        // U+03A3 (Σ) at the end of the type marks a summed column; it is removed before the type
        // is read.
        const bool sum = type.endsWith(QChar(0x03A3));
        anySum = anySum || sum;
        if (sum)
            type.chop(1);
        // The first letter picks the field type and the rest is the display format. For example,
        // "i0000" is an integer shown as 0000, so the value 1 must print as 0001.
        const QChar kind = type.at(0);
        const Field::Type fieldType = kind == QLatin1Char('f') ? Field::Float
            : kind == QLatin1Char('i')                         ? Field::Integer
            : kind == QLatin1Char('d') || kind == QLatin1Char('t') ? Field::DateTime
                                                               : Field::String;
        Field &f = data.addField(QStringLiteral("F%1").arg(i), fieldType, fieldType == Field::String ? 255 : 0);
        f.displayLabel = parts.at(0);
        f.displayWidth = parts.at(2).toInt();
        f.displayFormat = type.mid(1);
        const QString value = parts.at(3);
        // An empty value is stored as null, so the column prints blank, and the column is listed
        // in empty.
        values << (value.isEmpty() ? QVariant()
                   : fieldType == Field::String ? QVariant(value)
                   : fieldType == Field::DateTime ? QVariant(FieldValue::parseDateTime(value))
                                                  : QVariant(value.toDouble()));
        titles << parts.at(0);
        if (value.isEmpty())
            empty << parts.at(0);
        // The column list gets the kind, alignment and width the window's grid derives for this
        // field, with wrapping off and "Sum" on summed columns.
        const FieldPrintRule rule = fieldPrintRule(f);
        fields.appendRecord({f.fieldName(), parts.at(0), fieldPrintWidth(f), rule.kind, rule.align,
                             QStringLiteral("不换行"), sum ? QStringLiteral("Sum") : QString()});
    }
    // Grand totals need IsPrintExpr=1. The first column's static [合计] labels the total row, as in
    // the grid's footer.
    if (anySum) {   // the grid's footer says 合计 under its first column; the setup prints totals
        writeSettings({"IsPrintExpr=1"});
        fields.first();
        fields.edit();
        fields.fieldByName(QStringLiteral("Expr")).setValue(QStringLiteral("[合计]"));
        fields.post();
    }
    data.createDataSet();
    // Every row is a copy of the same values, so sums are the value times the row count.
    for (int i = 0; i < rows; ++i)
        data.appendRecord(values);
    data.first();
    PrintFieldsReportName = Report;

    const ListPrintSource source = prepareListReport(Report, &data, &fields);
    ReportEngine engine(source.design);
    engine.addDataSet(QStringLiteral("frxDBDetail"), &data);
    const PreparedReport r = engine.prepare();
    QVERIFY2(r.errors.isEmpty(), qPrintable(r.errors.join(QLatin1Char('\n'))));
    const int last = int(r.pages.size()) - 1;
    // The set collapses to one page when the report has only one.
    for (int page : QSet<int>{0, last}) {   // the last page holds the totals
        const QStringList unreadable = PageImage::unreadable(r, page);
        QVERIFY2(unreadable.isEmpty(), qPrintable(unreadable.join(QLatin1Char('\n'))));
    }

    const ReportPage &paper = r.page;
    // The paper's printable right edge, plus 0.01 mm for rounding.
    const Mm right = paper.width() - paper.rightMargin + Mm(0.01);
    const QImage image = PageImage::render(r, 0);
    static const QRegularExpression dateTime(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}$"));
    for (const PreparedItem &item : r.pages.at(0).items) {
        // Only framed items are checked, since the title, data and total cells are framed and page
        // header texts are not.
        if (!item.object->frame)
            continue;
        QVERIFY2(item.left + item.width <= right, qPrintable(item.text));
        const QRect cell = PageImage::cell(item);
        if (dateTime.match(item.text).hasMatch()) {
            const QList<int> runs = PageImage::glyphRunsPerLine(image, cell);
            // A date and time such as "2026-12-02 01:01:07" has 18 glyphs besides its blank. It
            // must either print on one line or split only at the blank, into 10 and 8.
            QVERIFY2(runs == QList<int>{18} || runs == (QList<int>{10, 8}), qPrintable(item.text));
        }
        // A number or code breaks across lines only once it is down to 6 pt.
        const bool code = !item.text.isEmpty()
            && std::all_of(item.text.begin(), item.text.end(), [](QChar c) { return !c.isSpace() && c.unicode() < 0x2E80; });
        if (code && PageImage::inkLines(image, cell).size() > 1)
            QVERIFY2(PageImage::printedPoints(image, item) < 6.5, qPrintable(item.text));
        if (room)
            QVERIFY2(item.width >= oneLineTextWidth(item.object->font, item.text), qPrintable(item.text));
    }
    // Where the page has no room to spare, an empty column takes no more than its title.
    const ReportBand &titleBand = *source.design.firstBand(ReportBand::ColumnHeader);
    const ReportBand &dataBand = *source.design.firstBand(ReportBand::MasterData);
    // Applies only to tables without room, where empty columns must give their space to others.
    for (const QString &title : room ? QStringList() : empty) {
        const int at = int(titles.indexOf(title));
        const ReportObject &t = titleBand.objects.at(at);
        // (widths are whole report units)
        QVERIFY2(dataBand.objects.at(at).width <= oneLineTextWidth(t.font, title) + Units::fromReportUnits(1), qPrintable(title));
    }
    for (const QString &text : std::as_const(printed))
        QVERIFY2(PageImage::find(r, 0, text) || PageImage::find(r, last, text), qPrintable(text));
}

void TstListPrintReport::formulasSayWhatTheTotalsHold_data()
{
    // 统计公式 of 日期, 金额 and 类型 as a settings file stores them, and the
    // total row printed under them.
    QTest::addColumn<QStringList>("formulas");
    QTest::addColumn<QStringList>("totals");
    QTest::addColumn<QString>("firstType");   // the first expense's type
    QTest::newRow("formulas that do not fit their columns, stored before they were refused")
        << QStringList{"SUM/2", "SUM/99", "[合计"} << QStringList{"", "1.57", "合计"} << "房租";
    QTest::newRow("the latest date, one decimal, a count")
        << QStringList{"MAX/yyyy-m-d", "SUM/1", "COUNT"} << QStringList{"2026-3-2", "1.6", "2"} << "房租";
    QTest::newRow("the earliest date, the smallest amount, a text with its own slash")
        << QStringList{"MIN", "MIN", "[件/箱]"} << QStringList{"2026-03-01", "0.07", "件/箱"} << "房租";
    QTest::newRow("a sum of texts, decimals on a date")
        << QStringList{"/2", "AVG/2", "SUM"} << QStringList{"", "0.79", ""} << "房租";
    QTest::newRow("a number's format on a date, a mistyped function, stored before they were refused")
        << QStringList{"MAX/%d", "SUN/2", "COUNT"} << QStringList{"2026-03-02", "", "2"} << "房租";
    QTest::newRow("a count of a column with an empty cell counts its rows")
        << QStringList{"COUNT", "COUNT", "count"} << QStringList{"2", "2", "2"} << "";
}

// 经营费用登记's columns as its list shows them (dates without their time,
// amounts with two decimals) under stored 统计公式: the values print as the
// list shows them whatever the formula, the total row holds what the formula
// says where it fits the column and nothing it cannot, all of it readable on
// the page as rendered.
void TstListPrintReport::formulasSayWhatTheTotalsHold()
{
    QFETCH(QStringList, formulas);
    QFETCH(QStringList, totals);
    QFETCH(QString, firstType);
    const auto list = feeList();
    MemTable &fees = *list;
    fees.first();
    fees.edit();
    // An empty firstType stores null, so the first row's type cell prints blank.
    fees.fieldByName(QStringLiteral("Type")).setValue(firstType.isEmpty() ? QVariant() : QVariant(firstType));
    fees.post();
    // The three columns come only from the stored settings, since no column list is passed. Kinds
    // 2, 1 and 0 are date, number and text, numbered as in printFields' records.
    QStringList settings{"IsPrintExpr=1", "ColCount=3"};
    const QStringList fields{"Create_Date", "Money", "Type"}, titles{"日期", "金额", "类型"};
    const QList<int> kinds{2, 1, 0};
    for (int i = 0; i < 3; ++i)
        settings << QStringLiteral("%1_FieldName=%2").arg(i + 1).arg(fields.at(i))
                 << QStringLiteral("%1_DispName=%2").arg(i + 1).arg(titles.at(i))
                 << QStringLiteral("%1_IsPrint=True").arg(i + 1) << QStringLiteral("%1_Width=100").arg(i + 1)
                 << QStringLiteral("%1_Kind=%2").arg(i + 1).arg(kinds.at(i))
                 << QStringLiteral("%1_Expr=%2").arg(i + 1).arg(formulas.at(i));
    writeSettings(settings);

    const ListPrintSource source = prepareListReport(Report, &fees, nullptr);
    ReportEngine engine(source.design);
    engine.addDataSet(QStringLiteral("frxDBDetail"), &fees);
    const PreparedReport r = engine.prepare();
    QVERIFY2(r.errors.isEmpty(), qPrintable(r.errors.join(QLatin1Char('\n'))));
    // Two rows and a total row must fit on one page.
    QCOMPARE(r.pages.size(), 1);
    // The framed cells, row by row from the top: titles, two rows, totals.
    QMap<double, QStringList> rows;
    for (const PreparedItem &item : r.pages.at(0).items)
        if (item.object->frame)
            rows[item.top.value] << item.text;
    // Exactly four rows: titles, the two records, and the total row.
    QCOMPARE(rows.size(), 4);
    const QList<QStringList> printed = rows.values();
    QCOMPARE(printed.at(0), titles);
    // Values print as the list shows them: the date without a time, and amounts with two decimals
    // whatever the formula.
    QCOMPARE(printed.at(1), (QStringList{"2026-03-01", "0.07", firstType}));
    QCOMPARE(printed.at(2), (QStringList{"2026-03-02", "1.50", "水电"}));
    QCOMPARE(printed.at(3), totals);
    const QStringList unreadable = PageImage::unreadable(r, 0);
    QVERIFY2(unreadable.isEmpty(), qPrintable(unreadable.join(QLatin1Char('\n'))));
}

QTEST_MAIN(TstListPrintReport)
#include "tst_listprint_report.moc"
