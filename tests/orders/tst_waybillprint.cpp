/*
 * Exercises PrintRun end to end: each test builds its own PrintFixture, checks isValid, adds order
 * lines and hands their ids to PrintRun.run with a template name and a printer. The output is read
 * back from several places: the PDF's words, the rows PrintRun built (printRows), the Order table
 * and the settings ini. The fixture keeps each prompt shown as a "caption|text" string in asked,
 * answers prompts in turn from answers, and keeps what was put on the clipboard. Subclasses of
 * PdfWaybillPrinter replace the design that load returns, or lay the report out themselves in
 * print before delegating, so the prepared page can be inspected. Switches go into SysParams and
 * DefaultSenderId before the PrintRun is constructed.
 */
#include "orders/printing/PrintRun.h"
#include "orders/printing/PrintTexts.h"
#include "orders/printing/WaybillTemplates.h"
#include "platform/db/Sql.h"
#include "platform/ini/IniFile.h"
#include "platform/report/ReportEngine.h"
#include "tests/orders/PrintFixture.h"
#include "tests/support/PageImage.h"
#include <QtTest>

// Waybill and packing-list runs on a program folder, printed to PDF and read back.
class TestWaybillPrint : public QObject {
    Q_OBJECT
private slots:
    void lineTexts_data();
    void lineTexts();
    void parcelsByMergeMode_data();
    void parcelsByMergeMode();
    void linesWithoutNumberOrBuyerAreParcels_data();
    void linesWithoutNumberOrBuyerAreParcels();
    void questionsLeaveOutDoubtfulLines();
    void buyerWithTwoAddressesIsNamed();
    void offsetsMoveThePrint();
    void senderFallsBackToTheLowestId();
    void packingListMarksItsLines();
    void templateWithoutPage1IsRefused();
    void courierOfTheTemplate_data();
    void courierOfTheTemplate();
    void lineWithoutItsPartsIsNamed();
    void packingListOrderNumberStaysInItsCell();
    void parcelGoodsInLineOrder_data();
    void parcelGoodsInLineOrder();
    void goodsBoxShowsEveryLineOrCountsTheRest_data();
    void goodsBoxShowsEveryLineOrCountsTheRest();
    void packingListKeepsTheEndOfLongTexts_data();
    void packingListKeepsTheEndOfLongTexts();
};

// Each row changes one or two fields of base to show one rule of PrintTexts::compose: the unit
// defaults to 件, the memos go in brackets, and the product column joins the title with the stock
// place.
void TestWaybillPrint::lineTexts_data()
{
    QTest::addColumn<QVariantMap>("line");
    QTest::addColumn<QString>("moneyText");
    QTest::addColumn<QString>("productTextAll");
    QTest::addColumn<QString>("product");

    // Every other row is copied from this line and then changed, so a field set here reaches every
    // row unless that row overwrites it.
    const QVariantMap base{{"OrderNO", "T1"}, {"ProductText", "衬衫"}, {"Color", "红"}, {"Qty", 2}, {"Price", 15},
                           {"Money", 30}, {"BuyMemo", "快发"}, {"Memo", "送礼"}, {"StockAddr", "A-3"}};
    QTest::newRow("bare amount") << base << "30" << "衬衫 红 15*2件=30[快发][送礼]" << "衬衫 库位:A-3";
    // The expected total 30 is Price*Qty (15*2), not Money 28, and the received 25 is that 30 less
    // the Rebate 5.
    QVariantMap rebate = base;
    rebate["Rebate"] = 5;
    rebate["Money"] = 28;
    rebate["ExpressFee"] = 3;
    QTest::newRow("rebate") << rebate << "总:30 减:5 收:25" << "衬衫 红 15*2件=30[快发][送礼]" << "衬衫 库位:A-3";
    // A ListNO plus a "-2" suffix marks a trade's later line, and the expected text drops its
    // memos; the unit 双 replaces 件, and 19.9*3 gives 59.7.
    QVariantMap second = base;
    second["OrderNO"] = "T1-2";
    second["ListNO"] = "T1";
    second["Unit"] = "双";
    second["Price"] = 19.9;
    second["Qty"] = 3;
    QTest::newRow("second line: no memos") << second << "59.7" << "衬衫 红 19.9*3双=59.7" << "衬衫 库位:A-3";
    // The same trade's "-1" line keeps the memos, as do an OrderNO equal to its ListNO and a
    // suffix that is not a number.
    QVariantMap first = second;
    first.insert("OrderNO", "T1-1");
    QTest::newRow("first line -1") << first << "59.7" << "衬衫 红 19.9*3双=59.7[快发][送礼]" << "衬衫 库位:A-3";
    QVariantMap manual = base;
    manual["OrderNO"] = "20260301-002";
    manual["ListNO"] = "20260301-002";
    QTest::newRow("manual number keeps memos") << manual << "30" << "衬衫 红 15*2件=30[快发][送礼]"
                                               << "衬衫 库位:A-3";
    QVariantMap odd = base;
    odd["OrderNO"] = "T1-x";
    odd["ListNO"] = "T1";
    QTest::newRow("odd suffix keeps memos") << odd << "30" << "衬衫 红 15*2件=30[快发][送礼]" << "衬衫 库位:A-3";
    // With a null Price, moneyText is expected as "0" even though Money is 30, and the product
    // text keeps only the quantity: "2件", with no price or amount.
    QVariantMap noPrice = base;
    noPrice.insert("Price", QVariant());
    QTest::newRow("no price") << noPrice << "0" << "衬衫 红 2件[快发][送礼]" << "衬衫 库位:A-3";
}

