// The shipping workbench's list and waybill-number work: one row per trade, the
// filters on both kinds of database, ticks and ranges, copy-down, the number
// fill, the number import and the manual shipped mark.
#include "foundation/DataModule.h"
#include "orders/shipping/SaleZTC.h"
#include "orders/shipping/ShippingSql.h"
#include "platform/db/Dialect.h"
#include "platform/ini/IniFile.h"
#include "platform/web/Browser.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/Dialogs.h"
#include "foundation/Api.h"
#include "orders/shipping/ShipRun.h"
#include "tests/fakes/FakeGateway.h"
#include "tests/orders/ImportFixture.h"
#include "tests/orders/ShippingFixture.h"
#include "tests/support/WindowFixture.h"
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QLabel>
#include <QtTest>
#include <QProgressBar>
#include <QTabBar>
#include <QTabWidget>
#include <memory>

using namespace ShippingFixture;

class TestShippingWorkbench : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void oneRowPerTrade();
    void tradesWithoutListNO();
    void filterSql_data();
    void filterSql();
    void filtersSelectTrades();
    void printBatchDays();
    void rangeTicksAndTickAll();
    void copyDown();
    void fillNumbers_data();
    void fillNumbers();
    void importNumbers();
    void importNeedsEveryColumn();
    void markTickedShipped();
    void incompleteTradesNeedNoBrowser();
    void networkFailureStopsTheRunAndSaysSo_data();
    void networkFailureStopsTheRunAndSaysSo();
    void ordersNotOnAPlatformAreNamed_data();
    void ordersNotOnAPlatformAreNamed();
    void markedOrdersNotOnAPlatformAreLeft_data();
    void markedOrdersNotOnAPlatformAreLeft();
    void shippedTradesAreSentAgainOnlyWhenAsked_data();
    void shippedTradesAreSentAgainOnlyWhenAsked();
    void stoppedRunNamesOnlyTradesNotSent();
    void questionAboutManyShippedTradesKeepsItsQuestion();

private:
    TfrmSaleZTC *open();
    // Clicks the tab as a user would, then waits until the page control has switched to it.
    static void showTab(TfrmSaleZTC *w, int tab);
    // The fake platform on the gateway address, with the account of 店A.
    void useGateway(FakeGateway &gw);
    // 订单状态 emptied and 查询 (Ctrl+F): trades of every state are listed.
    static void listEveryState(TfrmSaleZTC *w);
    // OrderNO of every record in AdoItem, in list order.
    QStringList listedTrades(TfrmSaleZTC *w);
    // Ticks each named trade by locating it, setting IsGet1 and posting. QVERIFY fails the test
    // when a trade is not listed.
    void tick(TfrmSaleZTC *w, const QStringList &orderNOs);

    // Holds the browser storage for the whole test case; it is handed to Browser once, in
    // initTestCase.
    QTemporaryDir m_profile;
    std::unique_ptr<WindowFixture> m_fx;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
};

void TestShippingWorkbench::initTestCase()
{
    // Browser storage goes to a temporary folder that lives as long as the test object.
    Browser::setStorageFolder(m_profile.path());
}

void TestShippingWorkbench::init()
{
    // Nothing answers there: the consign pages the list opens fail at once.
    m_fx = std::make_unique<WindowFixture>(QStringList{"LogisticsHost=http://127.0.0.1:9"});
    QVERIFY(m_fx->isValid());
    // State numbers for awaiting shipment (2) and shipped (3); the OrderStateNO checks in these
    // tests compare against them.
    WaitShipStateNO = QStringLiteral("2");
    ShippedStateNO = QStringLiteral("3");
    m_dialogs = std::make_unique<ScriptedDialogs>();
    // Cleared so tests can count the dialogs their own actions showed.
    Dialogs::clearHistory();
}

void TestShippingWorkbench::cleanup()
{
    m_dialogs.reset();
    m_fx.reset();
}

TfrmSaleZTC *TestShippingWorkbench::open()
{
    return m_fx->open<TfrmSaleZTC>();
}

void TestShippingWorkbench::showTab(TfrmSaleZTC *w, int tab)
{
    QTabBar *tabs = w->RzPageControl1->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(tab).center());
    // The switch may arrive through the event loop, so the comparison is retried until it holds.
    QTRY_COMPARE(w->RzPageControl1->currentIndex(), tab);
}

void TestShippingWorkbench::useGateway(FakeGateway &gw)
{
    QVERIFY(gw.listen());
    gw.setSecret(QStringLiteral("s3cret"));
    gw.loadRecordedAnswers();
    IniFile(SettingFilePath()).writeString(SettingKeys::UserSection, ApiSettings::GatewayKey, gw.url().toString());
    // The secret matches the one given to the gateway, so requests signed for 店A pass its
    // signature check.
    m_fx->exec({"INSERT INTO [Account] (AccountType, UserName, AppKey, AppSecret, SessionKey) "
                "VALUES ('淘宝', '店A', 'keyA', 's3cret', 'session')"});
}

void TestShippingWorkbench::listEveryState(TfrmSaleZTC *w)
{
    w->RzComboBox1->setFocus();
    // Focus must have arrived before the keys are sent, or Delete and Ctrl+F would reach another
    // widget.
    QTRY_VERIFY(w->RzComboBox1->hasFocus());
    // Selecting all the text first makes Delete clear the state filter entirely.
    w->RzComboBox1->lineEdit()->selectAll();
    QTest::keyClick(w->RzComboBox1, Qt::Key_Delete);
    QTest::keyClick(w->RzComboBox1, Qt::Key_F, Qt::ControlModifier);
}

QStringList TestShippingWorkbench::listedTrades(TfrmSaleZTC *w)
{
    QStringList out;
    DataSet *d = w->AdoItem;
    // Reads each row through valueAt by row and field index, without calling any navigation.
    const int no = d->fieldByName("OrderNO").index();
    for (int r = 0; r < d->recordCount(); ++r)
        out << d->valueAt(r, no).toString();
    return out;
}

