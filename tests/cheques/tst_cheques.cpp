/*
 * Tests the cheque register window TfrmChecks and its helpers against a database that init() seeds
 * with one bank account and one transfer cheque, 00099 for 1234.5. The pure helpers
 * (ChequeAmount::cells, TfrmChecks::CheckProblem, TfrmChecks::Commands, ChequeLayout) are fed
 * data-driven rows directly. Window tests open a TfrmChecks through the WindowFixture, press its
 * buttons by handler call or by real mouse and key events, then read back the data set, the
 * widgets, and the Check and OperationLog rows through DM->ADOConnection1. ScriptedDialogs,
 * ModalMessages and whenModal answer or record dialogs as they appear. Printed output is judged
 * from the prepared report while the modal ReportPreview holds it, or from a PDF read with
 * pdftotext.
 */
#include "cheques/ChequeAmount.h"
#include "cheques/ChequeLayout.h"
#include "cheques/BankList.h"
#include "cheques/Checks.h"
#include "cheques/PrintCheck.h"
#include "foundation/DataModule.h"
#include "platform/db/MemTable.h"
#include "platform/report/ReportEngine.h"
#include "platform/widgets/FieldBinding.h"
#include "platform/ini/IniFile.h"
#include "platform/text/Gbk.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/Dialogs.h"
#include "foundation/forms/ListPrintRun.h"
#include "foundation/Prompt.h"
#include "foundation/forms/PrintSetup.h"
#include "platform/sheet/WorkbookReader.h"
#include "platform/report/ui/ReportPreview.h"
#include "tests/support/PageImage.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WhenModal.h"
#include "tests/support/WindowFixture.h"
#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTabBar>
#include <QToolBar>
#include <QComboBox>
#include <QtTest>
#include <memory>

namespace {
// The button a window's tool bar shows for `action`, where the clerk clicks it.
QWidget *toolButton(QWidget *window, QAction *action)
{
    // Returns the first widget any tool bar shows for the action, or null when none shows it;
    // tests click that widget so the press goes through the real button.
    for (QToolBar *bar : window->findChildren<QToolBar *>())
        if (QWidget *b = bar->widgetForAction(action))
            return b;
    return nullptr;
}
} // namespace

// The cheque register on one bank account and one written cheque, numbered 00099.
class TestCheques : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void cells_data();
    void cells();
    void checks_data();
    void checks();
    void rights_data();
    void rights();
    void newChequeTakesNextFreeNumber();
    void refusedChequeStaysInEdit_data();
    void refusedChequeStaysInEdit();
    void saveWritesRowAndLog();
    void deleteWritesAtOnce();
    void capitalsAndCellsOfTheCurrentCheque();
    void fixedLayoutPage_data();
    void fixedLayoutPage();
    void fixedLayoutPrintsTheCheque();
    void dateBoxesHoldTheirText();
    void detailShowsTheAccountAtOnce();
    void bankAccountsKeepNoEmptyRow();
    void printedListShowsEveryValueWhole();
    void printedChequeKeepsEveryDigit_data();
    void printedChequeKeepsEveryDigit();
    void impossibleDateIsRefused();
    void chequeKeepsItsPageAfterPrintSetup();
    void bankAccountsLeaveTheChequeListItsOwn();

private:
    // Opens a TfrmChecks through the current fixture, so it sees the rows init() wrote.
    TfrmChecks *open();
    std::unique_ptr<WindowFixture> m_fx;
};

void TestCheques::init()
{
    // A new fixture for every test, with cleanup() dropping it, so no test sees another's rows or
    // open windows.
    m_fx = std::make_unique<WindowFixture>();
    QVERIFY(m_fx->isValid());
    // The cheque's AccountNO matches the bank row, which later tests rely on to find the bank name
    // from the account.
    m_fx->exec({QStringLiteral("INSERT INTO Bank (BankName, AccountNO) VALUES ('工商银行西湖支行', '6222000011112222')"),
                QStringLiteral("INSERT INTO [Check] (CheckType, BillNO, [Date], Payee, AccountNO, [Money], Purpose) VALUES "
                               "('转账', '00099', '2024-03-05 00:00:00', '杭州纸箱厂', '6222000011112222', 1234.5, '货款')")});
}

void TestCheques::cleanup()
{
    m_fx.reset();
}

TfrmChecks *TestCheques::open()
{
    return m_fx->open<TfrmChecks>();
}

void TestCheques::cells_data()
{
    QTest::addColumn<double>("yuan");
    QTest::addColumn<QString>("fromTheRight");   // iM1 first; "." an empty cell
    // 0.29 times 100 is 28.999... as a double, so truncating would print 28 fen; the row expects 9
    // then 2, then ￥ in the cell just above the highest digit, the rest blank.
    QTest::newRow("0.29 (whole fen, no rounding error)") << 0.29 << "92￥........";
    QTest::newRow("0.5") << 0.5 << "05￥........";
    QTest::newRow("123.45") << 123.45 << "54321￥.....";
    // Nine yuan digits plus jiao and fen take all 11 cells, so no cell is left for ￥.
    QTest::newRow("100000000 fills every cell") << 100000000.0 << "00000000001";
    QTest::newRow("largest that fits") << 999999999.99 << "99999999999";
    // Twelve digits cannot fit 11 cells, so every cell comes back empty rather than cut.
    QTest::newRow("1000000000 does not fit") << 1000000000.0 << "...........";
}

