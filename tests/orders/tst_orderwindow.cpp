/*
 * Drives the web-shop order window as a user would, on a fresh seeded program folder for each
 * test. It uses click handlers, actions, key presses on the grid and text typed into detail boxes,
 * with dialogs scripted or watched. init sets the current user to system (name 管理员, no KD
 * printing). Each test seeds [Order] rows with insertLine, opens the window with open(), and
 * checks both the window's dataset and the table through column(). cleanup deletes the window,
 * clears dialog scripts and history, resets the KD-print flag, then deletes DM and the folder.
 */
#include "foundation/DataModule.h"
#include "foundation/forms/FindList.h"
#include "foundation/forms/ListFormBase.h"
#include "foundation/forms/WidgetPrompt.h"
#include "orders/KDMove.h"
#include "orders/Order.h"
#include "orders/OrderColumns.h"
#include "platform/db/Dialect.h"
#include "platform/db/MemTable.h"
#include "platform/db/DbError.h"
#include "platform/db/Sql.h"
#include "platform/ini/IniFile.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/ListToolBar.h"
#include "platform/widgets/RadioGroup.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/TypeText.h"
#include "tests/support/WhenModal.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QItemSelectionModel>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QtTest>
#include <memory>

// The order window on a seeded program folder, driven as a user would.
class TestOrderWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void opensWithTheDefaultQuery();
    void rights_data();
    void rights();
    void quickQueryAndFilters();
    void dateRangeEndBeforeStart();
    void operatorSeesOnlyHisLines();
    void manualOrdersAreOrdersOfTheirOwn();
    void moneyAndAddressFollowTheTyping();
    void composedAddressFitsItsColumn_data();
    void composedAddressFitsItsColumn();
    void editedAddressStaysWithinItsColumn();
    void escapeCancelsTheLineEdit();
    void saveTakesWhatTheBoxesShow_data();
    void saveTakesWhatTheBoxesShow();
    void nonNumericQuantityIsRefused();
    void tickingAndSelectAll();
    void copyDown();
    void deleteTickedLines();
    void deleteRefusedByTheDatabase();
    void deleteBeforeADay();
    void assignOperatorAndResetUnprinted();
    void clearAllOrders();
    void refreshNumbersLinesAndStates();
    void layoutSkipsAFieldThatIsGone();

private:
    int insertLine(const QVariantMap &values);
    QVariant column(int orderID, const QString &name);
    TfrmOrder *open();
    void runCombinedQuery(TfrmOrder *w, const QString &fieldLabel, const QString &value);

    std::unique_ptr<ProgramFolder> m_folder;
    // A QPointer, so cleanup can delete it whether open() was called or not; deleting a null
    // pointer does nothing.
    QPointer<TfrmOrder> m_window;
};

void TestOrderWindow::initTestCase()
{
    // Runs once for the whole test run, before the first init.
    installWidgetPrompt();
}

void TestOrderWindow::init()
{
    m_folder = std::make_unique<ProgramFolder>();
    QVERIFY(m_folder->connect());
    CurrentUserId = QStringLiteral("system");
    CurrentUserName = QStringLiteral("管理员");
    // operatorSeesOnlyHisLines sets this to true; cleanup resets it so the next test starts as a
    // normal user.
    CurrentUserIsKDPrint = false;
    UserConfigFile = m_folder->path() + QStringLiteral("UserConfig/system.qzv");
}

void TestOrderWindow::cleanup()
{
    // The window goes first, then the dialog state, then DM, then the folder.
    delete m_window.data();
    Dialogs::clearScript();
    Dialogs::clearHistory();
    CurrentUserIsKDPrint = false;
    delete DM;
    DM = nullptr;
    m_folder.reset();
}

// Starts from defaults: a random OrderNO from T0 to T999999, isPrint 0 and IsGet 0; any key given
// overrides its default. Column names and :name placeholders come from the same sorted map, so
// they line up. For example, {Qty: 2} gives "INSERT INTO [Order] (IsGet,OrderNO,Qty,isPrint)
// VALUES (:IsGet,:OrderNO,:Qty,:isPrint)". The id returned is MAX(OrderID), which is the row just
// inserted only while OrderID grows with each insert.
int TestOrderWindow::insertLine(const QVariantMap &values)
{
    QVariantMap v{{QStringLiteral("OrderNO"), QStringLiteral("T%1").arg(QRandomGenerator::global()->bounded(1000000))},
                  {QStringLiteral("isPrint"), 0},
                  {QStringLiteral("IsGet"), 0}};
    for (auto it = values.begin(); it != values.end(); ++it)
        v.insert(it.key(), it.value());
    QStringList names, marks;
    QVariantMap bound;
    for (auto it = v.begin(); it != v.end(); ++it) {
        names << it.key();
        marks << QLatin1Char(':') + it.key();
        bound.insert(QLatin1Char(':') + it.key(), it.value());
    }
    auto &c = DM->ADOConnection1;
    c.exec(QStringLiteral("INSERT INTO [Order] (%1) VALUES (%2)").arg(names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))), bound);
    return c.scalar(QStringLiteral("SELECT MAX(OrderID) FROM [Order]")).toInt();
}

QVariant TestOrderWindow::column(int orderID, const QString &name)
{
    // Reads one column of one row by id. The delete tests take an invalid result to mean the row
    // is gone.
    return DM->ADOConnection1.scalar(QStringLiteral("SELECT [%1] FROM [Order] WHERE OrderID=%2").arg(name).arg(orderID));
}

TfrmOrder *TestOrderWindow::open()
{
    // Kept in m_window so cleanup deletes it.
    m_window = new TfrmOrder;
    m_window->resize(1000, 700);
    m_window->show();
    // Waits up to 5 s for the dataset to open; on timeout returns null, which each caller checks
    // with QVERIFY.
    if (!QTest::qWaitFor([this] { return m_window->AdoItem->isActive(); }, 5000))
        return nullptr;
    return m_window;
}

// Drives the combined-search dialog: one condition "field = value", then Find.
void TestOrderWindow::runCombinedQuery(TfrmOrder *w, const QString &fieldLabel, const QString &value)
{
    // bbFind2Click shows the modal find dialog and blocks. The zero timer fires inside that
    // dialog's event loop, fills in one condition and presses Find.
    bool driven = false;
    QTimer::singleShot(0, w, [&] {
        // On failure this returns from the lambda only, leaving driven false for the check after
        // bbFind2Click.
        QTRY_VERIFY(qobject_cast<TfrmFindList *>(QApplication::activeModalWidget()));
        auto *d = qobject_cast<TfrmFindList *>(QApplication::activeModalWidget());
        d->ComboBox1->setCurrentIndex(d->ComboBox1->findText(fieldLabel));
        // Called by hand after the index is set, as the combo's change handler.
        d->ComboBox1Change();
        // Operator item 0 is taken as "=".
        d->ComboBox2->setCurrentIndex(0);
        d->Edit1->setText(value);
        d->btFind->click();
        driven = true;
    });
    w->bbFind2Click();
    // Proves the dialog was really driven, not just closed.
    QVERIFY(driven);
}