void TestShippingWorkbench::tick(TfrmSaleZTC *w, const QStringList &orderNOs)
{
    for (const QString &no : orderNOs) {
        // locate makes the trade the current record, so that edit and post act on it.
        QVERIFY(w->AdoItem->locate("OrderNO", {no}));
        w->AdoItem->edit();
        w->AdoItem->fieldByName("IsGet1").setValue(true);
        w->AdoItem->post();
    }
}

void TestShippingWorkbench::oneRowPerTrade()
{
    // X-1 and X-2 are lines of trade X and Y is a second trade. Z, ticked and in state 4, is no
    // longer awaiting shipment.
    insert({"X-1", "X", "圆通", ""});
    insert({"X-2", "X", "圆通", "", QStringLiteral("店A"), 1, 2, false});
    insert({"Y", "Y", "申通", "", QStringLiteral("店A"), 2});
    insert({"Z", "Z", "申通", "", QStringLiteral("店A"), 3, 4});   // no longer awaiting shipment

    TfrmSaleZTC *w = open();

    // Trade X shows only by its first line, so two rows are listed.
    QCOMPARE(listedTrades(w), (QStringList{"X-1", "Y"}));
    // Every listed trade lost its tick when the list was read; the one outside the list kept it.
    QCOMPARE(DM->ADOConnection1.scalar("SELECT COUNT(*) FROM [Order] WHERE IsGet1<>0").toInt(), 1);
    QVERIFY(value("Z", "IsGet1").toBool());
    // The status panel shows the count of 2 listed trades.
    QVERIFY(w->StatusPanel0->text().contains("2"));
    // The state filter opens on 等待发货.
    QCOMPARE(w->RzComboBox1->currentText(), QStringLiteral("等待发货"));
    // The product number filter is hidden, and its label with it.
    QTRY_VERIFY(w->RzEdit1->isVisible());
    for (const QLabel *label : w->findChildren<QLabel *>())
        QVERIFY2(!(label->isVisible() && label->text() == QStringLiteral("货号：")), "a label without its field");
}

void TestShippingWorkbench::tradesWithoutListNO()
{
    // Lines a run has not yet given their trade key: each trade is still one row.
    m_fx->exec({"INSERT INTO [Order] (OrderNO, ListNO, RecNO, OrderStateNO) VALUES "
                "('W-1', NULL, 1, 2), ('W-2', NULL, 1, 2), ('V', NULL, 1, 2), ('U-1', '', 1, 2), ('U-2', '', 1, 2), "
                "('X-1', 'X', 1, 2), ('X-2', 'X', 1, 2)"});
    // Pasted addresses have no order number at all: each parcel is a row of its
    // own, a line without a parcel key too.
    m_fx->exec({"INSERT INTO [Order] (OrderNO, ListNO, RecNO, OrderStateNO, EmployeeName) VALUES "
                "(NULL, NULL, 7, 2, 'P7'), ('', '', 8, 2, 'P8a'), (NULL, NULL, 8, 2, 'P8b'), "
                "(NULL, NULL, NULL, 2, 'N1'), (NULL, NULL, 0, 2, 'N2')"});
    TfrmSaleZTC *w = open();
    QStringList trades = listedTrades(w);
    trades.sort();
    // The expected rows are one each for trades W, V, U and X, shown by their first line even
    // without a ListNO, plus four rows with no order number.
    QCOMPARE(trades, (QStringList{"", "", "", "", "U-1", "V", "W-1", "X-1"}));
    QStringList names;
    for (int r = 0; r < w->AdoItem->recordCount(); ++r)
        names << w->AdoItem->valueAt(r, w->AdoItem->fieldByName("EmployeeName").index()).toString();
    names.removeAll(QString());
    names.sort();
    // P8a and P8b share RecNO 8 and make one row. N1 and N2, with RecNO NULL and 0, each keep a
    // row of their own.
    QCOMPARE(names, (QStringList{"N1", "N2", "P7", "P8a"}));
}

// Each row sets one filter and gives the condition expected after WHERE 1=1. Text is trimmed,
// wrapped in % signs and has quotes doubled, while a print batch keeps its own wildcard. Numbers
// are compared without quotes, blank text adds nothing, and dates run from midnight of the first
// day to 23:59:59 of the last.
void TestShippingWorkbench::filterSql_data()
{
    QTest::addColumn<QString>("databaseType");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("condition");
    QTest::newRow("order number") << "ACCESS" << "orderNO" << " 12 " << " AND (OrderNO like '%12%')";
    QTest::newRow("quote in a buyer") << "MSSQL" << "buyer" << "O'Neil" << " AND (TaobaoName like '%O''Neil%')";
    QTest::newRow("print batch as typed") << "MSSQL" << "printBatch" << "261201%" << " AND (PrintBatch like '261201%')";
    QTest::newRow("flag") << "ACCESS" << "sellTag" << "2" << " AND SellTag=2";
    QTest::newRow("state") << "MSSQL" << "stateNO" << "2" << " AND (OrderStateNO = 2)";
    QTest::newRow("blank adds nothing") << "ACCESS" << "express" << "   " << "";
    QTest::newRow("dates") << "MSSQL" << "dates" << ""
                           << " AND (OrderDate BETWEEN '2026-12-01 00:00:00' AND '2026-12-13 23:59:59')";
}

void TestShippingWorkbench::filterSql()
{
    QFETCH(QString, databaseType);
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, condition);
    ShippingSql::Filters f;
    if (field == "orderNO") f.orderNO = text;
    if (field == "buyer") f.buyer = text;
    if (field == "printBatch") f.printBatch = text;
    // The flag filter is numeric; the other fields take text.
    if (field == "sellTag") f.sellTag = text.toInt();
    if (field == "stateNO") f.stateNO = text;
    if (field == "express") f.express = text;
    if (field == "dates") {
        f.useDates = true;
        f.from = QDate(2026, 12, 1);
        f.to = QDate(2026, 12, 13);
    }
    // The dialect is chosen by the database-type string, so the rows cover both ACCESS and MSSQL.
    const ShippingSql::ListQuery q = ShippingSql::BuildShippingQuery(Dialect::forDatabaseType(databaseType), f);
    QCOMPARE(q.where, " WHERE 1=1" + condition);
    // The where clause sits just before the fixed ordering by PrintBatch, RecNO and OrderNO.
    QVERIFY(q.sql.endsWith(q.where + " ORDER BY PrintBatch, RecNO, OrderNO"));
}