void TestCheques::cells()
{
    QFETCH(double, yuan);
    QFETCH(QString, fromTheRight);
    // Cells run from the right: index 0 is iM1, the fen digit; 123.45 gives 5, 4, 3, 2, 1, then ￥
    // at index 5.
    const QStringList cells = ChequeAmount::cells(yuan);
    QCOMPARE(cells.size(), ChequeAmount::CellCount);
    QString shown;
    for (const QString &c : cells)
        shown += c.isEmpty() ? QStringLiteral(".") : c;
    QCOMPARE(shown, fromTheRight);
}

void TestCheques::checks_data()
{
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("payee");
    QTest::addColumn<QString>("bank");
    QTest::addColumn<QString>("account");
    QTest::addColumn<double>("money");
    QTest::addColumn<QString>("message");
    // An empty expected message means CheckProblem found nothing; 0.01 is the smallest amount the
    // rows accept.
    QTest::newRow("fine") << "2024-03-05" << "甲" << "工行" << "62" << 0.01 << "";
    QTest::newRow("no date") << "" << "甲" << "工行" << "62" << 1.0 << "[出票日期]不能为空,请输入！";
    // Two spaces count as no payee, so the check trims before testing for empty.
    QTest::newRow("blank payee") << "2024-03-05" << "  " << "工行" << "62" << 1.0 << "[收款人]不能为空,请输入！";
    QTest::newRow("no bank") << "2024-03-05" << "甲" << "" << "62" << 1.0 << "[付款行名称]不能为空,请输入！";
    QTest::newRow("no account") << "2024-03-05" << "甲" << "工行" << "" << 1.0 << "[出票人账号]不能为空,请输入！";
    // Each failing row breaks only one field, so the order in which CheckProblem tests fields is
    // not pinned down here.
    QTest::newRow("zero") << "2024-03-05" << "甲" << "工行" << "62" << 0.0 << "[金额]必须大于零,请修正！";
    // 1e9 is the same bound at which cells() gives up, so a cheque that passes always fits the
    // amount cells.
    QTest::newRow("too large") << "2024-03-05" << "甲" << "工行" << "62" << 1e9 << "[金额]超出支票可填写的范围,请修正！";
}

void TestCheques::checks()
{
    QFETCH(QString, date);
    QFETCH(QString, payee);
    QFETCH(QString, bank);
    QFETCH(QString, account);
    QFETCH(double, money);
    QFETCH(QString, message);
    // A bare in-memory table with just the fields CheckProblem reads, so the rule is tested
    // without the window or the database.
    MemTable cheque;
    cheque.addField(QStringLiteral("Date"), Field::DateTime);
    cheque.addField(QStringLiteral("Payee"), Field::String, 100);
    cheque.addField(QStringLiteral("PayBank"), Field::String, 100);
    cheque.addField(QStringLiteral("AccountNO"), Field::String, 255);
    cheque.addField(QStringLiteral("Money"), Field::Float);
    cheque.createDataSet();
    // An empty date becomes a null QVariant, the case behind the no-date message.
    cheque.appendRecord({date.isEmpty() ? QVariant() : QVariant(QDateTime::fromString(date, QStringLiteral("yyyy-MM-dd"))),
                         payee, bank, account, money});
    QCOMPARE(TfrmChecks::CheckProblem(cheque), message);
}

void TestCheques::rights_data()
{
    QTest::addColumn<QString>("rights");
    QTest::addColumn<bool>("add");
    QTest::addColumn<bool>("del");
    QTest::addColumn<bool>("print");
    QTest::addColumn<bool>("prints");
    // An empty rights string grants everything: positions the string does not reach count as
    // allowed.
    QTest::newRow("missing positions grant") << "" << true << true << true << true;
    QTest::newRow("no add or edit") << "0" << false << true << true << true;
    // The rows show the first position governing add, edit and grid editing together and the
    // second governing delete.
    QTest::newRow("no delete") << "10" << true << false << true << true;
    // A 0 in the sixth position drops only print; with the fifth also 0, the next row loses print
    // setup too.
    QTest::newRow("no print") << "111110" << true << true << false << true;
    QTest::newRow("neither print nor setup") << "111100" << true << true << false << false;
}

void TestCheques::rights()
{
    QFETCH(QString, rights);
    QFETCH(bool, add);
    QFETCH(bool, del);
    QFETCH(bool, print);
    QFETCH(bool, prints);
    // Browsing follows the rights; the editing set below offers save and cancel and none of add,
    // delete or print setup, whatever the rights.
    const ListCommands browsing = TfrmChecks::Commands(rights, false);
    QCOMPARE(browsing.add, add);
    QCOMPARE(browsing.edit, add);
    QCOMPARE(browsing.gridEditable, add);
    QCOMPARE(browsing.del, del);
    QCOMPARE(browsing.print, print);
    QCOMPARE(browsing.prints, prints);
    QVERIFY(!browsing.save);
    const ListCommands editing = TfrmChecks::Commands(rights, true);
    QVERIFY(editing.save && editing.cancel);
    QVERIFY(!editing.add && !editing.del && !editing.prints);
}