void TestOrderWindow::opensWithTheDefaultQuery()
{
    // A3 is printed, so the default condition isPrint= 0 leaves it out. A4 is ticked but
    // unprinted, so it is listed, giving 3 rows.
    insertLine({{"OrderNO", "A1"}, {"EmployeeName", "张三"}, {"Qty", 2}, {"Money", 10.5}});
    insertLine({{"OrderNO", "A2"}, {"Qty", 3}, {"Money", 4.0}});
    insertLine({{"OrderNO", "A3"}, {"isPrint", 1}});
    const int ticked = insertLine({{"OrderNO", "A4"}, {"IsGet", 1}});
    TfrmOrder *w = open();
    QVERIFY(w);
    QCOMPARE(w->Caption(), QStringLiteral("网店订单"));
    QCOMPARE(w->ListSQL(), QStringLiteral("SELECT * FROM [Order] WHERE 1=1 AND isPrint= 0 ORDER BY SellerID, OrderDate DESC, OrderNO"));
    QCOMPARE(w->ListWhere(), QStringLiteral(" WHERE 1=1 AND isPrint= 0"));
    QCOMPARE(w->AdoItem->recordCount(), 3);
    // A4 was stored ticked; opening the window unticks it.
    QCOMPARE(column(ticked, "IsGet").toInt(), 0);   // the condition's lines are unticked at each query
    QCOMPARE(w->StatusPanel[0]->text(), QStringLiteral("记录数：3"));

    DataGrid *g = w->DBGrid1;
    QCOMPARE(g->visualColumns().first()->fieldName(), QStringLiteral("OrderID"));
    QVERIFY(!g->column(QStringLiteral("OrderID")).isVisible());
    QVERIFY(!g->column(QStringLiteral("SellerID")).isVisible());
    QVERIFY(g->column(QStringLiteral("TaobaoName")).isVisible());
    QCOMPARE(g->column(QStringLiteral("OrderNO")).title(), QStringLiteral("订单号"));
    QVERIFY(!g->findColumn(QStringLiteral("ListNO")));
    QVERIFY(!g->findColumn(QStringLiteral("IsGet1")));
    QCOMPARE(g->footerValue(g->columnIndex(QStringLiteral("EmployeeName"))), QStringLiteral("合计"));
    // The Qty footer sums the listed lines: 2 + 3 = 5, since A4 has no Qty and A3 is not listed.
    QCOMPARE(g->footerValue(g->columnIndex(QStringLiteral("Qty"))).toDouble(), 5.0);
    QVERIFY(w->N1->isVisible());
    // Commands of later versions have their places, switched off.
    for (QAction *a : {w->bbAddrPaster2})
        QVERIFY2(!a->isEnabled(), qPrintable(a->objectName()));
    for (QAction *a : {w->bbIntroduce, w->bbIntroduce1, w->bbIntroduce2, w->bbAddrPaster1, w->dxBarLargeButton2, w->bbExport2,
                       w->bbPostage})
        QVERIFY2(a->isEnabled(), qPrintable(a->objectName()));
    // Collecting from the web-shop tab; stopping only during a run.
    QVERIFY(w->bbCollect->isEnabled());
    QVERIFY(!w->bbStopCj->isEnabled());
    QVERIFY(w->bbAdd->isEnabled());
    QVERIFY(w->bbPrintKD->isEnabled() && w->bbPrintFH->isEnabled());
    QVERIFY(!w->bbSave->isEnabled());
}

void TestOrderWindow::rights_data()
{
    // Each character of the rights string grants one right, going by the rows below: first
    // add/edit, second delete, fourth export (save-as), fifth template editing. A string shorter
    // than a position grants that position. The grid is read-only only when add/edit is denied.
    QTest::addColumn<QString>("rights");
    QTest::addColumn<bool>("add");
    QTest::addColumn<bool>("del");
    QTest::addColumn<bool>("saveAs");
    QTest::addColumn<bool>("gridReadOnly");
    QTest::addColumn<bool>("templates");
    QTest::newRow("all") << "111111" << true << true << true << false << true;
    QTest::newRow("no add or edit") << "011111" << false << true << true << true << true;
    QTest::newRow("no delete") << "101111" << true << false << true << false << true;
    QTest::newRow("no export") << "111011" << true << true << false << false << true;
    QTest::newRow("no template editing") << "111101" << true << true << true << false << false;
    QTest::newRow("short string allows the rest") << "1" << true << true << true << false << true;
}

void TestOrderWindow::rights()
{
    QFETCH(QString, rights);
    QFETCH(bool, add);
    QFETCH(bool, del);
    QFETCH(bool, saveAs);
    QFETCH(bool, gridReadOnly);
    QFETCH(bool, templates);
    // The rights are written for module 701 before the window opens, so they apply to this
    // opening.
    DM->ADOConnection1.exec(QStringLiteral("UPDATE RolePopedomSet SET Popedom=%1 WHERE ModuleNO=701").arg(Sql::quote(rights)));
    // A line of OrderKind 0 from shop1, for SpeedButton2 to act on.
    insertLine({{"OrderNO", "R1"}, {"OrderKind", 0}, {"SellerID", "shop1"}});
    TfrmOrder *w = open();
    QVERIFY(w);
    QCOMPARE(w->Rights(), rights);
    for (QAction *a : {w->bbAdd, w->bbAdd1, w->bbEdit})
        QCOMPARE(a->isEnabled(), add);
    // "同步" writes the flag into the line and to the shop: it needs 修改 too.
    QCOMPARE(w->SpeedButton2->isEnabled(), add);
    {
        ScriptedDialogs dialogs;
        w->SpeedButton2Click();   // this shop has no API account: it says so once it runs
        // With the add right the click shows exactly one message; without it, nothing.
        QCOMPARE(dialogs.shown().size(), add ? 1 : 0);
    }
    // 报表设置 (Alt+R) offers the template designer only with 编辑模板.
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    w->DBGrid1->setFocus();
    // designable starts as the opposite of the expected value, so the check fails if the 模板设计
    // button is never found.
    bool seen = false, designable = !templates;
    whenModal<TfrmKDMove>(
        [&](TfrmKDMove *d) {
            for (QPushButton *b : d->findChildren<QPushButton *>())
                if (b->text() == QStringLiteral("模板设计"))
                    QTest::qWaitFor([&] { return (designable = b->isEnabled()) == templates; }, 200);
        },
        &seen);
    // Alt+R on the focused grid opens the report dialog; QTRY waits until the watcher has seen it.
    QTest::keyClick(w->DBGrid1, Qt::Key_R, Qt::AltModifier);
    QTRY_VERIFY(seen);
    QCOMPARE(designable, templates);
    for (QAction *a : {w->bbDel, w->bbDel1, w->bbDel2, w->bbDelAll, w->dxBarLargeButton3})
        QCOMPARE(a->isEnabled(), del);
    QCOMPARE(w->bbSaveAs->isEnabled(), saveAs);
    QCOMPARE(w->DBGrid1->isReadOnly(), gridReadOnly);
    // Editing switches the toolbar; rights still hold afterwards.
    if (add) {
        w->bbEditClick();
        QVERIFY(w->bbSave->isEnabled());
        QVERIFY(!w->bbRefresh->isEnabled());
        w->bbCancelClick();
    }
    QCOMPARE(w->bbDel->isEnabled(), del);
    QVERIFY(!w->bbSave->isEnabled());
}