void TestShippingWorkbench::filtersSelectTrades()
{
    // The ninth value is the buyer, stored in TaobaoName, which the buyer filter searches.
    insert({"A1", "A1", "圆通", "", QStringLiteral("店A"), 1, 2, false, "O'Neil"});
    insert({"B1", "B1", "申通", "", QStringLiteral("店B"), 2, 2, false, "bob"});
    TfrmSaleZTC *w = open();
    w->RzEdit6->setText("O'Neil");
    w->bbFindClick();
    QCOMPARE(listedTrades(w), QStringList{"A1"});
    w->RzEdit6->clear();
    w->RzComboBox5->setCurrentText(QStringLiteral("店B"));
    w->bbFindClick();
    QCOMPARE(listedTrades(w), QStringList{"B1"});
    // The seller filter is cleared first, so the unknown state alone empties the last list.
    w->RzComboBox5->setCurrentText(QString());
    w->RzComboBox1->setCurrentText(QStringLiteral("没有这个状态"));
    w->bbFindClick();
    QVERIFY(listedTrades(w).isEmpty());
}

void TestShippingWorkbench::printBatchDays()
{
    DM->ADOConnection1.exec("INSERT INTO [Order] (OrderNO, ListNO, OrderStateNO, PrintBatch) VALUES "
                            "('1','1',2,'261201090000'), ('2','2',2,'261201150000'), ('3','3',2,'261202080000'), "
                            "('4','4',3,'261203080000'), ('5','5',2,'')");
    // Only batches of state 2 are offered and the empty batch is left out. Each day appears first
    // as its first six characters plus %, newest day first, followed by the full batches, newest
    // first.
    QCOMPARE(ShippingSql::PrintBatchEntries(DM->ADOConnection1, "2"),
             (QStringList{"261202%", "261201%", "261202080000", "261201150000", "261201090000"}));
    TfrmSaleZTC *w = open();
    // A day entry lists both of that day's batches through its LIKE pattern.
    w->RzComboBox7->setCurrentText("261201%");
    w->bbFindClick();
    QCOMPARE(listedTrades(w), (QStringList{"1", "2"}));
}

void TestShippingWorkbench::rangeTicksAndTickAll()
{
    {
        // One transaction around the 320 inserts.
        Transaction tx(DM->ADOConnection1);
        for (int i = 1; i <= 320; ++i)
            insert({QString::number(10000 + i), QString::number(10000 + i), "圆通", "", QStringLiteral("店A"), i, 2, false});
        tx.commit();
    }
    TfrmSaleZTC *w = open();
    QCOMPARE(w->AdoItem->recordCount(), 320);
    // markRange is given the end before the start; the fields checked below show it keeps them in
    // ascending order.
    w->markRange(300, 256);
    QCOMPARE(w->FRangeStart, 256);
    QCOMPARE(w->FRangeEnd, 300);
    w->bbGetExecute();
    // RecNO 256 to 300 inclusive: 300 - 256 + 1 = 45 ticked trades.
    QCOMPARE(DM->ADOConnection1.scalar("SELECT COUNT(*) FROM [Order] WHERE IsGet1<>0").toInt(), 45);
    QCOMPARE(DM->ADOConnection1.scalar("SELECT MIN(RecNO) FROM [Order] WHERE IsGet1<>0").toInt(), 256);
    QCOMPARE(DM->ADOConnection1.scalar("SELECT MAX(RecNO) FROM [Order] WHERE IsGet1<>0").toInt(), 300);

    // The current record is set before tick-all to check that it returns to record 17 afterwards.
    w->AdoItem->setRecNo(17);
    w->bbGetAllExecute();
    QCOMPARE(DM->ADOConnection1.scalar("SELECT COUNT(*) FROM [Order] WHERE IsGet1<>0").toInt(), 320);
    QCOMPARE(w->AdoItem->recNo(), 17);

    // A re-read clears the ticks of every listed trade.
    w->bbRefreshClick();
    QCOMPARE(DM->ADOConnection1.scalar("SELECT COUNT(*) FROM [Order] WHERE IsGet1<>0").toInt(), 0);
}

void TestShippingWorkbench::copyDown()
{
    // Only trade 2 has a company, 韵达, which copy-down is to spread.
    for (int i = 1; i <= 4; ++i)
        insert({QString::number(i), QString::number(i), i == 2 ? "韵达" : "", "", QStringLiteral("店A"), i, 2, false});
    TfrmSaleZTC *w = open();
    // The range covers trades 2 to 4, so trade 2 is its first row and the source of the copy.
    w->markRange(2, 4);
    w->DBGrid1->setCurrentColumn(w->DBGrid1->columnIndex("Express"));

    // Cancel at the confirmation leaves the range as it was.
    m_dialogs->enqueue(Dialogs::Cancel);
    w->bbTheSameExecute();
    QVERIFY(value("3", "Express").toString().isEmpty());

    m_dialogs->enqueue(Dialogs::Ok);
    w->bbTheSameExecute();
    QCOMPARE(Dialogs::history().last().text, QStringLiteral("真的要执行选中区域的值自动复制的操作吗？"));
    for (const char *no : {"2", "3", "4"})
        QCOMPARE(value(no, "Express").toString(), QStringLiteral("韵达"));
    QVERIFY(value("1", "Express").toString().isEmpty());

    // Only the company and number columns are copied.
    Dialogs::clearHistory();
    w->DBGrid1->setCurrentColumn(w->DBGrid1->columnIndex("TaobaoName"));
    // On any column other than company and number, not even the question is asked.
    w->bbTheSameExecute();
    QVERIFY(Dialogs::history().isEmpty());
}