void TestCheques::newChequeTakesNextFreeNumber()
{
    TfrmChecks &w = *open();
    QCOMPARE(w.AdoItem->recordCount(), 1);
    // Adding fills the next number after 00099 at the same five-digit width, today's date and the
    // transfer type, and turns to the detail page (index 1).
    w.bbAddClick();
    DataSet &ds = *w.AdoItem;
    QCOMPARE(ds.fieldByName(QStringLiteral("BillNO")).asString(), QStringLiteral("00100"));
    QCOMPARE(ds.fieldByName(QStringLiteral("Date")).asDateTime().date(), QDate::currentDate());
    QCOMPARE(ds.fieldByName(QStringLiteral("CheckType")).asString(), QStringLiteral("转账"));
    QCOMPARE(w.RzPageControl1->currentIndex(), 1);
    // Cancel leaves the insert so the numbering can be tried again on other rows.
    w.bbCancelClick();

    // A number taken by an earlier cheque is skipped.
    m_fx->exec({QStringLiteral("UPDATE [Check] SET ID = 10"),
                QStringLiteral("INSERT INTO [Check] (ID, BillNO) VALUES (5, '00101'), (20, '00100')")});
    // Refresh so the data set sees rows written behind its back.
    w.bbRefreshClick();
    w.bbAddClick();
    QCOMPARE(ds.fieldByName(QStringLiteral("BillNO")).asString(), QStringLiteral("00102"));
}

void TestCheques::refusedChequeStaysInEdit_data()
{
    QTest::addColumn<QString>("payee");
    QTest::addColumn<QString>("billNO");
    QTest::addColumn<QString>("message");
    QTest::newRow("no payee") << "" << "00100" << "[收款人]不能为空,请输入！";
    QTest::newRow("number taken") << "某公司" << "00099" << "支票编号\"00099\"已存在,请修正！";
}

void TestCheques::refusedChequeStaysInEdit()
{
    QFETCH(QString, payee);
    QFETCH(QString, billNO);
    QFETCH(QString, message);
    // Records every dialog the window shows and answers none with a click, so the refusal text can
    // be read back.
    ScriptedDialogs dialogs;
    TfrmChecks &w = *open();
    DataSet &ds = *w.AdoItem;
    w.bbAddClick();
    ds.fieldByName(QStringLiteral("BillNO")).setValue(billNO);
    ds.fieldByName(QStringLiteral("Payee")).setValue(payee);
    ds.fieldByName(QStringLiteral("AccountNO")).setValue(QStringLiteral("6222000011112222"));
    ds.fieldByName(QStringLiteral("Money")).setValue(10.0);
    // A refused save may end in AbortOperation after its message; swallowing it lets the checks
    // below run.
    try {
        w.bbSaveClick();
    } catch (const AbortOperation &) {
    }
    QCOMPARE(dialogs.lastText(), message);
    QCOMPARE(dialogs.shown().last().caption, QStringLiteral("Tollan网店管理系统"));
    // Still inserting with Save enabled, so the clerk can correct the field and save again.
    QCOMPARE(ds.state(), DataSet::Insert);
    QVERIFY(w.bbSave->isEnabled());
    // Only the seeded cheque is in the table and nothing is logged: a refused save writes nothing.
    QCOMPARE(DM->ADOConnection1.scalar(QStringLiteral("SELECT COUNT(*) FROM [Check]")).toInt(), 1);
    QCOMPARE(DM->ADOConnection1.scalar(QStringLiteral("SELECT COUNT(*) FROM OperationLog WHERE Operation LIKE '%支票%'")).toInt(), 0);
}

void TestCheques::saveWritesRowAndLog()
{
    ScriptedDialogs dialogs;
    TfrmChecks &w = *open();
    DataSet &ds = *w.AdoItem;
    w.bbAddClick();
    ds.fieldByName(QStringLiteral("Payee")).setValue(QStringLiteral("宁波胶带厂"));
    ds.fieldByName(QStringLiteral("AccountNO")).setValue(QStringLiteral("6222000011112222"));
    ds.fieldByName(QStringLiteral("Money")).setValue(0.29);
    // Setting the account fills PayBank from the matching Bank row.
    QCOMPARE(ds.fieldByName(QStringLiteral("PayBank")).asString(), QStringLiteral("工商银行西湖支行"));
    w.bbSaveClick();
    // No dialog at all, and the text of any unexpected one is shown on failure.
    QVERIFY2(dialogs.shown().isEmpty(), qPrintable(dialogs.lastText()));
    QCOMPARE(ds.state(), DataSet::Browse);
    // A good save returns to the list page (index 0) in Browse.
    QCOMPARE(w.RzPageControl1->currentIndex(), 0);
    auto &c = DM->ADOConnection1;
    QCOMPARE(c.scalar(QStringLiteral("SELECT Payee FROM [Check] WHERE BillNO = '00100'")).toString(), QStringLiteral("宁波胶带厂"));
    QCOMPARE(c.scalar(QStringLiteral("SELECT COUNT(*) FROM OperationLog WHERE ModuleName = '支票管理' AND Operation = "
                                     "'新增支票\"00100\"'")).toInt(), 1);

    // Saving an edit writes its own log wording, separate from the new-cheque entry.
    w.bbEditClick();
    ds.fieldByName(QStringLiteral("Purpose")).setValue(QStringLiteral("包材"));
    w.bbSaveClick();
    QCOMPARE(c.scalar(QStringLiteral("SELECT Purpose FROM [Check] WHERE BillNO = '00100'")).toString(), QStringLiteral("包材"));
    QCOMPARE(c.scalar(QStringLiteral("SELECT COUNT(*) FROM OperationLog WHERE Operation = '号码为\"00100\"的支票被修改'")).toInt(), 1);
}