void TestOrderWindow::quickQueryAndFilters()
{
    // Q1 holds an apostrophe in its buyer name. Q2 and Q3 share SellTag 5. Only Q3 is printed.
    insertLine({{"OrderNO", "Q1"}, {"TaobaoName", "O'Brien"}, {"SellTag", 0}, {"OrderKind", 0}});
    insertLine({{"OrderNO", "Q2"}, {"TaobaoName", "other"}, {"SellTag", 5}, {"isHK", 1}});
    insertLine({{"OrderNO", "Q3"}, {"SellTag", 5}, {"OrderKind", 2}, {"isPrint", 1}});
    TfrmOrder *w = open();
    QVERIFY(w);
    ScriptedDialogs dialogs;
    // The apostrophe must match as part of the name.
    w->RzEdit4->setText(QStringLiteral("O'Brien"));
    w->bbFind1Click();
    QCOMPARE(w->AdoItem->recordCount(), 1);
    QCOMPARE(w->AdoItem->fieldByName("OrderNO").asString(), QStringLiteral("Q1"));
    // This SQL-like text finds no line, so it is matched as a value and not added to the
    // condition.
    w->RzEdit4->setText(QStringLiteral("x') OR (1=1"));
    w->bbFind1Click();
    QCOMPARE(w->AdoItem->recordCount(), 0);
    w->RzEdit4->clear();

    w->RzComboBox3->setCurrentIndex(6);   // 紫
    w->bbFind1Click();
    QCOMPARE(w->AdoItem->recordCount(), 1);   // Q3 is printed
    w->RadioGroup1->setItemIndex(0);
    w->RadioGroup1Click();
    QCOMPARE(w->AdoItem->recordCount(), 2);
    w->RzComboBox3->setCurrentIndex(0);
    w->RadioGroup2->setItemIndex(4);   // 外部
    w->RadioGroup1Click();
    QCOMPARE(w->AdoItem->recordCount(), 1);
    QCOMPARE(w->AdoItem->fieldByName("OrderNO").asString(), QStringLiteral("Q2"));
    w->RadioGroup2->setItemIndex(5);   // 汇款
    w->RadioGroup1Click();
    QCOMPARE(w->AdoItem->recordCount(), 1);
    // None of these queries brought up a dialog.
    QCOMPARE(dialogs.shown().size(), 0);

    // Remembered for the next opening.
    w->RzComboBox1->setCurrentText(QStringLiteral("等待发货"));
    w->bbFind1Click();
    IniFile ini(SettingFilePath());
    QCOMPARE(ini.readString(QStringLiteral("网店订单"), QStringLiteral("OrderState")), QStringLiteral("等待发货"));
    // The expected 5 equals the RadioGroup2 item last picked (汇款).
    QCOMPARE(ini.readInteger(QStringLiteral("网店订单"), QStringLiteral("OrderType"), -1), 5);
}

void TestOrderWindow::dateRangeEndBeforeStart()
{
    TfrmOrder *w = open();
    QVERIFY(w);
    ScriptedDialogs dialogs;
    const QString before = w->ListSQL();
    // Ticking the box enables the date range.
    w->CheckBox1->setChecked(true);
    QVERIFY(w->RzDateTimeEdit1->isEnabled());
    w->RzDateTimeEdit1->setDate(QDate(2024, 5, 10));
    w->RzDateTimeEdit2->setDate(QDate(2024, 5, 1));
    // The end date is before the start date: one warning is shown, the query text stays as before,
    // and the dataset stays open.
    w->bbFind1Click();
    QCOMPARE(dialogs.shown().size(), 1);
    QCOMPARE(dialogs.shown().first().icon, Dialogs::Warning);
    QCOMPARE(w->ListSQL(), before);
    QVERIFY(w->AdoItem->isActive());
}

void TestOrderWindow::operatorSeesOnlyHisLines()
{
    // kd1 is a KD-print operator. K1 and K2 are his; K3 belongs to kd2.
    DM->ADOConnection1.exec(QStringLiteral("INSERT INTO UserInfo (UserId, UserName, UserPassword, isKDPrint) VALUES ('kd1', 'KD', '', 1)"));
    const int mine = insertLine({{"OrderNO", "K1"}, {"UserID", "kd1"}, {"TaobaoName", "buyer"}, {"SellerID", "seller"}});
    const int mine2 = insertLine({{"OrderNO", "K2"}, {"UserID", "kd1"}});
    const int other = insertLine({{"OrderNO", "K3"}, {"UserID", "kd2"}});
    CurrentUserId = QStringLiteral("kd1");
    CurrentUserIsKDPrint = true;
    TfrmOrder *w = open();
    QVERIFY(w);
    // Only his two lines are listed; the condition carries his user id.
    QCOMPARE(w->AdoItem->recordCount(), 2);
    QVERIFY(w->ListWhere().contains(QStringLiteral("(UserId='kd1')")));
    // Seller, buyer and e-mail columns are left out of his grid, and their fields are tagged 1.
    for (const char *name : {"SellerID", "TaobaoName", "EMail"}) {
        QVERIFY(!w->DBGrid1->findColumn(QString::fromLatin1(name)));
        QCOMPARE(w->AdoItem->fieldByName(QString::fromLatin1(name)).tag, 1);
    }
    QVERIFY(!w->N1->isVisible());
    auto *buyer = w->findChild<QLineEdit *>(QStringLiteral("Detail_TaobaoName"));
    QVERIFY(buyer);
    // The buyer box on the detail page shows the text masked.
    QCOMPARE(buyer->echoMode(), QLineEdit::Password);

    // The combined query keeps him to his own lines; select-all ticks only them.
    runCombinedQuery(w, QStringLiteral("订单号"), QStringLiteral("K3"));
    QCOMPARE(w->AdoItem->recordCount(), 0);
    runCombinedQuery(w, QStringLiteral("订单号"), QStringLiteral("K2"));
    QCOMPARE(w->AdoItem->recordCount(), 1);
    // Select-all ticks only the listed K2, not K1 or other users' lines.
    w->CheckBoxAll->setChecked(true);
    QCOMPARE(column(mine2, "IsGet").toInt(), 1);
    QCOMPARE(column(mine, "IsGet").toInt(), 0);   // the list shown is K2 alone
    QCOMPARE(column(other, "IsGet").toInt(), 0);
}