// Trades 1 and 2 use 圆通 and trade 3 uses 申通, so a fill starting at trade 1 stops after at most two
// numbers. The stored value is the next number to hand out. A refused overwrite keeps A002 for the
// next fill, and in 'end reached' the end A001 allows a single number.
void TestShippingWorkbench::fillNumbers_data()
{
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("existing");      // number already on the second trade
    QTest::addColumn<int>("overwrite");         // answer to the overwrite question, 0: not asked
    QTest::addColumn<QStringList>("numbers");   // of the three trades afterwards
    QTest::addColumn<QString>("stored");        // [圆通] ExpressNO afterwards
    QTest::newRow("stops at another company") << "" << "" << 0 << QStringList{"A001", "A002", ""} << "A003";
    // The next fill goes on after the range that ran out.
    QTest::newRow("end reached") << "A001" << "" << 0 << QStringList{"A001", "", ""} << "A002";
    QTest::newRow("overwrite agreed") << "" << "OLD" << int(Dialogs::Yes) << QStringList{"A001", "A002", ""} << "A003";
    QTest::newRow("overwrite refused") << "" << "OLD" << int(Dialogs::No) << QStringList{"A001", "OLD", ""} << "A002";
}

void TestShippingWorkbench::fillNumbers()
{
    QFETCH(QString, end);
    QFETCH(QString, existing);
    QFETCH(int, overwrite);
    QFETCH(QStringList, numbers);
    QFETCH(QString, stored);
    insert({"1", "1", "圆通", "", QStringLiteral("店A"), 1, 2, false});
    insert({"2", "2", "圆通", existing, QStringLiteral("店A"), 2, 2, false});
    insert({"3", "3", "申通", "", QStringLiteral("店A"), 3, 2, false});
    QString askedFor;
    // Replaces the number dialog with a fixed answer of mode 0 and a sequence built from A001, 1
    // and the row's end. askedFor captures the company the dialog was opened for.
    TfrmSaleZTC::askFillNumbers = [&](const QString &company, const QString &, const QString &, QWidget *) {
        askedFor = company;
        WaybillNumbers::RoundAnswer a;
        a.mode = 0;
        a.sequence = {"A001", 1, end};
        return std::optional<WaybillNumbers::RoundAnswer>(a);
    };
    TfrmSaleZTC *w = open();
    // The fill starts from the current record, moved to the first trade.
    w->AdoItem->first();
    // Only rows with a number already on trade 2 meet the overwrite question, so only they queue
    // an answer.
    if (overwrite)
        m_dialogs->enqueue(Dialogs::Button(overwrite));
    w->bbAddExpressNOExecute();

    QCOMPARE(askedFor, QStringLiteral("圆通"));
    QCOMPARE(QStringList({value("1", "ExpressNO").toString(), value("2", "ExpressNO").toString(),
                          value("3", "ExpressNO").toString()}),
             numbers);
    // The next number is stored per company, under the company's section of the settings file.
    QCOMPARE(IniFile(SettingFilePath()).readString("圆通", "ExpressNO"), stored);
    // After the fill, the current module name is expected to be the form's caption.
    QCOMPARE(CurrentModuleName, w->Caption());
    // askFillNumbers is static, so it is reset to keep the stub out of later tests.
    TfrmSaleZTC::askFillNumbers = {};
}

void TestShippingWorkbench::importNumbers()
{
    insert({"P-1", "P", "", "", QStringLiteral("店A"), 1, 2, false, "alice"});
    insert({"P-2", "P", "", "", QStringLiteral("店A"), 1, 2, false, "alice"});
    insert({"Q", "Q", "", "", QStringLiteral("店A"), 2, 2, false, "alice"});
    insert({"R", "R", "", "", QStringLiteral("店A"), 3, 2, false, "bob"});
    insert({"S", "S", "", "", QStringLiteral("店A"), 4, 3, false, "bob"});   // shipped already
    const QString file = m_fx->folder().filePath("numbers.xlsx");
    // alice's row names order P, bob's names no order, and carol's has no number.
    QVERIFY(ImportFixture::writeXlsx(file, {{{"买家ID", "订单号", "快递单号", "快递公司"},
                                             {"alice", "P", "YT1", "圆通"},
                                             {"bob", "", "ST1", "申通"},
                                             {"carol", "", "", "申通"}}}));
    TfrmSaleZTC *w = open();
    // The file chooser and the modal dialog are stubbed, so the import runs without user input.
    w->chooseImportFile = [&](const QString &, const QString &) { return file; };
    w->showModal = [](QDialog &) { return int(QDialog::Accepted); };
    w->bbIntroduceClick();

    // Trade P's number and company reach both its lines. alice's other trade, Q, is untouched
    // because the row names P.
    QCOMPARE(value("P-1", "ExpressNO").toString(), QStringLiteral("YT1"));
    QCOMPARE(value("P-2", "Express").toString(), QStringLiteral("圆通"));
    QVERIFY(value("Q", "ExpressNO").toString().isEmpty());
    // bob's row names no order, so R, awaiting shipment, takes its number while the shipped S does
    // not.
    QCOMPARE(value("R", "ExpressNO").toString(), QStringLiteral("ST1"));
    QVERIFY(value("S", "ExpressNO").toString().isEmpty());
    // carol's empty row is passed over without a message.
    QVERIFY(Dialogs::history().isEmpty());
    // The progress bar is hidden again when the import ends.
    QVERIFY(!w->ProgressBar1->isVisible());
}

void TestShippingWorkbench::importNeedsEveryColumn()
{
    insert({"P", "P", "", "", QStringLiteral("店A"), 1, 2, false, "alice"});
    const QString file = m_fx->folder().filePath("numbers.xlsx");
    // The sheet lacks the company column.
    QVERIFY(ImportFixture::writeXlsx(file, {{{"买家ID", "订单号", "快递单号"}, {"alice", "P", "YT1"}}}));
    TfrmSaleZTC *w = open();
    w->chooseImportFile = [&](const QString &, const QString &) { return file; };
    w->showModal = [](QDialog &) { return int(QDialog::Accepted); };
    w->bbIntroduceClick();

    // The import stops with a message naming the missing column, and nothing is written.
    QCOMPARE(m_dialogs->lastText(), QStringLiteral("在导入数据中，未找到“快递公司”列，导入失败！"));
    QVERIFY(value("P", "ExpressNO").toString().isEmpty());
}