// Stores the row's line and reads it back from [Order], so compose sees the values as the database
// returns them rather than the map's.
void TestWaybillPrint::lineTexts()
{
    QFETCH(QVariantMap, line);
    PrintFixture f;
    QVERIFY(f.isValid());
    TSysParams p;
    // A local TSysParams with each switch the expected texts need; the global SysParams is not
    // involved here.
    p.isP_ProductText = p.isP_Color = p.isP_Price = p.isP_Qty = p.isP_Money = p.isP_Memo = p.isP_BuyMemo = true;
    p.isP_ProductText1 = p.isP_StockAddr1 = true;
    const qint64 id = f.addLine(line);
    Query q(&DM->ADOConnection1);
    q.setSql("SELECT * FROM [Order] WHERE OrderID=" + QString::number(id));
    q.open();
    const LineTexts t = PrintTexts::compose(OrderLineValues::fromRecord(q), p);
    QTEST(t.moneyText, "moneyText");
    QTEST(t.productTextAll, "productTextAll");
    QTEST(t.product, "product");
}

// Three lines, two of which share ListNO L1: mode 0 (by address) makes one parcel, mode 1 (by
// order) makes two and mode 2 (by line) makes three.
void TestWaybillPrint::parcelsByMergeMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("parcels");
    QTest::newRow("address") << 0 << 1;
    QTest::newRow("order") << 1 << 2;
    QTest::newRow("line") << 2 << 3;
}

void TestWaybillPrint::parcelsByMergeMode()
{
    QFETCH(int, mode);
    PrintFixture f;
    QVERIFY(f.isValid());
    // UniteKind must be set before PrintRun is constructed, and the run takes SysParams as its
    // parameters.
    SysParams.UniteKind = mode;
    SysParams.isP_ProductText = SysParams.isP_TotalQty = SysParams.isP_TotalMoney = true;
    DM->ADOConnection1.exec("INSERT INTO Company (EmployeeName, CompanyName) VALUES ('李寄', '小店')");
    const QString ids = PrintFixture::ids(
        {f.addLine({{"OrderNO", "L1-1"}, {"ListNO", "L1"}, {"ProductText", "衬衫"}, {"Qty", 1}, {"Money", 10}}),
         f.addLine({{"OrderNO", "L1-2"}, {"ListNO", "L1"}, {"ProductText", "裤子"}, {"Qty", 2}, {"Money", 20}}),
         f.addLine({{"OrderNO", "L2"}, {"ListNO", "L2"}, {"ProductText", "帽子"}, {"Qty", 3}, {"Money", 30}})});
    PrintRun run(*DM, SysParams, PrintRun::Waybill);
    PdfWaybillPrinter pdf(f.path() + "w.pdf");
    QCOMPARE(run.run(ids, ShippedTemplates::waybillName(), pdf), PrintRun::Printed);
    // QTEST compares the page count with the row's parcels; QFETCH on the next line is still
    // needed to use parcels as a local in later checks.
    QTEST(pdf.pagesWritten(), "parcels");
    QFETCH(int, parcels);
    QCOMPARE(run.printRows().recordCount(), parcels);
    const QList<PrintFixture::Word> words = PrintFixture::words(f.path() + "w.pdf");
    // The first page shows the receiver that addLine supplies when none is given, and the sender
    // comes from the Company row inserted above.
    QVERIFY(PrintFixture::text(words, 1).contains("张三"));
    QVERIFY(PrintFixture::text(words, 1).contains("李寄"));
    // In mode 0 the single row numbers the goods 1..3, each followed by \r; its quantities sum to
    // 1+2+3=6 and its amounts to 10+20+30=60.
    if (mode == 0) {
        DataSet &r = run.printRows();
        QCOMPARE(r.fieldByName("产品").asString(), QString("1:衬衫\r2:裤子\r3:帽子\r"));
        QCOMPARE(r.fieldByName("数量").asFloat(), 6.0);
        QCOMPARE(r.fieldByName("金额").asFloat(), 60.0);
        const QString page = PrintFixture::text(words, 1);
        QVERIFY2(page.contains("1:衬衫") && page.contains("2:裤子"), qPrintable(page));
    } else if (mode == 1) {
        // The address book keyed by order number, as the shop's book has always been.
        QCOMPARE(f.value("SELECT COUNT(*) FROM [Address] WHERE Addr IN ('L1','L2')").toInt(), 2);
    }
    // PrintRun stamps one RecNO per parcel, so the count of distinct RecNO values equals the
    // parcel count in every mode.
    QCOMPARE(f.value("SELECT COUNT(DISTINCT RecNO) FROM [Order]").toInt(), parcels);
}