void TestOrderWindow::manualOrdersAreOrdersOfTheirOwn()
{
    const QString day = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    TfrmOrder *w = open();
    QVERIFY(w);
    QStringList numbers;
    for (int i = 0; i < 2; ++i) {
        // Each manual add switches to the detail page in editing mode; saving takes the number
        // shown.
        w->bbAdd1Click();
        QCOMPARE(w->RzPageControl1->currentWidget(), w->TabSheet2);
        QVERIFY(w->bbSave->isEnabled());
        w->AdoItem->fieldByName("EmployeeName").setValue(QStringLiteral("李四"));
        numbers << w->AdoItem->fieldByName("OrderNO").asString();
        w->bbSaveClick();
    }
    // Manual numbers are the day plus a three-digit running suffix: -001, then -002.
    QCOMPARE(numbers, (QStringList{day + QStringLiteral("-001"), day + QStringLiteral("-002")}));
    Query q(&DM->ADOConnection1);
    q.setSql(QStringLiteral("SELECT OrderNO, ListNO FROM [Order] ORDER BY OrderID"));
    q.open();
    QCOMPARE(q.recordCount(), 2);
    for (q.first(); !q.eof(); q.next()) {
        // A manual order is its own main order: ListNO equals OrderNO.
        QCOMPARE(q.fieldByName("ListNO").asString(), q.fieldByName("OrderNO").asString());
        QVERIFY(TDM::IsMainOrderNO(q.fieldByName("OrderNO").asString(), q.fieldByName("ListNO").asString()));
    }
    // Each add writes one log entry beginning with 新增订单.
    QCOMPARE(DM->ADOConnection1.scalar(QStringLiteral("SELECT COUNT(*) FROM OperationLog WHERE Operation LIKE '新增订单%'")).toInt(), 2);

    insertLine({{"OrderNO", day + "-009"}});
    QCOMPARE(w->NewExternalOrderNO(), day + QStringLiteral("-010"));
    insertLine({{"OrderNO", day + "-999"}});
    // After -999 comes -1000; the suffix grows past three digits.
    QCOMPARE(w->NewExternalOrderNO(), day + QStringLiteral("-1000"));
    insertLine({{"OrderNO", day + "-1000"}});
    // The next number after -999 and -1000 is -1001, so suffixes are compared as numbers. As text,
    // "-999" sorts above "-1000" and would give -1000 again.
    QCOMPARE(w->NewExternalOrderNO(), day + QStringLiteral("-1001"));
}

void TestOrderWindow::moneyAndAddressFollowTheTyping()
{
    const int id = insertLine({{"OrderNO", "M1"}, {"EmployeeName", "王五"}, {"Qty", 2}, {"Price", 10}, {"Rebate", 5},
                               {"ExpressFee", 8}, {"Shi", "C"}, {"Qu", "D"}, {"Addr1", "A"}});
    TfrmOrder *w = open();
    QVERIFY(w);
    w->bbEditClick();
    // Setting the text fires the field's handlers. HMoney = 3 × 10 − 5 = 25, and Money = 25 + 8
    // express fee = 33.
    w->AdoItem->fieldByName("Qty").setText(QStringLiteral("3"));
    QCOMPARE(w->AdoItem->fieldByName("HMoney").asFloat(), 25.0);
    QCOMPARE(w->AdoItem->fieldByName("Money").asFloat(), 33.0);
    w->AdoItem->fieldByName("Sheng").setText(QStringLiteral("P"));
    // Addr joins province, city, district and detail with blanks. An emptied district drops out:
    // "P C A".
    QCOMPARE(w->AdoItem->fieldByName("Addr").asString(), QStringLiteral("P C D A"));
    w->AdoItem->fieldByName("Qu").setText(QString());
    QCOMPARE(w->AdoItem->fieldByName("Addr").asString(), QStringLiteral("P C A"));
    w->AdoItem->fieldByName("RecNO").setText(QStringLiteral("77"));
    // A RecNO typed directly does not stick; the field is left null.
    QVERIFY(w->AdoItem->fieldByName("RecNO").isNull());
    // Typing a full address gives a positive RecNO, the id GetAddressId returns for this address
    // and name.
    w->AdoItem->fieldByName("Addr").setText(QStringLiteral("浙江 杭州 西湖区 文三路1号"));
    const int key = w->AdoItem->fieldByName("RecNO").asInteger();
    QVERIFY(key > 0);
    w->bbSaveClick();
    QCOMPARE(column(id, "Money").toDouble(), 33.0);
    QCOMPARE(column(id, "RecNO").toInt(), key);
    QCOMPARE(DM->GetAddressId(QStringLiteral("浙江 杭州 西湖区 文三路1号"), QStringLiteral("王五")), key);
    // Saving returns to the list page.
    QCOMPARE(w->RzPageControl1->currentWidget(), w->TabSheet1);
}

namespace {
// An [Order] row as each database kind counts its text: SQLite by characters, SQL Server by GBK bytes.
class OrderRowOf : public MemTable {
public:
    // A single Addr field of width 160, counted by the dialect passed in, which composedAddress
    // measures against.
    explicit OrderRowOf(const Dialect &d) : m_dialect(d)
    {
        addField(QStringLiteral("Addr"), Field::String, 160);
        createDataSet();
    }
    const Dialect &dialect() const override { return m_dialect; }

private:
    // Holds a reference, so the Dialect passed in must outlive the table.
    const Dialect &m_dialect;
};
} // namespace