void TestShippingWorkbench::markTickedShipped()
{
    insert({"X-1", "X", "圆通", "1"});
    insert({"X-2", "X", "圆通", "1", QStringLiteral("店A"), 1, 2, false});
    insert({"Y", "Y", "圆通", "2", QStringLiteral("店A"), 2, 2, false});
    insert({"V", "V", "圆通", "3", QStringLiteral("店B"), 3, 2, false});
    TfrmSaleZTC *w = open();
    tick(w, {"X-1", "V"});
    // V is ticked but no longer listed: the mark is for the trades in view.
    w->RzComboBox5->setCurrentText(QStringLiteral("店A"));
    w->bbFindClick();
    // Sets V's tick straight in the database, so it is surely ticked when the mark runs.
    DM->ADOConnection1.exec("UPDATE [Order] SET IsGet1=1 WHERE OrderNO='V'");
    // X-1 is ticked again after the re-read.
    tick(w, {"X-1"});

    m_dialogs->enqueue(Dialogs::Ok);
    // The mark asks for confirmation, answered with the queued Ok.
    w->N4Click();

    // Both lines of trade X are marked, although only X-1 was ticked.
    for (const char *no : {"X-1", "X-2"}) {
        QCOMPARE(value(no, "OrderStateNO").toInt(), 3);
        QCOMPARE(value(no, "OrderState").toString(), QStringLiteral("设为已发货"));
    }
    QCOMPARE(value("Y", "OrderStateNO").toInt(), 2);
    QCOMPARE(value("V", "OrderStateNO").toInt(), 2);
}

void TestShippingWorkbench::incompleteTradesNeedNoBrowser()
{
    // N1 lacks a waybill number and N2 a company, so neither trade is complete.
    insert({"N1", "N1", "圆通", ""});
    insert({"N2", "N2", "", "", QStringLiteral("店A"), 2});
    TfrmSaleZTC *w = open();
    w->bbGetAllExecute();
    w->bbStartExecute();
    for (const char *no : {"N1", "N2"})
        QCOMPARE(value(no, "FH_Error").toString(), QStringLiteral("未能执行发货，物流信息不完整"));
    // Once the run ends, the form may close again and Start is enabled.
    QVERIFY(w->FCanClose);
    QVERIFY(w->bbStart->isEnabled());
}

// 发货 (F9) on the API tab over five trades, the gateway silent for the second
// or closing its connection unanswered: the request went out once and may have
// shipped the trade. The run stops, says so and names the three trades it did
// not send, whose 提示信息 says so too. The trades the run shipped, and the one
// that may have shipped, lose their tick: a second F9 sends only the three.
void TestShippingWorkbench::networkFailureStopsTheRunAndSaysSo_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("result");
    QTest::newRow("silent") << "silent" << QStringLiteral("平台未在规定时间内应答，可能已发货，请到平台核实后再发货");
    QTest::newRow("connection dropped") << "drop" << QStringLiteral("与平台接口的连接在应答前中断，可能已发货，请到平台核实后再发货");
    // The gateway took the request and answered with its error page.
    QTest::newRow("HTTP 500") << "500" << QStringLiteral("平台接口应答出错（HTTP 500），可能已发货，请到平台核实后再发货");
    // HTTP 200, but no answer of the interface: the request reached the platform all the same.
    QTest::newRow("a web page") << "page" << QStringLiteral("平台接口的应答无法识别，可能已发货，请到平台核实后再发货");
    QTest::newRow("an empty body") << "empty" << QStringLiteral("平台接口的应答为空，可能已发货，请到平台核实后再发货");
}

void TestShippingWorkbench::networkFailureStopsTheRunAndSaysSo()
{
    QFETCH(QString, failure);
    QFETCH(QString, result);
    FakeGateway gw;
    useGateway(gw);
    const QStringList trades{"T41", "T42", "T43", "T44", "T45"};
    for (int i = 0; i < trades.size(); ++i)
        insert({trades[i], trades[i], "圆通", QStringLiteral("Y%1").arg(i), QStringLiteral("店A"), i + 1});
    // Each failure is set off only by T42, the second trade.
    const auto second = [](const FakeGateway::Request &r) { return r.field(QStringLiteral("tid")) == QLatin1String("T42"); };
    if (failure == QLatin1String("drop"))
        gw.setDropWhen(second);
    else if (failure == QLatin1String("500"))
        gw.setStatusWhen(500, second);
    else if (failure == QLatin1String("page"))
        gw.setPageWhen("<html><head><title>登录</title></head><body>请先登录网络</body></html>", second);
    else if (failure == QLatin1String("empty"))
        gw.setPageWhen(QByteArray(), second);
    else
        gw.setStallWhen(second);

    TfrmSaleZTC *w = open();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // Only the silent case uses a short timeout. The others get a long one, so that the failure
    // comes from the gateway itself and not from the timeout.
    w->apiShipper().timeoutMs = failure == QLatin1String("silent") ? 300 : 10000;
    // Tab 1 is the API tab.
    showTab(w, 1);
    tick(w, trades);
    w->DBGrid1->setFocus();
    QTest::keyClick(w->DBGrid1, Qt::Key_F9);
    // The test takes the start button's return to enabled as the end of the run.
    QTRY_VERIFY(w->bbStart->isEnabled());

    // A resent request would come at once: give it the time to arrive.
    QTest::qWait(300);
    // T41 was shipped and T42 sent once; no request came after it.
    QCOMPARE(gw.fieldOfRequests(QStringLiteral("tid")), (QStringList{"T41", "T42"}));
    QCOMPARE(Dialogs::history().size(), 1);
    const QString told = Dialogs::history().first().text;
    QVERIFY2(told.contains(QStringLiteral("T42")) && told.contains(QStringLiteral("可能已在平台发货"))
                 && told.contains(QStringLiteral("发货已中止")) && told.contains(QStringLiteral("以下3个订单未发送"))
                 && told.contains(QStringLiteral("T43、T44、T45")) && !told.contains(QStringLiteral("网络出错")),
             qPrintable(told));
    QCOMPARE(value("T41", "OrderStateNO").toInt(), 3);
    QCOMPARE(value("T42", "OrderStateNO").toInt(), 2);
    QCOMPARE(value("T42", "FH_Error").toString(), result);
    for (const char *no : {"T43", "T44", "T45"}) {
        QCOMPARE(value(no, "FH_Error").toString(), ShipRun::notSentText());
        QCOMPARE(value(no, "OrderStateNO").toInt(), 2);
    }
    // T41 and T42 lost their tick, and the three trades not sent kept theirs.
    QCOMPARE(DM->ADOConnection1.column("SELECT OrderNO FROM [Order] WHERE IsGet1<>0 ORDER BY OrderNO"),
             (QStringList{"T43", "T44", "T45"}));

    // Every failure trigger is removed so the second run goes through.
    gw.setStallWhen({});
    gw.setDropWhen({});
    gw.setStatusWhen(200, {});
    gw.setPageWhen({}, {});
    gw.clearRequests();
    Dialogs::clearHistory();
    // The second F9 sends only the trades still ticked.
    QTest::keyClick(w->DBGrid1, Qt::Key_F9);
    QTRY_VERIFY(w->bbStart->isEnabled());
    QVERIFY2(Dialogs::history().isEmpty(), qPrintable(Dialogs::history().value(0).text));
    QCOMPARE(gw.fieldOfRequests(QStringLiteral("tid")), (QStringList{"T43", "T44", "T45"}));
    for (const char *no : {"T43", "T44", "T45"})
        QCOMPARE(value(no, "OrderStateNO").toInt(), 3);
    // T41's earlier success text stays as it was.
    QCOMPARE(value("T41", "FH_Error").toString(), QStringLiteral("Api发货成功"));
    // The trade that may have shipped waits for the clerk, who has checked the platform.
    QCOMPARE(value("T42", "OrderStateNO").toInt(), 2);
    QCOMPARE(value("T42", "FH_Error").toString(), result);
}