void TestWaybillPrint::linesWithoutNumberOrBuyerAreParcels_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("address") << 0;
    QTest::newRow("order") << 1;
    QTest::newRow("line") << 2;
}

// Pasted addresses: no order number, no buyer. Each is a parcel of its own in
// every merge mode, and no one buyer is asked about.
void TestWaybillPrint::linesWithoutNumberOrBuyerAreParcels()
{
    QFETCH(int, mode);
    PrintFixture f;
    QVERIFY(f.isValid());
    SysParams.UniteKind = mode;
    // A null TaobaoName and an empty one are both treated as "no buyer".
    const QString ids = PrintFixture::ids({f.addLine({{"TaobaoName", QVariant()}, {"EmployeeName", "王五"}, {"Addr", "杭州 文三路1号"}}),
                                           f.addLine({{"TaobaoName", ""}, {"EmployeeName", "赵六"}, {"Addr", "广州 天河路4号"}}),
                                           f.addLine({{"TaobaoName", QVariant()}, {"EmployeeName", "孙七"}, {"Addr", "宁波 中山路7号"}})});
    PrintRun run(*DM, SysParams, PrintRun::Waybill);
    PdfWaybillPrinter pdf(f.path() + "w.pdf");
    QCOMPARE(run.run(ids, ShippedTemplates::waybillName(), pdf), PrintRun::Printed);
    QCOMPARE(f.asked, QStringList());
    QCOMPARE(pdf.pagesWritten(), 3);
    // RecNO > 0 counts only stamped lines: three different positive values, one per pasted
    // address.
    QCOMPARE(f.value("SELECT COUNT(DISTINCT RecNO) FROM [Order] WHERE RecNO > 0").toInt(), 3);
}

void TestWaybillPrint::questionsLeaveOutDoubtfulLines()
{
    PrintFixture f;
    QVERIFY(f.isValid());
    QList<qint64> ids;
    for (int i = 1; i <= 5; ++i)
        ids << f.addLine({{"OrderNO", QString("T%1").arg(i)}, {"EmployeeName", QString("R%1").arg(i)},
                          {"OrderStateNO", i <= 2 ? 3 : 2}, {"TaobaoName", QString("b%1").arg(i)}});
    // Line 3 was printed before and keeps its number when left out.
    DM->ADOConnection1.exec(QString("UPDATE [Order] SET isPrint=1, ExpressNO='OLD' WHERE OrderID=%1").arg(ids[2]));
    f.answers = {Prompt::No, Prompt::No};
    PrintRun run(*DM, SysParams, PrintRun::Waybill);
    PdfWaybillPrinter pdf(f.path() + "w.pdf");
    QCOMPARE(run.run(PrintFixture::ids(ids), ShippedTemplates::waybillName(), pdf), PrintRun::Printed);
    QCOMPARE(f.asked, (QStringList{"询问|有2条非“已付款、等待发货”状态的数据被勾取，是否将其一并打印？",
                                   "询问|所勾取的数据中有1条已经打印过，是否再次打印？"}));
    QCOMPARE(pdf.pagesWritten(), 2);
    QCOMPARE(f.column("SELECT COALESCE(PrintBatch,'-') || COALESCE(ExpressNO,'') FROM [Order] ORDER BY OrderID")
                 .mid(0, 3),
             (QStringList{"-", "-", "-OLD"}));
    QCOMPARE(f.value("SELECT COUNT(*) FROM [Order] WHERE PrintBatch IS NOT NULL").toInt(), 2);

    // Nothing left after a No: the run ends without printing.
    PrintFixture g;
    QVERIFY(g.isValid());
    // A second fixture whose lines are both outside the paid state; a No to the one state question
    // leaves nothing to print.
    const QString all = PrintFixture::ids({g.addLine({{"OrderStateNO", 3}}), g.addLine({{"OrderStateNO", 1}})});
    g.answers = {Prompt::No};
    PrintRun none(*DM, SysParams, PrintRun::Waybill);
    PdfWaybillPrinter nothing(g.path() + "none.pdf");
    QCOMPARE(none.run(all, ShippedTemplates::waybillName(), nothing), PrintRun::Ended);
    // An Ended run writes no PDF file at all.
    QVERIFY(!QFile::exists(g.path() + "none.pdf"));
    QCOMPARE(g.asked.size(), 1);

    // An empty id list is checked before any other question and returns NothingTicked with a hint
    // prompt; the prompt goes to g's asked because g is the live fixture.
    PrintRun empty(*DM, SysParams, PrintRun::Waybill);
    QCOMPARE(empty.run("", ShippedTemplates::waybillName(), nothing), PrintRun::NothingTicked);
    QCOMPARE(g.asked.last(), QString("提示|请先勾选要打印的数据，然后再进行打印！"));
}