void TestOrderWindow::composedAddressFitsItsColumn_data()
{
    QTest::addColumn<bool>("server");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QString>("address");
    const QString prefix = QStringLiteral("广东省 广州市 天河区 ");
    // 3 × 53 + 2 = 161 characters, one more than the column.
    const QString longDetail = QStringLiteral("天河路").repeated(53) + QStringLiteral("1号");   // 161 characters
    QTest::newRow("short, embedded") << false << QStringLiteral("天河路1号") << prefix + QStringLiteral("天河路1号");
    // SQLite counts characters, so the 12-character prefix and the detail are cut together at 160.
    QTest::newRow("160 characters, embedded") << false << longDetail << (prefix + longDetail).left(160);
    // SQL Server's varchar(160) holds 160 GBK bytes: the parts and blanks take 21, 69 characters of the detail the rest.
    QTest::newRow("160 characters, SQL Server") << true << longDetail << prefix + longDetail.left(69);
    QTest::newRow("short, SQL Server") << true << QStringLiteral("天河路1号") << prefix + QStringLiteral("天河路1号");
}

void TestOrderWindow::composedAddressFitsItsColumn()
{
    QFETCH(bool, server);
    QFETCH(QString, detail);
    OrderRowOf row(server ? Dialect::sqlServer() : Dialect::sqlite());
    const QString address = composedAddress(QStringLiteral("广东省"), QStringLiteral("广州市"), QStringLiteral("天河区"), detail,
                                            row.fieldByName(QStringLiteral("Addr")));
    QTEST(address, "address");
    // The province, city and district are always kept whole.
    QVERIFY(address.startsWith(QStringLiteral("广东省 广州市 天河区 ")));
}

// 修改 (F7), a 160-character 详细地址 typed on 订单详情, Enter, 保存 (Ctrl+S): the address
// keeps province, city and district and is cut to its column in the detail.
void TestOrderWindow::editedAddressStaysWithinItsColumn()
{
    const int id = insertLine({{"OrderNO", "A1"}, {"EmployeeName", "王五"}, {"Sheng", "广东省"}, {"Shi", "广州市"},
                               {"Qu", "天河区"}, {"Addr1", "天河路1号"}, {"Addr", "广东省 广州市 天河区 天河路1号"}});
    TfrmOrder *w = open();
    QVERIFY(w);
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    w->DBGrid1->setFocus();
    // F7 on the focused grid starts editing and shows the detail page.
    QTest::keyClick(w->DBGrid1, Qt::Key_F7);
    QTRY_COMPARE(w->RzPageControl1->currentWidget(), w->TabSheet2);
    auto *detail = w->findChild<QLineEdit *>(QStringLiteral("Detail_Addr1"));
    QVERIFY(detail);
    QTRY_VERIFY(detail->isVisible());
    QTest::mouseClick(detail, Qt::LeftButton);
    // Ctrl+A selects the old detail so the typing replaces it.
    QTest::keyClick(detail, Qt::Key_A, Qt::ControlModifier);
    const QString typed = QStringLiteral("中山大道西").repeated(32);   // 160 characters
    typeText(detail, typed);
    QTest::keyClick(detail, Qt::Key_Return);   // on to the next box
    QTRY_VERIFY(!detail->hasFocus());
    // Ctrl+S goes to whichever box took the focus after Enter.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
    QTRY_COMPARE(w->AdoItem->state(), DataSet::Browse);
    QCOMPARE(column(id, "Addr1").toString(), typed);
    const QString addr = column(id, "Addr").toString();
    // Addr1 keeps all 160 characters. Addr is the 12-character prefix plus the first 148 typed,
    // cut to 160.
    QCOMPARE(addr.size(), 160);
    QCOMPARE(addr, (QStringLiteral("广东省 广州市 天河区 ") + typed).left(160));
}

void TestOrderWindow::saveTakesWhatTheBoxesShow_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("command");   // Ctrl+S, or a click on 保存 or 取消
    QTest::addColumn<QString>("stored");    // empty: nothing stored
    QTest::newRow("a name, Ctrl+S") << "EmployeeName" << "李四" << "Ctrl+S" << "李四";
    QTest::newRow("a name, 保存 clicked") << "EmployeeName" << "李四" << "保存" << "李四";
    QTest::newRow("a memo, Ctrl+S") << "Memo" << "周五前发" << "Ctrl+S" << "周五前发";
    QTest::newRow("a date, 保存 clicked") << "OrderDate" << "2026-12-01 09:30:00" << "保存" << "2026-12-01 09:30:00";
    // 2026-02-30 is not a date; the three rows with it expect nothing stored.
    QTest::newRow("no date, Ctrl+S") << "OrderDate" << "2026-02-30 09:30:00" << "Ctrl+S" << "";
    QTest::newRow("no date, 保存 clicked") << "OrderDate" << "2026-02-30 09:30:00" << "保存" << "";
    // 取消 throws the typing away without asking for a date.
    QTest::newRow("no date, 取消 clicked") << "OrderDate" << "2026-02-30 09:30:00" << "取消" << "";
}

// 修改 (F7), a box on 订单详情 typed into and not left, then 保存: what the box
// shows is saved; a date that is no date is refused and nothing is saved.
// 取消 drops it.
void TestOrderWindow::saveTakesWhatTheBoxesShow()
{
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QString, command);
    QFETCH(QString, stored);
    const int id = insertLine({{"OrderNO", "S1"}, {"EmployeeName", "王五"}, {"Memo", "旧"}, {"OrderDate", "2026-11-15 10:00:00"}});
    // Taken before the window opens, to prove later that the refused and cancelled rows changed
    // nothing.
    const QVariantMap before{{"EmployeeName", column(id, "EmployeeName")}, {"Memo", column(id, "Memo")},
                             {"OrderDate", column(id, "OrderDate")}};
    TfrmOrder *w = open();
    QVERIFY(w);
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    // Records the modal messages the window shows.
    ModalMessages messages(w);
    w->DBGrid1->setFocus();
    QTest::keyClick(w->DBGrid1, Qt::Key_F7);
    QTRY_COMPARE(w->RzPageControl1->currentWidget(), w->TabSheet2);
    auto *editor = w->findChild<QWidget *>(QStringLiteral("Detail_") + box);
    QVERIFY(editor);
    QTRY_VERIFY(editor->isVisible());
    QTest::mouseClick(editor, Qt::LeftButton, {}, QPoint(8, editor->height() / 2));
    QTRY_VERIFY(editor->hasFocus());
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    typeText(editor, typed);
    // The box still has the focus when the command comes, so saving must take the box's text as it
    // stands, not only on leaving it.
    if (command == QLatin1String("Ctrl+S"))
        QTest::keyClick(editor, Qt::Key_S, Qt::ControlModifier);
    else
        QTest::mouseClick(w->dxBarManager1->widgetForAction(command == QStringLiteral("保存") ? w->bbSave : w->bbCancel),
                          Qt::LeftButton);

    // Only the OrderDate row reaches this branch, so the cast to a spin box cannot be null.
    if (command == QStringLiteral("取消")) {
        QTRY_COMPARE(w->AdoItem->state(), DataSet::Browse);
        // Cancel puts the stored date back in the box, with no message and no column changed.
        QCOMPARE(qobject_cast<QAbstractSpinBox *>(editor)->text(), QStringLiteral("2026-11-15 10:00:00"));
        QVERIFY(messages.told.isEmpty());
        for (auto it = before.begin(); it != before.end(); ++it)
            QCOMPARE(column(id, it.key()), it.value());
        return;
    }
    if (!stored.isEmpty()) {
        QTRY_COMPARE(w->AdoItem->state(), DataSet::Browse);
        QCOMPARE(column(id, box).toString(), stored);
        QVERIFY(messages.told.isEmpty());
        return;
    }
    // The bad date must be refused with exactly one message.
    messages.expectDateRefusedOnce(typed, w, editor);
    if (QTest::currentTestFailed())
        return;
    // The refused text stays in the box and the dataset stays in editing mode, with nothing
    // written.
    QCOMPARE(qobject_cast<QAbstractSpinBox *>(editor)->text(), typed);
    QCOMPARE(w->AdoItem->state(), DataSet::Edit);
    for (auto it = before.begin(); it != before.end(); ++it)
        QCOMPARE(column(id, it.key()), it.value());
}