void TestCheques::deleteWritesAtOnce()
{
    ScriptedDialogs dialogs;
    TfrmChecks &w = *open();
    // The first answer in the queue goes to the confirmation: Cancel keeps the row.
    dialogs.enqueue(Dialogs::Cancel);
    w.bbDelClick();
    QCOMPARE(dialogs.lastText(), QStringLiteral("编号为 \"00099\" 的支票将被删除，要继续吗？"));
    QCOMPARE(w.AdoItem->recordCount(), 1);
    dialogs.enqueue(Dialogs::Ok);
    // With Ok the row leaves the table at once; no separate save is needed.
    w.bbDelClick();
    auto &c = DM->ADOConnection1;
    QCOMPARE(c.scalar(QStringLiteral("SELECT COUNT(*) FROM [Check]")).toInt(), 0);
    QCOMPARE(c.scalar(QStringLiteral("SELECT COUNT(*) FROM OperationLog WHERE Operation = '支票记录 \"00099\" 被删除'")).toInt(), 1);
    // Refresh stays usable on the now empty list.
    QVERIFY(w.bbRefresh->isEnabled());
}

void TestCheques::capitalsAndCellsOfTheCurrentCheque()
{
    TfrmChecks &w = *open();
    DataSet &ds = *w.AdoItem;
    // The seed's 1234.5 reads as capitals ending in 角 with 整, no 分 part.
    QCOMPARE(ds.fieldByName(QStringLiteral("CNMoney")).asString(), QStringLiteral("壹仟贰佰叁拾肆元伍角整"));
    QCOMPARE(ds.fieldByName(QStringLiteral("Year")).asString(), TDM::YearToCapitals(QDate(2024, 3, 5)));
    QCOMPARE(ds.fieldByName(QStringLiteral("iMonth")).asInteger(), 3);
    // 1234.50 fills the cells from the right as 0, 5, 4, 3, 2, 1, so iM1 is "0" and iM7 is ￥.
    QCOMPARE(ds.fieldByName(QStringLiteral("iM1")).asString(), QStringLiteral("0"));
    QCOMPARE(ds.fieldByName(QStringLiteral("iM7")).asString(), QStringLiteral("￥"));
    QCOMPARE(ds.fieldByName(QStringLiteral("FactAccountNO")).asString(), QStringLiteral("6222000011112222"));
    // The detail page shows them: 亿 ... 分 left to right.
    QCOMPARE(w.amountCells.last()->text(), QStringLiteral("0"));
    QCOMPARE(w.amountCells.at(4)->text(), QStringLiteral("￥"));
    QCOMPARE(w.lbCNMoney->text(), QStringLiteral("壹仟贰佰叁拾肆元伍角整"));
    // With one cheque the Money footer equals its amount.
    QCOMPARE(w.DBGrid1->footerValue(w.DBGrid1->columnIndex(QStringLiteral("Money"))).toDouble(), 1234.5);
}

void TestCheques::fixedLayoutPage_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<double>("length");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("left");
    QTest::newRow("defaults") << QStringList() << 297.0 << 210.0 << 8.0;
    QTest::newRow("turned") << QStringList{"Orientation=1"} << 210.0 << 297.0 << 8.0;
    // Stored sizes read as tenths of a millimetre rounded to whole millimetres: 1006 gives 101,
    // 2125 gives 213.
    QTest::newRow("cheque paper")
        << QStringList{"IsUseDefaultPaper=0", "PageLength=1006", "PageWidth=2125", "LeftMargin=3"} << 101.0 << 213.0 << 3.0;
    // 打印设置 → 确定 stores its 21 x 29 cm custom paper beside 使用默认纸张.
    QTest::newRow("default paper kept") << QStringList{"IsUseDefaultPaper=1", "PageLength=2900", "PageWidth=2100"}
                                        << 297.0 << 210.0 << 8.0;
}

void TestCheques::fixedLayoutPage()
{
    QFETCH(QStringList, lines);
    QFETCH(double, length);
    QFETCH(double, width);
    QFETCH(double, left);
    // Builds the settings as the program stores them, GBK text with CRLF lines under the 支票管理
    // section.
    const IniFile settings = IniFile::fromBytes(Gbk::fromUnicode((QStringList{"[支票管理]"} + lines).join(QStringLiteral("\r\n"))));
    const ReportPage page = ChequeLayout::pageFromSettings(settings, QStringLiteral("支票管理"));
    QCOMPARE(page.height().value, length);
    QCOMPARE(page.width().value, width);
    QCOMPARE(page.leftMargin.value, left);
    // The top margin is 5 mm in every row, whatever the settings hold.
    QCOMPARE(page.topMargin.value, 5.0);
}