// The two lines have one TaobaoName but different addresses, so the run asks before printing. A No
// ends the run with no PDF written, and the buyer's name is left on the clipboard.
void TestWaybillPrint::buyerWithTwoAddressesIsNamed()
{
    PrintFixture f;
    QVERIFY(f.isValid());
    const QString ids = PrintFixture::ids({f.addLine({{"OrderNO", "A1"}, {"TaobaoName", "王五"}, {"Addr", "上海 一路"}}),
                                           f.addLine({{"OrderNO", "A2"}, {"TaobaoName", "王五"}, {"Addr", "上海 二路"}})});
    f.answers = {Prompt::No};
    PrintRun run(*DM, SysParams, PrintRun::Waybill);
    PdfWaybillPrinter pdf(f.path() + "w.pdf");
    QCOMPARE(run.run(ids, ShippedTemplates::waybillName(), pdf), PrintRun::Ended);
    QCOMPARE(f.asked, QStringList{"询问|买家（王五）存在2个不同的收货地址，是否继续打印？"});
    QCOMPARE(f.clipboard, QString("王五"));
    QVERIFY(!QFile::exists(f.path() + "w.pdf"));
}

void TestWaybillPrint::offsetsMoveThePrint()
{
    PrintFixture f;
    QVERIFY(f.isValid());
    const QString name = ShippedTemplates::waybillName();
    const QString ids = PrintFixture::ids({f.addLine({{"EmployeeName", "收件甲"}})});
    // Each call builds a fresh run. The Yes answers the reprint question that the second print
    // raises, because the first print marked the line as printed.
    const auto print = [&](const QString &file) {
        PrintRun run(*DM, SysParams, PrintRun::Waybill);
        PdfWaybillPrinter pdf(f.path() + file);
        f.answers = {Prompt::Yes};   // printed before: print again
        QCOMPARE(run.run(ids, name, pdf), PrintRun::Printed);
    };
    print("plain.pdf");
    // The offsets are read from the ini section named after the template, so they must be written
    // before the run that should use them.
    IniFile(SettingFilePath()).writeInteger(name, "MoveSX", 3);
    IniFile(SettingFilePath()).writeInteger(name, "MoveZY", -2);
    print("moved.pdf");
    const auto plainWords = PrintFixture::words(f.path() + "plain.pdf");
    const auto movedWords = PrintFixture::words(f.path() + "moved.pdf");
    const PrintFixture::Word *plain = PrintFixture::find(plainWords, "收件甲");
    const PrintFixture::Word *moved = PrintFixture::find(movedWords, "收件甲");
    QVERIFY(plain && moved);
    // Word positions are in mm, and multiplying by 10 before rounding checks the shift to a tenth:
    // MoveSX 3 moves the text 3 mm down and MoveZY -2 moves it 2 mm left.
    QCOMPARE(qRound((moved->y - plain->y) * 10), 30);
    QCOMPARE(qRound((moved->x - plain->x) * 10), -20);
    // The design's own grid plus the 19-unit shift: the box starts 12 mm + 5.03 mm from the paper's top.
    QVERIFY2(plain->y > 16.5 && plain->y < 21, qPrintable(QString::number(plain->y)));
}

void TestWaybillPrint::senderFallsBackToTheLowestId()
{
    PrintFixture f;
    QVERIFY(f.isValid());
    // Company rows with ids 7 and 5 only, so DefaultSenderId 1 matches none and the run falls back
    // to id 5, the lowest.
    DM->ADOConnection1.exec("INSERT INTO Company (ID, EmployeeName) VALUES (7, '七号'), (5, '五号')");
    DefaultSenderId = 1;
    const QString ids = PrintFixture::ids({f.addLine({})});
    PrintRun run(*DM, SysParams, PrintRun::Waybill);
    PdfWaybillPrinter pdf(f.path() + "w.pdf");
    QCOMPARE(run.run(ids, ShippedTemplates::waybillName(), pdf), PrintRun::Printed);
    const QString page = PrintFixture::text(PrintFixture::words(f.path() + "w.pdf"));
    QVERIFY2(page.contains("五号") && !page.contains("七号"), qPrintable(page));
    // Once the chosen id exists it wins. The same line is printed again, so the reprint question
    // is answered Yes, and the same PDF path is overwritten.
    DefaultSenderId = 7;
    PrintRun chosen(*DM, SysParams, PrintRun::Waybill);
    f.answers = {Prompt::Yes};
    QCOMPARE(chosen.run(ids, ShippedTemplates::waybillName(), pdf), PrintRun::Printed);
    QVERIFY(PrintFixture::text(PrintFixture::words(f.path() + "w.pdf")).contains("七号"));
}