void TestShippingWorkbench::ordersNotOnAPlatformAreNamed_data()
{
    QTest::addColumn<int>("tab");
    QTest::newRow("网店接口") << 0;
    QTest::newRow("API高速接口") << 1;
}

// 发货 (F9) with a pasted order and a hand-made one ticked: neither has a trade
// on a platform to mark shipped. Nothing is sent for them; the clerk is told
// which they are and the command that marks them (右键 → 将勾选行设为已发货),
// and they stay ticked for it.
void TestShippingWorkbench::ordersNotOnAPlatformAreNamed()
{
    QFETCH(int, tab);
    // A pasted order has NULL OrderNO and ListNO; it is inserted already ticked.
    m_fx->exec({QStringLiteral("INSERT INTO [Order] (OrderNO, ListNO, RecNO, EmployeeName, Express, ExpressNO, OrderStateNO, "
                               "IsGet1, OrderDate) VALUES (NULL, NULL, 7, '赵敏', '圆通', 'YT7', 2, 1, '2026-12-01 10:00:00')")});
    // A hand-made order with its own number and no platform trade behind it.
    insert({"20261201-001", "20261201-001", "申通", "ST1"});
    TfrmSaleZTC *w = open();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QTabBar *tabs = w->RzPageControl1->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(tab).center());
    QTRY_COMPARE(w->RzPageControl1->currentIndex(), tab);
    // Waits for both orders to be listed after the tab switch.
    QTRY_COMPARE(w->AdoItem->recordCount(), 2);
    for (int r = 0; r < 2; ++r) {
        // recNo counts from 1, hence r + 1.
        w->AdoItem->setRecNo(r + 1);
        w->AdoItem->edit();
        w->AdoItem->fieldByName("IsGet1").setValue(true);
        w->AdoItem->post();
    }
    w->DBGrid1->setFocus();
    QTest::keyClick(w->DBGrid1, Qt::Key_F9);
    QTRY_VERIFY(w->bbStart->isEnabled());
    QTRY_COMPARE(Dialogs::history().size(), 1);
    const QString told = Dialogs::history().first().text;
    QVERIFY2(told.contains(QStringLiteral("赵敏")) && told.contains(QStringLiteral("20261201-001"))
                 && told.contains(QStringLiteral("平台交易")) && told.contains(QStringLiteral("右键 → 将勾选行设为已发货"))
                 && !told.contains(QStringLiteral("网速太慢")),
             qPrintable(told));
    // Both stay ticked and awaiting shipment, ready for the mark command.
    QCOMPARE(DM->ADOConnection1.scalar("SELECT COUNT(*) FROM [Order] WHERE IsGet1<>0 AND OrderStateNO=2").toInt(), 2);

    // The command it names marks them.
    Dialogs::clearHistory();
    m_dialogs->enqueue(Dialogs::Ok);
    // Triggering N4 with Ok queued marks both shipped.
    w->N4->trigger();
    QCOMPARE(DM->ADOConnection1.scalar("SELECT COUNT(*) FROM [Order] WHERE OrderStateNO=3").toInt(), 2);
}

void TestShippingWorkbench::markedOrdersNotOnAPlatformAreLeft_data()
{
    ordersNotOnAPlatformAreNamed_data();
}