void TestCheques::fixedLayoutPrintsTheCheque()
{
    TfrmChecks &w = *open();
    // Prints from the window's own data set, so the current cheque is the seeded one.
    TfrmPrintCheck print(w.AdoItem, w.Caption());
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("cheque.pdf"));
    const PrintResult result = print.writePdf(pdf);
    QVERIFY2(result.written(), qPrintable(result.error));
    QCOMPARE(result.pageCount, 1);
    QString text = TestSupport::runTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    // Whitespace is stripped because pdftotext may break or space text that sits in separate
    // boxes.
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    for (const QString &expected : {QStringLiteral("壹仟贰佰叁拾肆元伍角整"), QStringLiteral("杭州纸箱厂"),
                                    QStringLiteral("工商银行西湖支行"), QStringLiteral("6222000011112222"),
                                    QStringLiteral("货款"), QStringLiteral("2024")})
        QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral(" in ") + text));
}

// The printed date parts fit their boxes: "2024" whole, not "202".
void TestCheques::dateBoxesHoldTheirText()
{
    // The default ReportPage is enough, since only the box sizes and positions are checked.
    const ReportDesign d = ChequeLayout::design(ReportPage());
    const QList<std::pair<QString, QString>> widest{{QStringLiteral("iYear"), QStringLiteral("2024")},
                                                    {QStringLiteral("iMonth"), QStringLiteral("12")},
                                                    {QStringLiteral("iDay"), QStringLiteral("28")},
                                                    {QStringLiteral("Year"), QStringLiteral("贰零贰肆")},
                                                    {QStringLiteral("Month"), QStringLiteral("零壹拾")},
                                                    {QStringLiteral("Day"), QStringLiteral("贰拾捌")}};
    for (const auto &[field, text] : widest) {
        const ReportObject *box = nullptr;
        // The box is found by the field expression it prints; if two matched, the last would be
        // kept.
        for (const ReportObject &o : d.bands().front().objects)
            if (o.text == QStringLiteral("[frxDBDetail.\"%1\"]").arg(field))
                box = &o;
        QVERIFY2(box, qPrintable(field));
        // On failure the message gives both the box width and the text width in millimetres.
        QVERIFY2(box->width >= oneLineTextWidth(box->font, text),
                 qPrintable(QStringLiteral("%1: %2 mm for %3 mm").arg(field).arg(box->width.value)
                                .arg(oneLineTextWidth(box->font, text).value)));
    }
    // Still centred where the form has its box.
    for (const ReportObject &o : d.bands().front().objects)
        if (o.text == QStringLiteral("[frxDBDetail.\"iYear\"]"))
            QCOMPARE(std::round((o.left.value + o.width.value / 2) * 10) / 10, std::round((11.9 + 9.8 / 2) * 10) / 10);
}

// Turned to on first showing, the cheque page shows the bank and the account
// the grid holds.
void TestCheques::detailShowsTheAccountAtOnce()
{
    TfrmChecks &w = *open();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTabBar *tabs = w.RzPageControl1->tabBar();
    // A real click on the tab, so the page change arrives through the same events a clerk's click
    // does.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    QTRY_COMPARE(w.RzPageControl1->currentIndex(), 1);
    // QTRY because the combo boxes are filled through events after the page changes.
    QTRY_COMPARE(w.cbPayBank->currentText(), QStringLiteral("工商银行西湖支行"));
    QCOMPARE(w.cbFactAccountNO->currentText(), QStringLiteral("6222000011112222"));
}

// Enter on the last row of the bank accounts starts a row; saved untouched, it
// is no account.
void TestCheques::bankAccountsKeepNoEmptyRow()
{
    TfrmBank &w = *m_fx->open<TfrmBank>();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    DataGrid *grid = w.DBGrid1;
    // The single seeded bank account.
    QTRY_COMPARE(grid->model()->rowCount(), 1);
    const QModelIndex last = grid->model()->index(0, grid->column(QStringLiteral("AccountNO")).section());
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(last).center());
    QTRY_COMPARE(grid->currentIndex(), last);
    // Return on the last row appends a new empty row.
    QTest::keyClick(grid, Qt::Key_Return);
    QTRY_COMPARE(grid->model()->rowCount(), 2);
    QTest::keyClick(grid, Qt::Key_Return);
    QWidget *save = nullptr;
    for (QToolBar *bar : w.findChildren<QToolBar *>())
        for (QAction *a : bar->actions())
            if (a == w.bbSave)
                save = bar->widgetForAction(a);
    // Save must sit on a tool bar for the click below to reach it.
    QVERIFY(save);
    QTRY_VERIFY(save->isEnabled());
    QTest::mouseClick(save, Qt::LeftButton);
    QTRY_VERIFY(!save->isEnabled());
    // The empty row was dropped on save: still one account in the table and one row in the grid.
    QCOMPARE(DM->ADOConnection1.scalar(QStringLiteral("SELECT COUNT(*) FROM Bank")).toInt(), 1);
    QTRY_COMPARE(grid->model()->rowCount(), 1);
}