void TestWaybillPrint::packingListMarksItsLines()
{
    PrintFixture f;
    QVERIFY(f.isValid());
    SysParams.isP_ProductText1 = true;
    SysParams.MessageFH = "欢迎再来";
    DM->ADOConnection1.exec("INSERT INTO Company (EmployeeName, CompanyName) VALUES ('李寄', '小店')");
    // Only a and b are ticked; P3 belongs to the same default buyer and is left out of the ids.
    const qint64 a = f.addLine({{"OrderNO", "P1"}, {"ProductText", "毛衣"}});
    const qint64 b = f.addLine({{"OrderNO", "P2"}, {"ProductText", "围巾"}});
    f.addLine({{"OrderNO", "P3"}, {"IsGet", 0}});
    // The buyer has a paid line that is not ticked: asked, and printed on Yes.
    f.answers = {Prompt::Yes};
    PrintRun run(*DM, SysParams, PrintRun::PackingList);
    PdfWaybillPrinter pdf(f.path() + "list.pdf");
    QCOMPARE(run.run(PrintFixture::ids({a, b}), ShippedTemplates::packingListName(), pdf), PrintRun::Printed);
    // The prompt names the default buyer that addLine supplies.
    QCOMPARE(f.asked, QStringList{"询问|买家（buyer1）还有已付款而未一起打印的，是否继续打印？"});
    const QString text = PrintFixture::text(PrintFixture::words(f.path() + "list.pdf"));
    for (const char *s : {"小店", "毛衣", "围巾", "欢迎再来"})
        QVERIFY2(text.contains(QString::fromUtf8(s)), qPrintable(text));
    // A packing-list run sets isOut on the printed lines only, and leaves isPrint at 0.
    QCOMPARE(f.column("SELECT isOut FROM [Order] ORDER BY OrderID"), (QStringList{"1", "1", "0"}));
    QCOMPARE(f.value("SELECT COUNT(*) FROM [Order] WHERE isPrint=1").toInt(), 0);
    // The run stores the packing-list template it used under USER SETTING/Invoice.
    QCOMPARE(IniFile(SettingFilePath()).readString("USER SETTING", "Invoice"), ShippedTemplates::packingListName());
}

namespace {
// A template whose page has another name.
class BrokenTemplate : public PdfWaybillPrinter {
public:
    using PdfWaybillPrinter::PdfWaybillPrinter;
    // Ignores the folder and name it is given, and returns the shipped waybill with its page
    // renamed so that no page is called Page1.
    std::optional<ReportDesign> load(const QString &, const QString &) const override
    {
        ReportDesign d = ShippedTemplates::waybill();
        d.page.name = "Page2";
        return d;
    }
};
} // namespace

// A design without Page1 gives FormatError with a prompt under the default caption. Nothing is
// printed, no line is marked and the Express setting stays empty.
void TestWaybillPrint::templateWithoutPage1IsRefused()
{
    PrintFixture f;
    QVERIFY(f.isValid());
    const QString ids = PrintFixture::ids({f.addLine({})});
    PrintRun run(*DM, SysParams, PrintRun::Waybill);
    BrokenTemplate pdf(f.path() + "w.pdf");
    QCOMPARE(run.run(ids, "坏模板", pdf), PrintRun::FormatError);
    QCOMPARE(f.asked.last(), Prompt::defaultCaption() + "|打印格式有误，请先修正！");
    QVERIFY(!QFile::exists(f.path() + "w.pdf"));
    QCOMPARE(f.value("SELECT COUNT(*) FROM [Order] WHERE isPrint=1").toInt(), 0);
    QCOMPARE(IniFile(SettingFilePath()).readString("USER SETTING", "Express"), QString());
}

namespace {
// A stored template of the shop's, under its own name.
class NamedTemplate : public PdfWaybillPrinter {
public:
    using PdfWaybillPrinter::PdfWaybillPrinter;
    // Returns the shipped waybill for any name, so a run can use a template name for which no file
    // exists.
    std::optional<ReportDesign> load(const QString &, const QString &) const override { return ShippedTemplates::waybill(); }
};
} // namespace

// With the shipped template each line keeps its own courier; with a template named after a
// courier, every printed line's Express is rewritten to that name.
void TestWaybillPrint::courierOfTheTemplate_data()
{
    QTest::addColumn<QString>("templateName");
    QTest::addColumn<QString>("express");
    QTest::newRow("the shipped template fits any courier") << ShippedTemplates::waybillName() << "申通";
    QTest::newRow("a template named after a courier") << "圆通" << "圆通";
}

void TestWaybillPrint::courierOfTheTemplate()
{
    QFETCH(QString, templateName);
    QFETCH(QString, express);
    PrintFixture f;
    QVERIFY(f.isValid());
    const QString ids = PrintFixture::ids({f.addLine({{"OrderNO", "C1"}, {"Express", "申通"}}),
                                           f.addLine({{"OrderNO", "C2"}, {"TaobaoName", "buyer2"}, {"EmployeeName", "王五"}, {"Express", "申通"}})});
    PrintRun run(*DM, SysParams, PrintRun::Waybill);
    NamedTemplate pdf(f.path() + "w.pdf");
    QCOMPARE(run.run(ids, templateName, pdf), PrintRun::Printed);
    QCOMPARE(f.column("SELECT Express FROM [Order] ORDER BY OrderID"), (QStringList{express, express}));
    QCOMPARE(f.value("SELECT COUNT(*) FROM [Order] WHERE isPrint=1").toInt(), 2);
}

