/*
 * Tests WaybillTemplates::adjust on small hand-built designs: offsets move the margins and the
 * objects, a full-page band grows, and unusable designs are refused. It also tests listing and
 * loading templates through PdfWaybillPrinter from the express and invoice folders. Finally it
 * tests the ini keys: a company's remembered template and each template's dialog settings, written
 * and read back.
 */
#include "orders/printing/WaybillPrinter.h"
#include "orders/printing/WaybillTemplates.h"
#include "platform/ini/IniFile.h"
#include "platform/text/Gbk.h"
#include "tests/orders/PrintFixture.h"
#include "tests/support/TestFiles.h"
#include <QtTest>

// Template folders and settings, the choice of a template per express company,
// and the adjustment of a loaded waybill design.
class TestWaybillTemplates : public QObject {
    Q_OBJECT
private slots:
    void offsetsMoveTheMargins();
    void fullPageBandFillsThePage();
    void unusableDesignsAreRefused_data();
    void unusableDesignsAreRefused();
    void adjustingACopyLeavesTheDesign();
    void menusListOnlyEnabledTemplates();
    void rememberedTemplatePerCompany_data();
    void rememberedTemplatePerCompany();
    void settingsDialogKeysRoundTrip();
};

namespace {
// One 50 mm MasterData band holding a text Name at 10 mm from the band's top, and margins as
// given.
ReportDesign pageWithMargins(double top, double bottom, double left, double right)
{
    ReportDesign d;
    d.page.topMargin = Mm(top);
    d.page.bottomMargin = Mm(bottom);
    d.page.leftMargin = Mm(left);
    d.page.rightMargin = Mm(right);
    d.addBand(ReportBand::MasterData, "MasterData1", Mm(50)).addText("Name", Mm(5), Mm(10), Mm(30), Mm(5), "x");
    return d;
}
} // namespace

void TestWaybillTemplates::offsetsMoveTheMargins()
{
    // adjust(d, 3, -2): the first offset is added to the top and taken from the bottom (10→13,
    // 10→7), and the second is added to the left and taken from the right (10→8, 10→12).
    ReportDesign d = pageWithMargins(10, 10, 10, 10);
    QVERIFY(WaybillTemplates::adjust(d, 3, -2));
    QCOMPARE(d.page.topMargin, Mm(13));
    QCOMPARE(d.page.bottomMargin, Mm(7));
    QCOMPARE(d.page.leftMargin, Mm(8));
    QCOMPARE(d.page.rightMargin, Mm(12));
    // Texts go 19 report units down; the band keeps its height.
    QCOMPARE(qRound(Units::toReportUnits(d.object("Name")->top - Mm(10))), 19);
    QCOMPARE(d.band("MasterData1")->height, Mm(50));
    // Offsets may take a margin below zero.
    ReportDesign tight = pageWithMargins(1, 1, 1, 1);
    QVERIFY(WaybillTemplates::adjust(tight, -3, 4));
    QCOMPARE(tight.page.topMargin, Mm(-2));
    QCOMPARE(tight.page.rightMargin, Mm(-3));
}

void TestWaybillTemplates::fullPageBandFillsThePage()
{
    // Zero top and bottom margins on paper 100 report units tall: the band is resized from 50 mm
    // to 95 units.
    ReportDesign d = pageWithMargins(0, 0, 5, 5);
    d.page.paperHeight = Units::fromReportUnits(100);
    QVERIFY(WaybillTemplates::adjust(d, 0, 0));
    QCOMPARE(qRound(Units::toReportUnits(d.band("MasterData1")->height)), 95);
}

void TestWaybillTemplates::unusableDesignsAreRefused_data()
{
    QTest::addColumn<QString>("pageName");
    QTest::addColumn<QString>("bandName");
    QTest::addColumn<double>("margin");
    QTest::addColumn<bool>("usable");
    QTest::newRow("no Page1") << "Page2" << "MasterData1" << 10.0 << false;
    QTest::newRow("no band, margins 0") << "Page1" << "MasterData2" << 0.0 << false;
    QTest::newRow("no band, margins set") << "Page1" << "MasterData2" << 10.0 << true;
}

// A page not named Page1 is always refused; a missing MasterData1 band is refused only when the
// margins are zero.
void TestWaybillTemplates::unusableDesignsAreRefused()
{
    QFETCH(QString, pageName);
    QFETCH(QString, bandName);
    QFETCH(double, margin);
    ReportDesign d;
    d.page.name = pageName;
    d.page.topMargin = d.page.bottomMargin = Mm(margin);
    d.addBand(ReportBand::MasterData, bandName, Mm(20));
    QTEST(WaybillTemplates::adjust(d, 0, 0), "usable");
}