// Ctrl+P on the register prints the list: cheque ZP0099 of 100000005.07 on a
// 28-digit account shows every glyph of its amount, its kind and its bank
// inside their cells, no value smaller than 6 pt, and no title is cut, on the
// page as rendered.
void TestCheques::printedListShowsEveryValueWhole()
{
    // Sets up list printing for this test, which Ctrl+P goes through.
    installListPrinting();
    m_fx->exec({QStringLiteral("INSERT INTO Bank (BankName, AccountNO) VALUES ('中国工商银行北京分行', "
                               "'0200001234567890123456789012')"),
                QStringLiteral("INSERT INTO [Check] (CheckType, BillNO, [Date], Payee, AccountNO, [Money]) VALUES "
                               "('转账', 'ZP0099', '2026-02-28 00:00:00', '北京某某贸易有限公司', "
                               "'0200001234567890123456789012', 100000005.07)")});
    TfrmChecks &w = *open();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // With print preview checked, Ctrl+P opens a ReportPreview instead of printing straight away.
    QVERIFY(w.bbIsPrintPreview->isChecked());
    QTRY_COMPARE(w.AdoItem->recordCount(), 2);
    // The page is read while the preview shows it: its items belong to the run.
    int amountGlyphs = -1;
    QStringList cut, missing;
    bool seen = false;
    // Runs while the preview is modal, because the prepared pages belong to the print run and are
    // gone once it closes.
    whenModal<ReportPreview>([&](ReportPreview *p) {
        const PreparedReport &page = p->report();
        if (page.pages.isEmpty())
            return;
        if (const PreparedItem *amount = PageImage::find(page, 0, QStringLiteral("100000005.07")))
            amountGlyphs = PageImage::glyphRuns(PageImage::render(page, 0), PageImage::cell(*amount));
        cut = PageImage::unreadable(page, 0);
        for (const QString &text : {QStringLiteral("种类"), QStringLiteral("转账"), QStringLiteral("中国工商银行北京分行"),
                                    QStringLiteral("0200001234567890123456789012")})
            if (!PageImage::find(page, 0, text))
                missing << text;
    }, &seen);
    w.DBGrid1->setFocus();
    QTest::keyClick(w.DBGrid1, Qt::Key_P, Qt::ControlModifier);
    QTRY_VERIFY(seen);
    QCOMPARE(amountGlyphs, 12);
    QCOMPARE(cut, QStringList());
    QCOMPARE(missing, QStringList());
}

void TestCheques::printedChequeKeepsEveryDigit_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("bank");
    QTest::addColumn<QString>("payee");
    const QString longPayee = QStringLiteral("伊宁市经济合作区天山北路某某商贸有限责任公司新疆伊犁哈萨克自治州第三分公司");
    QTest::newRow("19-digit account") << "6222021202041234567" << "中国工商银行北京分行" << "杭州纸箱厂";
    QTest::newRow("37-character payee, 19-digit account") << "6217000011112222333" << "中国工商银行北京分行" << longPayee;
    QTest::newRow("37-character payee, 28-digit account")
        << "6222000011112222333344445555" << "中国工商银行北京分行" << longPayee;
    QTest::newRow("long bank name")
        << "6217000011112222333" << "中国农业银行股份有限公司伊犁哈萨克自治州分行营业部" << longPayee;
}

// The toolbar's print button prints the cheque: every digit of the drawer's
// account on its line, the payee whole on the cheque, no value smaller than
// 6 pt or past its box, no field over another, and the stub's amount as the
// register shows it; judged on the page as rendered.
void TestCheques::printedChequeKeepsEveryDigit()
{
    QFETCH(QString, account);
    QFETCH(QString, bank);
    QFETCH(QString, payee);
    // Moves the seeded cheque onto a new bank account with the row's account and payee.
    m_fx->exec({QStringLiteral("INSERT INTO Bank (BankName, AccountNO) VALUES ('%1', '%2')").arg(bank, account),
                QStringLiteral("UPDATE [Check] SET AccountNO = '%1', Payee = '%2'").arg(account, payee)});
    TfrmChecks &w = *open();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(w.bbIsPrintPreview->isChecked());
    QStringList unreadable, shown, overlapping;
    int accountGlyphs = -1, accountLines = -1;
    bool seen = false;
    whenModal<ReportPreview>([&](ReportPreview *p) {
        const PreparedReport &page = p->report();
        if (page.pages.isEmpty())
            return;
        unreadable = PageImage::unreadable(page, 0);
        const QVector<PreparedItem> &items = page.pages.at(0).items;
        for (const PreparedItem &item : items)
            shown << item.text;
        // Each field prints inside its own box: where two boxes meet, neither has ink.
        const QImage image = PageImage::render(page, 0);
        // Every pair of items is compared; pairs whose boxes do not meet give an empty rectangle
        // and the pixel loops do not run.
        for (int i = 0; i < items.size(); ++i)
            for (int j = i + 1; j < items.size(); ++j) {
                const QRect both = PageImage::cell(items.at(i)).intersected(PageImage::cell(items.at(j)));
                bool inked = false;
                for (int y = both.top(); y <= both.bottom() && !inked; ++y)
                    for (int x = both.left(); x <= both.right() && !inked; ++x)
                        inked = PageImage::ink(image, x, y);
                // Items without text are left out, so ruled or empty boxes touching a field are
                // not reported.
                if (!items.at(i).text.isEmpty() && !items.at(j).text.isEmpty() && inked)
                    overlapping << items.at(i).text + QStringLiteral(" / ") + items.at(j).text;
            }
        if (const PreparedItem *a = PageImage::find(page, 0, account)) {
            // One glyph run per digit and a single ink line mean the account is neither cut nor
            // wrapped.
            accountGlyphs = PageImage::glyphRuns(image, PageImage::cell(*a));
            accountLines = int(PageImage::inkLines(image, PageImage::cell(*a)).size());
        }
    }, &seen);
    QWidget *print = nullptr;
    for (QToolBar *bar : w.findChildren<QToolBar *>())
        if (QWidget *button = bar->widgetForAction(w.bbPrints))
            print = button;
    QVERIFY(print);
    // The button's own face, not its menu arrow.
    QTest::mouseClick(print, Qt::LeftButton, {}, QPoint(print->height() / 2, print->height() / 2));
    QTRY_VERIFY(seen);
    QVERIFY2(unreadable.isEmpty(), qPrintable(unreadable.join(QLatin1Char('\n'))));
    QVERIFY2(overlapping.isEmpty(), qPrintable(overlapping.join(QLatin1Char('\n'))));
    QCOMPARE(accountGlyphs, int(account.size()));
    QCOMPARE(accountLines, 1);
    QVERIFY2(shown.contains(payee), qPrintable(shown.join(QLatin1Char('|'))));
    // The stub shows the amount with two decimals, 1234.50, as the register shows it.
    QVERIFY2(shown.contains(QStringLiteral("1234.50")), qPrintable(shown.join(QLatin1Char('|'))));
}