// With the usual switches (code, colour, size, quantity) a line whose item has
// none of them is named by its title, not printed as "2: 2件".
void TestWaybillPrint::lineWithoutItsPartsIsNamed()
{
    PrintFixture f;
    QVERIFY(f.isValid());
    // isP_ProductText is not set, yet the second line's expected text still shows its title,
    // because it has no code, colour or size to print.
    SysParams.isP_ProductNO = SysParams.isP_Color = SysParams.isP_Spec = SysParams.isP_Qty = true;
    DM->ADOConnection1.exec("INSERT INTO Company (EmployeeName, CompanyName) VALUES ('李寄', '小店')");
    const QString ids = PrintFixture::ids(
        {f.addLine({{"OrderNO", "W1-1"}, {"ListNO", "W1"}, {"ProductNO", "A1"}, {"Color", "红"}, {"Qty", 1}}),
         f.addLine({{"OrderNO", "W1-2"}, {"ListNO", "W1"}, {"ProductText", "裤子"}, {"Qty", 2}})});
    PrintRun run(*DM, SysParams, PrintRun::Waybill);
    PdfWaybillPrinter pdf(f.path() + "w.pdf");
    QCOMPARE(run.run(ids, ShippedTemplates::waybillName(), pdf), PrintRun::Printed);
    QCOMPARE(run.printRows().fieldByName("产品").asString(), QString("1:A1 红 1件\r2:裤子 2件\r"));
}

namespace {
// Lays each print out and keeps what its rendered first page cut.
class CheckedPrinter : public PdfWaybillPrinter {
public:
    using PdfWaybillPrinter::PdfWaybillPrinter;
    // Prepares the report itself from the same design and sources and keeps only strings from page
    // 0: the texts it cut and every item's text. It then delegates so the PDF is still written,
    // and because only strings are kept, the prepared report can go out of scope.
    PrintJob print(const ReportDesign &design, const PrintSources &sources, const JobHooks &hooks) override
    {
        ReportEngine engine(design);
        for (const auto &[name, data] : sources)
            engine.addDataSet(name, data);
        const PreparedReport page = engine.prepare();
        cut = PageImage::cutTexts(page, 0);
        for (const PreparedItem &item : page.pages.at(0).items)
            texts << item.text;
        return PdfWaybillPrinter::print(design, sources, hooks);
    }
    QStringList cut, texts;
};
} // namespace

// An order number of a trade's first line ("...-1") stays in its column of the
// packing list instead of running into the receiver's.
void TestWaybillPrint::packingListOrderNumberStaysInItsCell()
{
    PrintFixture f;
    QVERIFY(f.isValid());
    SysParams.isP_ProductText1 = true;
    DM->ADOConnection1.exec("INSERT INTO Company (EmployeeName, CompanyName) VALUES ('李寄', '小店')");
    // A 19-digit trade number with "-1": the long number must appear whole as one item's text, and
    // the page must cut nothing.
    const QString no = QStringLiteral("2951234567890123456-1");
    const qint64 a = f.addLine({{"OrderNO", no}, {"ListNO", "2951234567890123456"}, {"EmployeeName", "欧阳娜娜"}});
    PrintRun run(*DM, SysParams, PrintRun::PackingList);
    CheckedPrinter printer(f.path() + "list.pdf");
    QCOMPARE(run.run(PrintFixture::ids({a}), ShippedTemplates::packingListName(), printer), PrintRun::Printed);
    QVERIFY2(printer.texts.contains(no), qPrintable(printer.texts.join('|')));
    QCOMPARE(printer.cut, QStringList());
}

// Expected goods follow the line suffix as a number, not in table order or string order: 7001-10
// comes after 7001-9 and is labelled 4. Trades keep the order in which they first appear in the
// table, so L2 comes before both L1 lines. The labels count positions, not suffixes.
void TestWaybillPrint::parcelGoodsInLineOrder_data()
{
    // The lines of one parcel as the table holds them: OrderNO and title each.
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("goods");
    // A collection put the second line back after the third had been written.
    QTest::newRow("a line re-added") << QStringList{"6001-1 三行之一", "6001-3 三行之三", "6001-2 三行之二"}
                                     << "1:三行之一\r2:三行之二\r3:三行之三\r";
    QTest::newRow("ten lines") << QStringList{"7001-10 十", "7001-2 二", "7001-1 一", "7001-9 九"}
                               << "1:一\r2:二\r3:九\r4:十\r";
    QTest::newRow("two trades, each in its place") << QStringList{"L2 帽子", "L1-2 裤子", "L1-1 衬衫"}
                                                   << "1:帽子\r2:衬衫\r3:裤子\r";
}

void TestWaybillPrint::parcelGoodsInLineOrder()
{
    QFETCH(QStringList, lines);
    PrintFixture f;
    QVERIFY(f.isValid());
    SysParams.UniteKind = 0;
    SysParams.isP_ProductText = true;
    DM->ADOConnection1.exec("INSERT INTO Company (EmployeeName, CompanyName) VALUES ('李寄', '小店')");
    QList<qint64> ids;
    for (const QString &line : lines) {
        // Text before the space is the OrderNO and the rest is the title; the ListNO is the part
        // before '-', so "L2" keeps itself.
        const QString no = line.section(' ', 0, 0);
        ids << f.addLine({{"OrderNO", no}, {"ListNO", no.section('-', 0, 0)}, {"ProductText", line.section(' ', 1)}});
    }
    PrintRun run(*DM, SysParams, PrintRun::Waybill);
    PdfWaybillPrinter pdf(f.path() + "w.pdf");
    QCOMPARE(run.run(PrintFixture::ids(ids), ShippedTemplates::waybillName(), pdf), PrintRun::Printed);
    // UniteKind 0 and the same default address put every line into one parcel, so one row holds
    // all the goods.
    QCOMPARE(run.printRows().recordCount(), 1);
    QTEST(run.printRows().fieldByName("产品").asString(), "goods");
}