void TestWaybillTemplates::adjustingACopyLeavesTheDesign()
{
    PrintFixture f;
    QVERIFY(f.isValid());
    PdfWaybillPrinter printer(f.path() + "x.pdf");
    const QString name = ShippedTemplates::waybillName();
    std::optional<ReportDesign> first = printer.load(WaybillTemplates::expressFolder(), name);
    QVERIFY(first);
    // Adjusts one loaded copy; a second load must still return the stored design, with a zero top
    // margin and ReceiverName where the shipped design puts it.
    QVERIFY(WaybillTemplates::adjust(*first, 3, 3));
    std::optional<ReportDesign> second = printer.load(WaybillTemplates::expressFolder(), name);
    QVERIFY(second);
    QCOMPARE(second->page.topMargin, Mm());
    QCOMPARE(second->object("ReceiverName")->top, ShippedTemplates::waybill().object("ReceiverName")->top);
    // A name that reaches into another folder through "../" is not loaded.
    QVERIFY(!printer.load(WaybillTemplates::expressFolder(), "../Invoice/" + name));
}

void TestWaybillTemplates::menusListOnlyEnabledTemplates()
{
    PrintFixture f;
    QVERIFY(f.isValid());
    // Only .fr7 files are listed as templates, so 申通 appears once despite its .fr3 file, notes.txt
    // is ignored and the shipped 标准快递单 is included.
    for (const char *n : {"圆通", "申通", "中通"})
        TestFiles::write(f.path() + "PrintSet/Express/" + QString::fromUtf8(n) + ".fr7", "x");
    TestFiles::write(f.path() + "PrintSet/Express/申通.fr3", "x");
    TestFiles::write(f.path() + "PrintSet/Express/notes.txt", "x");
    // isView 0 in a template's section removes it from enabled but not from templates.
    IniFile(SettingFilePath()).writeInteger("圆通", "isView", 0);
    PdfWaybillPrinter printer(f.path() + "x.pdf");
    const QStringList all = printer.templates(WaybillTemplates::expressFolder());
    QCOMPARE(all, (QStringList{"中通", "圆通", "标准快递单", "申通"}));
    QCOMPARE(WaybillTemplates::enabled(IniFile(SettingFilePath()), all), (QStringList{"中通", "标准快递单", "申通"}));
    QCOMPARE(printer.templates(WaybillTemplates::invoiceFolder()), QStringList{"标准发货单"});
    // A stored design this build cannot read is no template to print with.
    QVERIFY(!printer.load(WaybillTemplates::expressFolder(), "圆通"));
}

void TestWaybillTemplates::rememberedTemplatePerCompany_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("taken");
    QTest::newRow("nothing stored") << QStringList{} << "";
    QTest::newRow("default, ShowAgain missing") << QStringList{"Default=圆通A"} << "圆通A";
    QTest::newRow("remembered") << QStringList{"Default=圆通A", "ShowAgain=0"} << "圆通A";
    QTest::newRow("ask again") << QStringList{"Default=圆通A", "ShowAgain=1"} << "";
}

void TestWaybillTemplates::rememberedTemplatePerCompany()
{
    QFETCH(QStringList, lines);
    // The ini is built from GBK bytes with CRLF lines; Default is taken unless ShowAgain is 1, and
    // a missing ShowAgain counts as remembered.
    const IniFile ini = IniFile::fromBytes(Gbk::fromUnicode("[圆通]\r\n" + lines.join("\r\n")));
    QTEST(WaybillTemplates::rememberedFor(ini, "圆通"), "taken");
}

void TestWaybillTemplates::settingsDialogKeysRoundTrip()
{
    PrintFixture f;
    QVERIFY(f.isValid());
    IniFile ini(SettingFilePath());
    // The last argument says whether to ask again: false stores the template as remembered, and
    // true makes rememberedFor return empty.
    WaybillTemplates::remember(ini, "圆通", "圆通A", false);
    QCOMPARE(WaybillTemplates::rememberedFor(IniFile(SettingFilePath()), "圆通"), QString("圆通A"));
    WaybillTemplates::remember(ini, "圆通", "圆通A", true);
    QCOMPARE(WaybillTemplates::rememberedFor(IniFile(SettingFilePath()), "圆通"), QString());

    WaybillTemplates::Settings s;
    s.isView = false;
    s.moveSX = 3;
    s.moveZY = -2;
    s.expressNO = "A0098";
    s.memo = "新面单";
    // Each dialog field written must read back unchanged from a fresh IniFile on the same path.
    WaybillTemplates::writeDialogKeys(ini, "圆通A", s);
    const WaybillTemplates::Settings back = WaybillTemplates::read(IniFile(SettingFilePath()), "圆通A");
    QCOMPARE(back.isView, false);
    QCOMPARE(back.moveSX, 3);
    QCOMPARE(back.moveZY, -2);
    QCOMPARE(back.expressNO, QString("A0098"));
    QCOMPARE(back.memo, QString("新面单"));
    // A section that does not exist reads as isView true and zero offsets.
    const WaybillTemplates::Settings fresh = WaybillTemplates::read(IniFile(SettingFilePath()), "没有");
    QVERIFY(fresh.isView);
    QCOMPARE(fresh.moveSX, 0);
}

QTEST_MAIN(TestWaybillTemplates)
#include "tst_waybilltemplates.moc"