// 修改 → 出票日期, 2026-02-30, Tab: refused as every date box refuses it; the
// focus stays and the cheque keeps its date.
void TestCheques::impossibleDateIsRefused()
{
    TfrmChecks &w = *open();
    // Records message boxes shown over the window without a click answering them.
    ModalMessages messages(&w);
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.DBGrid1->setFocus();
    // F7 starts editing and turns to the detail page.
    QTest::keyClick(w.DBGrid1, Qt::Key_F7);
    QTRY_COMPARE(w.RzPageControl1->currentIndex(), 1);
    QTest::mouseClick(w.edDate, Qt::LeftButton, {}, QPoint(10, w.edDate->height() / 2));
    QTRY_VERIFY(w.edDate->hasFocus());
    // Ctrl+A selects the whole date so the typed text replaces it.
    QTest::keyClick(w.edDate, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(w.edDate, QStringLiteral("2026-02-30"));
    QTest::keyClick(w.edDate, Qt::Key_Tab);
    // Exactly one message, so refusing does not also raise a second dialog.
    QTRY_COMPARE(messages.told.size(), 1);
    QVERIFY2(messages.told.first().startsWith(QStringLiteral("'2026-02-30' 不是一个有效的日期，请重新输入！")),
             qPrintable(messages.told.first()));
    // The message box took activation away; focus is only checked once the window is active again.
    w.activateWindow();
    QTRY_VERIFY(w.edDate->hasFocus());
    // The bad text stays in the box for correcting while the field keeps the seeded date.
    QCOMPARE(w.edDate->text(), QStringLiteral("2026-02-30"));
    QCOMPARE(w.AdoItem->fieldByName(QStringLiteral("Date")).asDateTime().date(), QDate(2024, 3, 5));

    // A real date goes in.
    QTest::keyClick(w.edDate, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(w.edDate, QStringLiteral("2026-02-28"));
    QTest::keyClick(w.edDate, Qt::Key_Tab);
    QTRY_VERIFY(!w.edDate->hasFocus());
    // Still one message: the valid date was taken without a word.
    QCOMPARE(messages.told.size(), 1);
    QCOMPARE(w.AdoItem->fieldByName(QStringLiteral("Date")).asDateTime().date(), QDate(2026, 2, 28));
}


// The cheque printed from the tool bar is as large as its page was set: A4
// in a fresh folder, and still A4 once 打印设置 has been closed with 确定
// (使用默认纸张 ticked); judged on the page as rendered.
void TestCheques::chequeKeepsItsPageAfterPrintSetup()
{
    installListPrinting();
    TfrmChecks &w = *open();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QWidget *print = nullptr;
    for (QToolBar *bar : w.findChildren<QToolBar *>())
        if (QWidget *button = bar->widgetForAction(w.bbPrints))
            print = button;
    QVERIFY(print);
    // Clicks print and returns the first page's rendered size, or an empty QSize if no preview
    // appeared in time.
    const auto printedPage = [&] {
        QSize size;
        bool seen = false;
        whenModal<ReportPreview>([&](ReportPreview *p) {
            if (!p->report().pages.isEmpty())
                size = PageImage::render(p->report(), 0).size();
        }, &seen);
        QTest::mouseClick(print, Qt::LeftButton, {}, QPoint(print->height() / 2, print->height() / 2));
        if (!QTest::qWaitFor([&] { return seen; }))
            return QSize();
        return size;
    };
    // A4 at PageImage's resolution, rounded up to whole pixels as rendering does.
    const QSize a4(int(std::ceil(Units::toDevice(Mm(210), PageImage::Dpi))), int(std::ceil(Units::toDevice(Mm(297), PageImage::Dpi))));
    QCOMPARE(printedPage(), a4);

    bool setupSeen = false;
    // Closes print setup with the button named BitBtn2, which the comment above the test calls 确定.
    whenModal<TfrmPrintSetup>([](TfrmPrintSetup *d) {
        QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("BitBtn2")), Qt::LeftButton);
    }, &setupSeen);
    // Back on the register once the preview is gone.
    w.activateWindow();
    QTRY_VERIFY(w.isActiveWindow());
    w.DBGrid1->setFocus();
    // F12 on the register opens print setup.
    QTest::keyClick(w.DBGrid1, Qt::Key_F12);
    QTRY_VERIFY(setupSeen);
    // Closing setup writes a settings file named after the window caption in the print folder.
    QVERIFY(QFile::exists(AppPath + PrintDir + w.Caption() + QStringLiteral(".dat")));
    QCOMPARE(printedPage(), a4);
}