namespace {
// A template as a shop left it; each print's first page kept as laid out.
class LaidOutPrinter : public PdfWaybillPrinter {
public:
    // The factory is called on each load, so every run gets a fresh copy of the changed design.
    LaidOutPrinter(const QString &path, std::function<ReportDesign()> design)
        : PdfWaybillPrinter(path), m_design(std::move(design))
    {
    }
    std::optional<ReportDesign> load(const QString &, const QString &) const override { return m_design(); }
    PrintJob print(const ReportDesign &design, const PrintSources &sources, const JobHooks &hooks) override
    {
        // Copied first so the engine lays out the member, and page stays valid after print
        // returns.
        printed = design;   // the page's items point into it
        ReportEngine engine(printed);
        for (const auto &[name, data] : sources)
            engine.addDataSet(name, data);
        page = engine.prepare();
        return PdfWaybillPrinter::print(design, sources, hooks);
    }
    ReportDesign printed;
    PreparedReport page;

private:
    std::function<ReportDesign()> m_design;
};
} // namespace

// Rows pair a line count with the height of the goods box; at 40 mm, 19 lines no longer fit, while
// a 70 mm box holds 19 lines but not 40.
void TestWaybillPrint::goodsBoxShowsEveryLineOrCountsTheRest_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<double>("boxHeight");   // mm, as the designer left the goods box
    QTest::addColumn<bool>("allShown");
    QTest::newRow("15 lines, the shipped box") << 15 << 40.0 << true;
    // The 16th line takes the place the count would take.
    QTest::newRow("16 lines, the shipped box") << 16 << 40.0 << true;
    QTest::newRow("19 lines, the shipped box") << 19 << 40.0 << false;
    QTest::newRow("19 lines, a box made 70 mm tall") << 19 << 70.0 << true;
    QTest::newRow("40 lines, a box made 70 mm tall") << 40 << 70.0 << false;
}

// A parcel's goods lines on 标准快递单: the box shrinks them, never below 6 pt,
// and what it still cannot hold is counted on its last line; the lines shown
// are the first ones, each whole on the page as rendered. The receiver's long
// name prints whole, no smaller than 6 pt either.
void TestWaybillPrint::goodsBoxShowsEveryLineOrCountsTheRest()
{
    QFETCH(int, lines);
    QFETCH(double, boxHeight);
    QFETCH(bool, allShown);
    PrintFixture f;
    QVERIFY(f.isValid());
    SysParams.UniteKind = 0;
    // Title, colour, size and quantity are all switched on so each goods line is long, and Qty i
    // makes every line different.
    SysParams.isP_ProductText = SysParams.isP_Color = SysParams.isP_Spec = SysParams.isP_Qty = true;
    DM->ADOConnection1.exec("INSERT INTO Company (EmployeeName, CompanyName) VALUES ('李寄', '小店')");
    // A receiver's name of 50 characters, as a company's names come.
    const QString receiver = QString("新疆伊犁哈萨克自治州伊宁市经济合作区某某国际商贸有限责任公司采购部第三业务组负责人欧阳娜娜女士亲收件");
    QCOMPARE(receiver.size(), 50);
    QList<qint64> ids;
    for (int i = 1; i <= lines; ++i)
        ids << f.addLine({{"OrderNO", QString("8001-%1").arg(i)}, {"ListNO", "8001"}, {"EmployeeName", receiver},
                          {"ProductText", QString("春季新款女装修身连衣裙%1号").arg(i)}, {"Color", "藏青"},
                          {"Spec", "XXL"}, {"Qty", i}});
    PrintRun run(*DM, SysParams, PrintRun::Waybill);
    // The shipped waybill, its goods box as tall as the designer made it.
    LaidOutPrinter printer(f.path() + "w.pdf", [boxHeight] {
        ReportDesign d = ShippedTemplates::waybill();
        d.object("Items")->height = Mm(boxHeight);
        return d;
    });
    QCOMPARE(run.run(PrintFixture::ids(ids), ShippedTemplates::waybillName(), printer), PrintRun::Printed);
    const PreparedReport &r = printer.page;
    QCOMPARE(r.pages.size(), 1);
    const PreparedItem *goods = nullptr;
    // The Items object's laid-out text is the goods box as it was drawn.
    for (const PreparedItem &item : r.pages.at(0).items)
        if (item.object->name == "Items")
            goods = &item;
    QVERIFY(goods);

    // The first lines in their order, then the count of the rest if any.
    const QStringList shown = goods->text.split(QRegularExpression("[\r\n]"), Qt::SkipEmptyParts);
    QVERIFY(!shown.isEmpty());
    int whole = 0;
    // Counts the leading lines that begin with their own number and title: for whole=0 the pattern
    // is "1:春季新款女装修身连衣裙1号", since both %1 take whole+1.
    while (whole < shown.size() && shown.at(whole).startsWith(QString("%1:春季新款女装修身连衣裙%1号").arg(whole + 1)))
        ++whole;
    QCOMPARE(whole == lines, allShown);
    if (whole < lines) {
        // When lines are missing, exactly one more text line follows the whole ones: for example,
        // with 19 lines and 15 shown it reads "…另有 4 行，共 19 行".
        QCOMPARE(shown.size(), whole + 1);
        QCOMPARE(shown.last(), QString("…另有 %1 行，共 %2 行").arg(lines - whole).arg(lines));
    } else {
        QCOMPARE(shown.size(), lines);
    }
    // Even the 40 mm box must show at least ten whole lines.
    QVERIFY2(whole >= 10, qPrintable(goods->text));
    QVERIFY(PageImage::find(r, 0, receiver));
    // On the page: each of those lines on a line of its own, none cut, none
    // smaller than 6 pt.
    const QImage image = PageImage::render(r, 0);
    // The count of rows of ink inside the box must equal the count of text lines, so no two lines
    // overlap or run together.
    QCOMPARE(PageImage::inkLines(image, PageImage::cell(*goods)).size(), shown.size());
    QVERIFY(!PageImage::cutAtTopOrBottom(*goods));
    // unreadable lists the texts on page 0 that fall below the readable size; an empty list
    // passes.
    const QStringList unreadable = PageImage::unreadable(r, 0);
    QVERIFY2(unreadable.isEmpty(), qPrintable(unreadable.join('\n')));
}