// 修改, a name typed on 订单详情, then Esc while the edit has the focus: the
// line is as it was, and the window out of editing, as after 取消.
void TestOrderWindow::escapeCancelsTheLineEdit()
{
    const int id = insertLine({{"OrderNO", "E1"}, {"EmployeeName", "王五"}});
    TfrmOrder *w = open();
    QVERIFY(w);
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    QTest::mouseClick(w->dxBarManager1->widgetForAction(w->bbEdit), Qt::LeftButton);
    QTRY_COMPARE(w->RzPageControl1->currentWidget(), w->TabSheet2);
    auto *name = w->findChild<QLineEdit *>(QStringLiteral("Detail_EmployeeName"));
    QVERIFY(name);
    QTRY_VERIFY(name->isVisible());
    QTest::mouseClick(name, Qt::LeftButton);
    QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(name, QStringLiteral("Li Si"));
    QCOMPARE(name->text(), QStringLiteral("Li Si"));
    // Esc in the box cancels the whole line edit, as 取消 does. Browse mode restores the stored
    // name, and Cancel becomes disabled.
    QTest::keyClick(name, Qt::Key_Escape);
    QTRY_COMPARE(w->AdoItem->state(), DataSet::Browse);
    QCOMPARE(name->text(), QStringLiteral("王五"));
    QVERIFY(!w->bbCancel->isEnabled());
    QCOMPARE(column(id, "EmployeeName").toString(), QStringLiteral("王五"));
}

void TestOrderWindow::nonNumericQuantityIsRefused()
{
    const int id = insertLine({{"OrderNO", "N1"}, {"Qty", 2}});
    TfrmOrder *w = open();
    QVERIFY(w);
    ScriptedDialogs dialogs;
    DataGrid *g = w->DBGrid1;
    const QModelIndex cell = g->model()->index(0, g->column(QStringLiteral("Qty")).section());
    // setData refuses "abc" for the numeric Qty.
    QVERIFY(!g->model()->setData(cell, QStringLiteral("abc"), Qt::EditRole));
    // If the refusal left the dataset editing, cancel ends the edit so the checks read a settled
    // row.
    if (w->AdoItem->state() != DataSet::Browse)
        w->AdoItem->cancel();
    QCOMPARE(column(id, "Qty").toDouble(), 2.0);
    QCOMPARE(w->AdoItem->fieldByName("Qty").asFloat(), 2.0);
}

void TestOrderWindow::tickingAndSelectAll()
{
    QList<int> ids;
    for (int i = 0; i < 4; ++i)
        ids << insertLine({{"OrderNO", QStringLiteral("G%1").arg(i)}});
    const int printed = insertLine({{"OrderNO", "G9"}, {"isPrint", 1}});
    TfrmOrder *w = open();
    QVERIFY(w);
    DataGrid *g = w->DBGrid1;
    const int col = g->column(QStringLiteral("OrderNO")).section();
    // Rows 1 and 2 of the grid are selected; bbGet ticks exactly those two.
    g->selectionModel()->select(QItemSelection(g->model()->index(1, col), g->model()->index(2, col)),
                                QItemSelectionModel::ClearAndSelect);
    w->bbGet->trigger();
    QCOMPARE(DM->ADOConnection1.scalar(QStringLiteral("SELECT COUNT(*) FROM [Order] WHERE IsGet<>0")).toInt(), 2);
    QCOMPARE(w->AdoItem->state(), DataSet::Browse);

    // A tick typed in the grid is written at once.
    w->AdoItem->first();
    w->AdoItem->edit();
    w->AdoItem->fieldByName("IsGet").setValue(true);
    QTRY_COMPARE(w->AdoItem->state(), DataSet::Browse);
    QCOMPARE(DM->ADOConnection1.scalar(QStringLiteral("SELECT COUNT(*) FROM [Order] WHERE IsGet<>0")).toInt(), 3);

    // Select-all ticks the four unprinted lines; G9 is printed and lies outside the condition. A
    // second trigger unticks everything.
    w->ChooesAll->trigger();
    QVERIFY(w->CheckBoxAll->isChecked());
    for (int id : ids)
        QCOMPARE(column(id, "IsGet").toInt(), 1);
    QCOMPARE(column(printed, "IsGet").toInt(), 0);   // outside the condition
    w->ChooesAll->trigger();
    QCOMPARE(DM->ADOConnection1.scalar(QStringLiteral("SELECT COUNT(*) FROM [Order] WHERE IsGet<>0")).toInt(), 0);

    // A collection's extra condition narrows select-all until the next refresh.
    w->setExtraWhere(QStringLiteral(" AND (OrderNO='G0')"));
    w->CheckBoxAll->setChecked(true);
    QCOMPARE(DM->ADOConnection1.scalar(QStringLiteral("SELECT COUNT(*) FROM [Order] WHERE IsGet<>0")).toInt(), 1);
    // The requery drops the extra condition, unchecks the box and unticks the condition's lines,
    // giving 0.
    w->RequeryOrders(true);
    QVERIFY(!w->CheckBoxAll->isChecked());
    QCOMPARE(DM->ADOConnection1.scalar(QStringLiteral("SELECT COUNT(*) FROM [Order] WHERE IsGet<>0")).toInt(), 0);
}