// 支票管理 in the main window's frame, 银行账户 opened from its tool bar and
// closed again (退出): the current cheque is not put into an edit, its bank
// and account still shown; Ctrl+P prints the cheque list under its own name, 另存为 (Ctrl+E)
// writes it, and 修改 edits the cheque as before.
void TestCheques::bankAccountsLeaveTheChequeListItsOwn()
{
    installListPrinting();
    QMdiArea area;
    area.resize(1280, 720);
    // The MDI area takes the window as a subwindow and deletes it with itself.
    auto *w = new TfrmChecks;
    area.addSubWindow(w);
    area.show();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    QTRY_COMPARE(w->AdoItem->recordCount(), 1);
    QWidget *bankButton = toolButton(w, w->bbBank);
    QVERIFY(bankButton && bankButton->isVisible() && bankButton->isEnabled());
    QTest::mouseClick(bankButton, Qt::LeftButton);
    QPointer<TfrmBank> banks;
    // The assignment inside the check keeps polling until the bank accounts dialog is the active
    // modal widget.
    QTRY_VERIFY((banks = qobject_cast<TfrmBank *>(QApplication::activeModalWidget())));
    QVERIFY(QTest::qWaitForWindowExposed(banks.data()));
    QTRY_COMPARE(banks->AdoItem->recordCount(), 1);
    // As wide as it opens on a desktop, where its tool bar shows 退出.
    banks->resize(800, banks->height());
    QWidget *exitButton = toolButton(banks, banks->bbExit);
    QVERIFY(exitButton && exitButton->isVisible() && exitButton->isEnabled());
    QTest::mouseClick(exitButton, Qt::LeftButton);
    // QPointer turns null once the dialog is destroyed, so exit must delete it, not just hide it.
    QTRY_VERIFY(!banks);
    area.activateWindow();
    QTRY_VERIFY(area.isActiveWindow());
    // The cheque's bank and account still shown, the cheque not in an edit.
    QCOMPARE(w->cbPayBank->currentText(), QStringLiteral("工商银行西湖支行"));
    QCOMPARE(w->cbFactAccountNO->currentText(), QStringLiteral("6222000011112222"));
    // Closing the bank accounts must not have put the current cheque into Edit.
    QCOMPARE(w->AdoItem->state(), DataSet::Browse);

    QStringList texts;
    bool seen = false;
    whenModal<ReportPreview>([&](ReportPreview *p) {
        for (const PreparedItem &item : p->report().pages.value(0).items)
            texts << item.text;
    }, &seen);
    w->DBGrid1->setFocus();
    QTest::keyClick(w->DBGrid1, Qt::Key_P, Qt::ControlModifier);
    QTRY_VERIFY(seen);
    // The list prints under the register's title with its cheque, not under the bank accounts
    // title.
    QVERIFY2(texts.contains(QStringLiteral("支票管理")) && texts.contains(QStringLiteral("00099"))
                 && !texts.contains(QStringLiteral("银行账户")),
             qPrintable(texts.join(QLatin1Char('|'))));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("支票.xlsx"));
    // Answers the save-name prompt with the temporary path, so Ctrl+E writes there.
    Prompt::ScriptedSaveName name([&](const QString &) { return path; });
    ScriptedDialogs dialogs;   // no program opens the file here: said so
    // Back in the window once the preview is gone (the offscreen platform leaves it inactive).
    area.activateWindow();
    QTRY_VERIFY(area.isActiveWindow());
    w->DBGrid1->setFocus();
    QTest::keyClick(w->DBGrid1, Qt::Key_E, Qt::ControlModifier);
    QTRY_VERIFY(QFile::exists(path));
    const WorkbookReader book(path);
    QVERIFY(book.rows().size() >= 2);
    // Row 1 of the workbook must carry the cheque number.
    QVERIFY(book.rows().at(1).contains(QStringLiteral("00099")));

    QCOMPARE(w->AdoItem->state(), DataSet::Browse);
    // Saving the file left nothing to save in the window.
    QVERIFY(!w->bbSave->isEnabled());
    QCOMPARE(w->cbPayBank->currentText(), QStringLiteral("工商银行西湖支行"));
    QTest::keyClick(w->DBGrid1, Qt::Key_F7);
    // F7 still starts editing with the bank kept, as before the bank accounts were opened.
    QTRY_COMPARE(w->AdoItem->state(), DataSet::Edit);
    QCOMPARE(w->cbPayBank->currentText(), QStringLiteral("工商银行西湖支行"));
}

QTEST_MAIN(TestCheques)
#include "tst_cheques.moc"