// The packing list as shipped, or a copy whose data rows neither stretch nor wrap.
void TestWaybillPrint::packingListKeepsTheEndOfLongTexts_data()
{
    QTest::addColumn<bool>("rowsGrow");
    QTest::newRow("标准发货单 as shipped") << true;
    QTest::newRow("a copy whose rows keep one height") << false;
}

// 标准发货单 with a 121-character title ending in its code, colour and size,
// for a receiver of 50 characters: on the page as rendered nothing is cut or
// smaller than 6 pt, and the end of the title and of the name print. Where
// the rows grow, the name prints whole; where a box must leave text out, its
// end stays.
void TestWaybillPrint::packingListKeepsTheEndOfLongTexts()
{
    QFETCH(bool, rowsGrow);
    PrintFixture f;
    QVERIFY(f.isValid());
    SysParams.isP_ProductText1 = true;
    DM->ADOConnection1.exec("INSERT INTO Company (EmployeeName, CompanyName) VALUES ('李寄', '小店')");
    const QString end = QStringLiteral(" QZ-2026-0815 藏青色 XXL");
    const QString start = QStringLiteral("2026春夏新款韩版宽松显瘦百搭纯棉短袖T恤女装上衣");
    // The filler character pads the title so it is exactly 121 characters long, with start and end
    // intact.
    const QString title = start + QString(121 - start.size() - end.size(), QChar(0x6B3E)) + end;   // 款…
    QCOMPARE(title.size(), 121);
    const QString receiver = QStringLiteral("新疆伊犁哈萨克自治州伊宁市经济合作区某某国际商贸有限责任公司采购部第三业务组负责人欧阳娜娜女士亲收件");
    QCOMPARE(receiver.size(), 50);
    const qint64 line = f.addLine({{"OrderNO", "3100000000123456789-1"}, {"ListNO", "3100000000123456789"},
                                   {"EmployeeName", receiver}, {"ProductText", title}});
    PrintRun run(*DM, SysParams, PrintRun::PackingList);
    // The packing list as shipped, or a shop's copy saved before its rows could grow.
    LaidOutPrinter printer(f.path() + "list.pdf", [rowsGrow] {
        // Only the first MasterData band is changed: stretch is turned off, and every object on it
        // stops wrapping.
        ReportDesign d = ShippedTemplates::packingList();
        if (!rowsGrow) {
            ReportBand &rows = *d.firstBand(ReportBand::MasterData);
            rows.stretch = false;
            for (ReportObject &o : rows.objects)
                o.wordWrap = false;
        }
        return d;
    });
    QCOMPARE(run.run(PrintFixture::ids({line}), ShippedTemplates::packingListName(), printer), PrintRun::Printed);
    const PreparedReport &r = printer.page;
    QVERIFY(!r.pages.isEmpty());
    const QStringList unreadable = PageImage::unreadable(r, 0);
    QVERIFY2(unreadable.isEmpty(), qPrintable(unreadable.join('\n')));
    const QString drawn = PageImage::drawnText(r, 0, PageImage::Dpi);
    // The expected pieces are compared with all whitespace removed.
    const auto solid = [](QString text) { return text.remove(QRegularExpression("\\s")); };
    QVERIFY2(drawn.contains(solid(start.left(8))), qPrintable(drawn));
    QVERIFY2(drawn.contains(solid(end)), qPrintable(drawn));
    // When rows grow the whole receiver prints; otherwise only the last 9 characters must appear,
    // showing that the box keeps the end of the text.
    QVERIFY2(drawn.contains(rowsGrow ? receiver : receiver.right(9)), qPrintable(drawn));
}

QTEST_MAIN(TestWaybillPrint)
#include "tst_waybillprint.moc"