// The same two orders already marked shipped (右键 → 将勾选行设为已发货), ticked
// with every state listed, and 发货 (F9): nothing is sent, nobody is told to
// mark them, their 提示信息 keeps what it held, and they lose their tick.
void TestShippingWorkbench::markedOrdersNotOnAPlatformAreLeft()
{
    QFETCH(int, tab);
    // Already in state 3 with 设为已发货 as its state text, and ticked.
    m_fx->exec({QStringLiteral("INSERT INTO [Order] (OrderNO, ListNO, RecNO, EmployeeName, Express, ExpressNO, OrderStateNO, "
                               "OrderState, IsGet1, OrderDate) VALUES (NULL, NULL, 7, '赵敏', '圆通', 'YT7', 3, '设为已发货', 1, "
                               "'2026-12-01 10:00:00')")});
    insert({"20261201-001", "20261201-001", "申通", "ST1", QStringLiteral("店A"), 8, 3});
    TfrmSaleZTC *w = open();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    showTab(w, tab);
    // Shipped orders are listed only once the state filter is emptied.
    listEveryState(w);
    QTRY_COMPARE(w->AdoItem->recordCount(), 2);
    w->DBGrid1->setFocus();
    // Ctrl+A on the grid ticks every listed order.
    QTest::keyClick(w->DBGrid1, Qt::Key_A, Qt::ControlModifier);
    QTRY_COMPARE(DM->ADOConnection1.scalar("SELECT COUNT(*) FROM [Order] WHERE IsGet1<>0").toInt(), 2);
    QTest::keyClick(w->DBGrid1, Qt::Key_F9);
    QTRY_VERIFY(w->bbStart->isEnabled());
    QTRY_COMPARE(Dialogs::history().size(), 1);
    const QString told = Dialogs::history().first().text;
    QVERIFY2(told.contains(QStringLiteral("以下2个订单不是网店平台的订单，已设为已发货，无需发送")) && told.contains(QStringLiteral("赵敏（地址ID 7）"))
                 && told.contains(QStringLiteral("20261201-001")) && !told.contains(QStringLiteral("右键")),
             qPrintable(told));
    // Both lost their tick, are still shipped and still have a NULL FH_Error.
    QCOMPARE(DM->ADOConnection1.scalar("SELECT COUNT(*) FROM [Order] WHERE IsGet1=0 AND OrderStateNO=3 AND FH_Error IS NULL").toInt(), 2);
}

void TestShippingWorkbench::shippedTradesAreSentAgainOnlyWhenAsked_data()
{
    QTest::addColumn<int>("answer");            // to the question naming the shipped trades
    QTest::addColumn<QStringList>("sent");      // the tids of the second F9
    QTest::newRow("left out (the default)") << int(Dialogs::No) << QStringList{"T53"};
    QTest::newRow("sent again") << int(Dialogs::Yes) << QStringList{"T51", "T52", "T53", "T54"};
    // Closing the box leaves the shipped trades out, as No does.
    QTest::newRow("the box closed") << int(Dialogs::Cancel) << QStringList{"T53"};
}

// A trade shipped by F9 (T51), one marked shipped by hand (T52) and one whose
// answer could not be read (T54), ticked again among a waiting one (T53) once
// 订单状态 is emptied, Ctrl+A, F9 on the API tab: the clerk is asked about the
// three, and only a yes sends them again. The platform refuses a second shipment.
void TestShippingWorkbench::shippedTradesAreSentAgainOnlyWhenAsked()
{
    QFETCH(int, answer);
    QFETCH(QStringList, sent);
    FakeGateway gw;
    useGateway(gw);
    // The fake gateway refuses a second shipment of a trade it has already shipped.
    gw.shipEachTradeOnce();
    // T54's request is answered with a page that cannot be read, which leaves it possibly shipped.
    gw.setPageWhen("<html><body>维护中</body></html>",
                   [](const FakeGateway::Request &r) { return r.field(QStringLiteral("tid")) == QLatin1String("T54"); });
    insert({"T51", "T51", "圆通", "Y51", QStringLiteral("店A"), 1, 2, false});
    insert({"T52", "T52", "圆通", "Y52", QStringLiteral("店A"), 2, 2, false});
    insert({"T53", "T53", "圆通", "Y53", QStringLiteral("店A"), 3, 2, false});
    insert({"T54", "T54", "圆通", "Y54", QStringLiteral("店A"), 4, 2, false});
    TfrmSaleZTC *w = open();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    showTab(w, 1);
    // The first run ships T51 through the API.
    tick(w, {"T51"});
    w->DBGrid1->setFocus();
    QTest::keyClick(w->DBGrid1, Qt::Key_F9);
    QTRY_VERIFY(w->bbStart->isEnabled());
    QCOMPARE(value("T51", "FH_Error").toString(), QStringLiteral("Api发货成功"));
    // T51 is shipped now and shows only with the state filter emptied.
    listEveryState(w);
    QTRY_COMPARE(w->AdoItem->recordCount(), 4);
    tick(w, {"T52"});
    // T52 is marked shipped by hand through N4, with no request.
    m_dialogs->enqueue(Dialogs::Ok);
    w->N4->trigger();
    QCOMPARE(value("T52", "OrderState").toString(), QStringLiteral("设为已发货"));
    listEveryState(w);
    QTRY_COMPARE(w->AdoItem->recordCount(), 4);
    tick(w, {"T54"});
    w->DBGrid1->setFocus();
    QTest::keyClick(w->DBGrid1, Qt::Key_F9);
    QTRY_VERIFY(w->bbStart->isEnabled());
    QCOMPARE(value("T54", "FH_Error").toString(), QStringLiteral("平台接口的应答无法识别，可能已发货，请到平台核实后再发货"));
    // Only T51 and T54 reached the gateway.
    QCOMPARE(gw.fieldOfRequests(QStringLiteral("tid")), (QStringList{"T51", "T54"}));

    listEveryState(w);
    QTRY_COMPARE(w->AdoItem->recordCount(), 4);
    gw.setPageWhen({}, {});
    gw.clearRequests();
    Dialogs::clearHistory();
    // The answer is queued before F9, so it goes to the question.
    m_dialogs->enqueue(Dialogs::Button(answer));
    w->DBGrid1->setFocus();
    QTest::keyClick(w->DBGrid1, Qt::Key_A, Qt::ControlModifier);
    QTRY_COMPARE(DM->ADOConnection1.scalar("SELECT COUNT(*) FROM [Order] WHERE IsGet1<>0").toInt(), 4);
    QTest::keyClick(w->DBGrid1, Qt::Key_F9);
    QTRY_VERIFY(w->bbStart->isEnabled());
    QTest::qWait(300);   // a request sent after all would have come by now

    QVERIFY(!Dialogs::history().isEmpty());
    const Dialogs::Shown asked = Dialogs::history().first();
    // The first dialog is the question; it names the three earlier trades and not the waiting T53.
    QCOMPARE(asked.icon, Dialogs::Question);
    QVERIFY2(asked.text.contains(QStringLiteral("T51")) && asked.text.contains(QStringLiteral("T52"))
                 && asked.text.contains(QStringLiteral("T54")) && !asked.text.contains(QStringLiteral("T53")),
             qPrintable(asked.text));
    QCOMPARE(gw.fieldOfRequests(QStringLiteral("tid")), sent);
    // T53 ships whatever the answer.
    QCOMPARE(value("T53", "OrderStateNO").toInt(), 3);
    if (answer != Dialogs::Yes) {
        // Left out as they were.
        QCOMPARE(value("T51", "FH_Error").toString(), QStringLiteral("Api发货成功"));
        QCOMPARE(value("T52", "OrderState").toString(), QStringLiteral("设为已发货"));
        QCOMPARE(value("T54", "OrderStateNO").toInt(), 2);
    } else {
        // Sent again, T51 gets the gateway's refusal as its text but stays shipped.
        QCOMPARE(value("T51", "FH_Error").toString(), QStringLiteral("订单状态不允许发货"));
        QCOMPARE(value("T51", "OrderStateNO").toInt(), 3);
    }
}