void TestOrderWindow::copyDown()
{
    for (int i = 0; i < 3; ++i)
        insertLine({{"OrderNO", QStringLiteral("C%1").arg(i)}, {"ProductNO", QStringLiteral("P%1").arg(i)}, {"Qty", i + 1}});
    TfrmOrder *w = open();
    QVERIFY(w);
    ScriptedDialogs dialogs(Dialogs::Ok);
    DataGrid *g = w->DBGrid1;
    // Makes row 0 current and selects rows 0 to 2 of one column.
    auto selectColumn = [g](const QString &field) {
        const int col = g->column(field).section();
        g->setCurrentIndex(g->model()->index(0, col));
        g->selectionModel()->select(QItemSelection(g->model()->index(0, col), g->model()->index(2, col)),
                                    QItemSelectionModel::ClearAndSelect);
    };
    selectColumn(QStringLiteral("Qty"));
    // Qty does not copy down: no question is asked.
    w->bbTheSameExecute();
    QCOMPARE(dialogs.shown().size(), 0);   // not a column that copies down
    selectColumn(QStringLiteral("ProductNO"));
    // The dataset's first row holds the value that gets copied.
    const QString first = w->AdoItem->valueAt(0, w->AdoItem->fieldByName("ProductNO").index()).toString();
    w->bbTheSameExecute();
    QCOMPARE(dialogs.shown().size(), 1);
    QCOMPARE(dialogs.shown().first().caption, QStringLiteral("请确认"));
    // After the scripted Ok on 请确认, all three lines hold the first row's ProductNO.
    QCOMPARE(DM->ADOConnection1.scalar(QStringLiteral("SELECT COUNT(*) FROM [Order] WHERE ProductNO=%1").arg(Sql::quote(first))).toInt(), 3);
}