// A run stopped by a dropped connection names, of what was ticked after the
// stop, the trades it did not send; a pasted order is named as one without a
// platform trade, never as an empty number.
void TestShippingWorkbench::stoppedRunNamesOnlyTradesNotSent()
{
    FakeGateway gw;
    useGateway(gw);
    // Dropping the first trade's connection stops the run at once.
    gw.setDropWhen([](const FakeGateway::Request &r) { return r.field(QStringLiteral("tid")) == QLatin1String("880011"); });
    insert({"880011", "880011", "圆通", "Y1", QStringLiteral("店A"), 1});
    // The pasted order, RecNO 2, lies between the first trade and the remaining ones.
    m_fx->exec({QStringLiteral("INSERT INTO [Order] (OrderNO, ListNO, RecNO, EmployeeName, Express, ExpressNO, OrderStateNO, "
                               "IsGet1, OrderDate) VALUES (NULL, NULL, 2, '赵敏', '圆通', 'YT7', 2, 1, '2026-12-01 10:00:00')")});
    insert({"880012", "880012", "圆通", "Y2", QStringLiteral("店A"), 3});
    insert({"880013", "880013", "圆通", "Y3", QStringLiteral("店A"), 4});
    TfrmSaleZTC *w = open();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    showTab(w, 1);
    listEveryState(w);
    QTRY_COMPARE(w->AdoItem->recordCount(), 4);
    w->DBGrid1->setFocus();
    QTest::keyClick(w->DBGrid1, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(w->DBGrid1, Qt::Key_F9);
    QTRY_VERIFY(w->bbStart->isEnabled());

    QCOMPARE(gw.fieldOfRequests(QStringLiteral("tid")), QStringList{"880011"});
    QCOMPARE(Dialogs::history().size(), 1);
    const QString told = Dialogs::history().first().text;
    // The not-sent list names 880012 and 880013 only, with no empty entry and no trailing
    // separator. The pasted order is named instead by its name and address ID.
    QVERIFY2(told.contains(QStringLiteral("以下2个订单未发送：\n880012、880013\n")) && !told.contains(QStringLiteral("、\n"))
                 && !told.contains(QStringLiteral("、、")) && told.contains(QStringLiteral("赵敏（地址ID 2）")),
             qPrintable(told));
    // The pasted order's FH_Error holds the not-on-platform text, not the not-sent one.
    QCOMPARE(DM->ADOConnection1.scalar("SELECT FH_Error FROM [Order] WHERE EmployeeName='赵敏'").toString(),
             ShipRun::notOnPlatformText());
}

// Eighty shipped trades ticked with Ctrl+A, F9 on the API tab: the box still
// asks its question, so 是 and 否 say what they do; 否 sends nothing.
void TestShippingWorkbench::questionAboutManyShippedTradesKeepsItsQuestion()
{
    FakeGateway gw;
    useGateway(gw);
    for (int i = 1; i <= 80; ++i) {
        const QString no = QString::number(89000 + i);
        // All 80 trades are in state 3, so every ticked one has already shipped.
        insert({no, no, "圆通", "Y" + no, QStringLiteral("店A"), i, 3, false});
    }
    TfrmSaleZTC *w = open();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    showTab(w, 1);
    listEveryState(w);
    QTRY_COMPARE(w->AdoItem->recordCount(), 80);
    // No is queued for the question.
    m_dialogs->enqueue(Dialogs::No);
    w->DBGrid1->setFocus();
    QTest::keyClick(w->DBGrid1, Qt::Key_A, Qt::ControlModifier);
    QTRY_COMPARE(DM->ADOConnection1.scalar("SELECT COUNT(*) FROM [Order] WHERE IsGet1<>0").toInt(), 80);
    QTest::keyClick(w->DBGrid1, Qt::Key_F9);
    QTRY_VERIFY(w->bbStart->isEnabled());
    QVERIFY(!Dialogs::history().isEmpty());
    const Dialogs::Shown asked = Dialogs::history().first();
    QCOMPARE(asked.icon, Dialogs::Question);
    // However long the list, the text must start with the count and end with the question that
    // says what each answer does.
    QVERIFY2(asked.text.startsWith(QStringLiteral("以下80个勾选的订单已发货"))
                 && asked.text.endsWith(QStringLiteral("是否再次向平台发送它们的发货请求？选“否”则不发送它们，只发送其余的订单。")),
             qPrintable(asked.text));
    // With No, nothing is sent, since every ticked trade had shipped.
    QVERIFY(gw.fieldOfRequests(QStringLiteral("tid")).isEmpty());
}

QTEST_MAIN(TestShippingWorkbench)
#include "tst_shippingworkbench.moc"