void TestOrderWindow::deleteTickedLines()
{
    const int a = insertLine({{"OrderNO", "D1"}});
    const int b = insertLine({{"OrderNO", "D2"}});
    TfrmOrder *w = open();
    QVERIFY(w);
    ScriptedDialogs dialogs(Dialogs::Ok);
    // With nothing ticked, no question is asked and nothing is deleted.
    w->bbDel2Click();
    QCOMPARE(dialogs.shown().size(), 0);   // nothing ticked: no question
    DM->ADOConnection1.exec(QStringLiteral("UPDATE [Order] SET IsGet=1 WHERE OrderID=%1").arg(b));
    // The tick was written behind the window, so the dataset is refreshed to see it.
    w->AdoItem->refresh();
    // Ctrl+Del is the ticked lines' delete, with its own question.
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    w->DBGrid1->setFocus();
    // Ctrl+Del asks its own question and deletes only ticked line D2.
    QTest::keyClick(w->DBGrid1, Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(dialogs.shown().size(), 1);
    QCOMPARE(dialogs.shown().first().text, QStringLiteral("真的要删除所勾取的记录吗？"));
    QVERIFY(!column(b, "OrderID").isValid());
    QVERIFY(column(a, "OrderID").isValid());
    QCOMPARE(w->AdoItem->recordCount(), 1);
    QVERIFY(w->bbDel->isEnabled());

    // The current-line delete names the order number in its question.
    w->bbDel1Click();
    QCOMPARE(dialogs.shown().last().text, QStringLiteral("真的要删除订单号为 \"D1\" 的记录吗？"));
    QVERIFY(!column(a, "OrderID").isValid());
}

void TestOrderWindow::deleteRefusedByTheDatabase()
{
    const int a = insertLine({{"OrderNO", "R1"}, {"IsGet", 1}});
    const int b = insertLine({{"OrderNO", "R2"}, {"IsGet", 1}});
    TfrmOrder *w = open();
    QVERIFY(w);
    // Ticks every line and refreshes so the window sees both ticked.
    DM->ADOConnection1.exec(QStringLiteral("UPDATE [Order] SET IsGet=1"));
    w->AdoItem->refresh();
    // A SQLite trigger that aborts any delete of R2.
    DM->ADOConnection1.exec(QStringLiteral("CREATE TRIGGER keep BEFORE DELETE ON [Order] WHEN old.OrderNO='R2' "
                                           "BEGIN SELECT RAISE(ABORT, 'locked'); END"));
    ScriptedDialogs dialogs(Dialogs::Ok);
    w->bbDel2->trigger();
    // At least the question and then a critical error are shown.
    QVERIFY(dialogs.shown().size() >= 2);
    QCOMPARE(dialogs.shown().last().icon, Dialogs::Critical);
    // Nothing half-deleted, the list as the table.
    QVERIFY(column(a, "OrderID").isValid());
    QVERIFY(column(b, "OrderID").isValid());
    QCOMPARE(w->AdoItem->recordCount(), 2);
    QVERIFY(w->bbDel->isEnabled());
}

void TestOrderWindow::deleteBeforeADay()
{
    const int old = insertLine({{"OrderNO", "B1"}, {"OrderDate", "2024-02-29 23:59:59"}});
    const int sameDay = insertLine({{"OrderNO", "B2"}, {"OrderDate", "2024-03-01 00:00:00"}});
    const int undated = insertLine({{"OrderNO", "B3"}});
    TfrmOrder *w = open();
    QVERIFY(w);
    QDate offered;
    // The hook gets the offered date and returns false, which cancels.
    w->chooseDate = [&](QDate &d) {
        offered = d;
        return false;
    };
    w->dxBarLargeButton3Click();
    // The date offered is the first day of the month containing the day a week ago.
    QCOMPARE(offered, TDM::FirstDayOfMonth(QDate::currentDate().addDays(-7)));
    QVERIFY(column(old, "OrderID").isValid());
    w->chooseDate = [](QDate &d) {
        d = QDate(2024, 3, 1);
        return true;
    };
    // Deletes lines dated strictly before 2024-03-01: B1 at 23:59:59 the day before goes, B2 at
    // midnight stays, and undated B3 stays.
    w->dxBarLargeButton3Click();
    QVERIFY(!column(old, "OrderID").isValid());
    QVERIFY(column(sameDay, "OrderID").isValid());
    QVERIFY(column(undated, "OrderID").isValid());
    QCOMPARE(w->AdoItem->recordCount(), 2);
    // The log entry writes the date without leading zeros: 2024-3-1 0:00:00.
    QCOMPARE(DM->ADOConnection1.scalar(QStringLiteral("SELECT COUNT(*) FROM OperationLog WHERE Operation=%1")
                                           .arg(Sql::quote(QStringLiteral("[管理员]删除了2024-3-1 0:00:00之前所有的订单"))))
                 .toInt(),
             1);
}

void TestOrderWindow::assignOperatorAndResetUnprinted()
{
    const int a = insertLine({{"OrderNO", "S1"}, {"isPrint", 1}, {"ExpressNO", "EX1"}, {"isOut", 1}});
    const int b = insertLine({{"OrderNO", "S2"}, {"isPrint", 1}, {"ExpressNO", "EX2"}});
    TfrmOrder *w = open();
    QVERIFY(w);
    DM->ADOConnection1.exec(QStringLiteral("UPDATE [Order] SET IsGet=1 WHERE OrderID=%1").arg(a));
    // The hook returns kd1, as if picked, and true to go on.
    w->chooseUser = [](QString &u) {
        u = QStringLiteral("kd1");
        return true;
    };
    // Only ticked line S1 gets the operator; S2 stays null.
    w->N1Click();
    QCOMPARE(column(a, "UserID").toString(), QStringLiteral("kd1"));
    QVERIFY(column(b, "UserID").isNull());

    // Answers are used in order: first Cancel leaves isPrint alone, then the queued Ok resets it.
    ScriptedDialogs dialogs(Dialogs::Cancel);
    w->N6Click();
    QCOMPARE(column(a, "isPrint").toInt(), 1);
    dialogs.enqueue(Dialogs::Ok);
    w->N6Click();
    QCOMPARE(column(a, "isPrint").toInt(), 0);
    // Resetting clears the ticked line's printed flag and express number but keeps isOut; unticked
    // S2 keeps EX2.
    QVERIFY(column(a, "ExpressNO").isNull());
    QCOMPARE(column(a, "isOut").toInt(), 1);
    QCOMPARE(column(b, "ExpressNO").toString(), QStringLiteral("EX2"));
}

void TestOrderWindow::clearAllOrders()
{
    insertLine({{"OrderNO", "E1"}});
    // Creates one [Address] row, so clearing is seen to empty that table too.
    DM->GetAddressId(QStringLiteral("某地"), QStringLiteral("某人"));
    TfrmOrder *w = open();
    QVERIFY(w);
    ScriptedDialogs dialogs(Dialogs::No);
    // Answering No keeps everything; the question is captioned 删除全部.
    w->bbDelAllClick();
    QCOMPARE(DM->ADOConnection1.scalar(QStringLiteral("SELECT COUNT(*) FROM [Order]")).toInt(), 1);
    QCOMPARE(dialogs.shown().first().caption, QStringLiteral("删除全部"));
    dialogs.enqueue(Dialogs::Yes);
    // Yes empties [Order] and [Address], and the list.
    w->bbDelAllClick();
    QCOMPARE(DM->ADOConnection1.scalar(QStringLiteral("SELECT COUNT(*) FROM [Order]")).toInt(), 0);
    QCOMPARE(DM->ADOConnection1.scalar(QStringLiteral("SELECT COUNT(*) FROM [Address]")).toInt(), 0);
    QCOMPARE(w->AdoItem->recordCount(), 0);
}

void TestOrderWindow::refreshNumbersLinesAndStates()
{
    // Refresh fills ListNO from OrderNO up to its dash: "900-2" gives 900. With no dash it takes
    // the whole number (901). A ListNO already set (X) is kept.
    const int second = insertLine({{"OrderNO", "900-2"}, {"OrderState", "买家已付款"}});
    const int single = insertLine({{"OrderNO", "901"}, {"OrderState", "莫名"}});
    const int keyed = insertLine({{"OrderNO", "902-1"}, {"ListNO", "X"}});
    TfrmOrder *w = open();
    QVERIFY(w);
    w->bbRefreshClick();
    QCOMPARE(column(second, "ListNO").toString(), QStringLiteral("900"));
    QCOMPARE(column(single, "ListNO").toString(), QStringLiteral("901"));
    QCOMPARE(column(keyed, "ListNO").toString(), QStringLiteral("X"));
    // A known state text gets its number (2); an unknown one stays null.
    QCOMPARE(column(second, "OrderStateNO").toInt(), 2);
    QVERIFY(column(single, "OrderStateNO").isNull());
    // The progress bar is either never created or hidden again after the run.
    QVERIFY(!w->FProgressBar || !w->FProgressBar->isVisible());
}

void TestOrderWindow::layoutSkipsAFieldThatIsGone()
{
    {
        // The block closes the IniFile before the window opens and reads the layout. The layout is
        // stored as Field0, Field1 and so on, under the sections _Ordine1, _Size1 and _Visible1.
        IniFile ini(UserConfigFile);
        ini.writeString(QStringLiteral("网店订单_Ordine1"), QStringLiteral("Field0"), QStringLiteral("Memo"));
        ini.writeInteger(QStringLiteral("网店订单_Size1"), QStringLiteral("Field0"), 150);
        ini.writeInteger(QStringLiteral("网店订单_Visible1"), QStringLiteral("Field0"), 1);
        // Field1 names a field the table does not have.
        ini.writeString(QStringLiteral("网店订单_Ordine1"), QStringLiteral("Field1"), QStringLiteral("NoSuchField"));
        ini.writeInteger(QStringLiteral("网店订单_Visible1"), QStringLiteral("Field1"), 1);
        ini.writeString(QStringLiteral("网店订单_Ordine1"), QStringLiteral("Field2"), QStringLiteral("Qty"));
        ini.writeInteger(QStringLiteral("网店订单_Size1"), QStringLiteral("Field2"), 90);
        ini.writeInteger(QStringLiteral("网店订单_Visible1"), QStringLiteral("Field2"), 1);
    }
    TfrmOrder *w = open();
    QVERIFY(w);
    const QList<DataGridColumn *> cols = w->DBGrid1->visualColumns();
    // The named fields keep their places and widths; the missing one is skipped without failing
    // the opening.
    QCOMPARE(cols.at(0)->fieldName(), QStringLiteral("Memo"));
    QCOMPARE(cols.at(2)->fieldName(), QStringLiteral("Qty"));
    QCOMPARE(cols.at(2)->width(), 90);
    // The stored layout section is still there after the opening.
    QVERIFY(IniFile(UserConfigFile).sectionExists(QStringLiteral("网店订单_Ordine1")));
}

// Creates the QApplication and runs initTestCase once, then each slot between init and cleanup.
QTEST_MAIN(TestOrderWindow)
#include "tst_orderwindow.moc"
