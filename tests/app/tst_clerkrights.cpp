#include "admin/User.h"
#include "foundation/DataModule.h"
#include "foundation/ListPrint.h"
#include "foundation/Prompt.h"
#include "foundation/forms/ListFormBase.h"
#include "foundation/forms/ListPrintRun.h"
#include "foundation/forms/ListPrinting.h"
#include "foundation/forms/ModuleRegistry.h"
#include "masterdata/Company.h"
#include "orders/Account.h"
#include "orders/Order.h"
#include "orders/OrderApiCollect.h"
#include "platform/ini/IniFile.h"
#include "platform/os/ShellOpen.h"
#include "platform/report/ReportEngine.h"
#include "platform/sheet/WorkbookReader.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/DataGridColumn.h"
#include "platform/widgets/Dialogs.h"
#include "reports/Report.h"
#include "shell/Login.h"
#include "shell/Main.h"
#include "tests/app/MainWindowRun.h"
#include "tests/app/RightsRun.h"
#include "tests/orders/CollectFixture.h"
#include "tests/support/SqliteShell.h"
#include "tests/support/TypeText.h"
#include "tests/support/WindowFixture.h"
#include <QContextMenuEvent>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QSqlRecord>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolBox>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>
#include <memory>

// A shop gives its clerk the role 客服: the order list to look at and export,
// order details to look up and print, one report to run and print but not to
// save, the password and the exit. Whatever the clerk clicks, presses or
// right-clicks in the order list and the report viewer, only that happens;
// a user who holds the right runs the same commands the same ways. The same
// holds for the windows other windows open, the close question of a record
// window, the page handed over from the browser and the list shown at start;
// and the administrator's user list stores what he types and removes what he
// deletes.
using namespace RightsRun;

namespace {

enum Route {
    Mouse,     // the pop-up menu or the tool bar, clicked
    Keys,      // the command's key, or the pop-up menu opened and walked by keys
    Trigger,   // the action triggered by code; for the clerk also once enabled behind the rights' back
};

constexpr int kReport = 2;
const QString kClerk = QStringLiteral("kefu");
const QString kHolder = QStringLiteral("boss");

// `productRights`: those of 产品资料, whose products the order list adds; null: none.
QList<TestUsers::Right> clerkRole(const QString &orderRights, const QString &reportRights,
                                  const QString &productRights = QStringLiteral("1000"))
{
    QList<TestUsers::Right> role{{701, 7, true, orderRights},   {710, 7, true, QStringLiteral("1001")},
                                 {301, 3, true, QString()},     {kReport, 88, true, reportRights},
                                 {101, 1, true, QString()},     {110, 1, true, QString()}};
    if (!productRights.isNull())
        role.append({522, 5, true, productRights});
    return role;
}

// The texts of the messages shown so far.
QStringList shownTexts() { return Dialogs::historyTexts(); }

QString scalar(const QString &sql)
{
    return DM->ADOConnection1.scalar(sql).toString();
}

// The current row's cell of `field`, clicked.
void clickCell(DataGrid *g, const QString &field)
{
    const QModelIndex cell = g->model()->index(g->currentIndex().row(), g->column(field).section());
    g->scrollTo(cell);
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(cell).center());
}

// The README's worked example: a trade's detail page as a browser hands it
// over, and the collection rule for it.
const QString kTradeAddress = QStringLiteral("https://shop.example.com/trade_detail.htm?id=7001");
const QString kTradePage = QStringLiteral(
    "<h3>订单号：<span id=\"orderNo\">7001</span></h3>\n"
    "<p>买家：<span class=\"buyer\">lily_2024</span></p>\n"
    "<table>\n"
    "<tr class=\"item\"><td class=\"title\">纯棉T恤</td><td class=\"price\">34.00</td><td class=\"qty\">2</td></tr>\n"
    "<tr class=\"item\"><td class=\"title\">短裤</td><td class=\"price\">20.00</td><td class=\"qty\">1</td></tr>\n"
    "</table>\n");

void addTradeRule()
{
    using CollectFixture::addField;
    const int rule = CollectFixture::addRule({{"URL", "trade_detail.htm"}, {"CycSign", "<TR class=item>"}});
    addField(rule, QStringLiteral("OrderNO"), {{"Begin1", "<SPAN id=orderNo>"}, {"End1", "<"}});
    addField(rule, QStringLiteral("TaobaoName"), {{"Begin1", "<SPAN class=buyer>"}, {"End1", "<"}});
    addField(rule, QStringLiteral("ProductText"), {{"Begin1", "<TD class=title>"}, {"End1", "<"}, {"isCyc", 1}});
    addField(rule, QStringLiteral("Price"), {{"Begin1", "<TD class=price>"}, {"End1", "<"}, {"isCyc", 1}});
    addField(rule, QStringLiteral("Qty"), {{"Begin1", "<TD class=qty>"}, {"End1", "<"}, {"isCyc", 1}});
}

template <class W> W *childOf(TfrmMain *main)
{
    for (QMdiSubWindow *sub : main->mdiArea->subWindowList())
        if (auto *w = qobject_cast<W *>(sub->widget()))
            return w;
    return nullptr;
}

} // namespace

Q_DECLARE_METATYPE(Route)

// The ways a record window's change is written: its 保存 clicked or by its key,
// 是 to the question on closing; and 发件信息's 默认, clicked or by F9.
enum class Write { SaveButton, SaveKey, ClosePrompt, DefaultButton, DefaultKey };
Q_DECLARE_METATYPE(Write)

// The ways a page arrives from the browser: on the clipboard when the program
// starts, with a second start of the program, or by Ctrl+F8.
enum class Handover { AtStart, SecondStart, CtrlF8 };
Q_DECLARE_METATYPE(Handover)

class TestClerkRights : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void orderListCommands_data();
    void orderListCommands();
    void reportCommands_data();
    void reportCommands();
    void newProducts_data();
    void newProducts();
    void senderWindow_data();
    void senderWindow();
    void openedByAButton_data();
    void openedByAButton();
    void startUpList_data();
    void startUpList();
    void handOver_data();
    void handOver();
    void typedPasswordLogsIn();
    void deletedUser();
    void firstLoginWhileAnotherProgramWrites();
    void deletedUserKeptWhenRolesStay();
    void renamedUserKeepsHisRoles();
    void userListExportAndPrintLeavePasswordsOut();

private:
    TfrmOrder *openOrders(const QString &user, const QString &rights, const QString &productRights = QStringLiteral("1000"));
    TfrmReport *openReport(const QString &user, const QString &rights);
    bool runOrderCommand(TfrmOrder *w, QAction *command, Route route);
    bool runReportCommand(TfrmReport *w, QAction *command, Route route);
    // The main window of the user logged in, shown with m_clipboard as the clipboard.
    TfrmMain *startMain();
    // The main window's order list, active with the focus in its grid.
    TfrmOrder *orderList();
    TfrmCompany *openSender(const QString &user, const QList<TestUsers::Right> &rights, bool byF4);
    bool loginAs(const QString &user, const QString &password);
    void deleteUserInUserList(const QString &user);

    QTemporaryDir m_home;
    std::unique_ptr<WindowFixture> m_fixture;
    std::unique_ptr<TfrmMain> m_main;
    QString m_clipboard;
    QTemporaryDir m_out;
    int m_printed = 0, m_setups = 0, m_saveNames = 0;
};

void TestClerkRights::initTestCase()
{
    QVERIFY(m_out.isValid());
    QVERIFY(m_home.isValid());
    MainWindowRun::useHome(m_home);
}

void TestClerkRights::init()
{
    m_fixture = std::make_unique<WindowFixture>();
    QVERIFY(m_fixture->isValid());
    // Three lines: a red-flag shirt the catalogue knows, a printed and ticked
    // parcel, a scarf the catalogue does not know yet.
    m_fixture->exec({
        QStringLiteral("INSERT INTO Product (ProductID, ProductText, ProductNO, ProductName, Weight, CostPrice, ProviderName, StockAddr) "
                       "VALUES (7, '纯棉T恤', 'TX-01', 'T恤', 0.5, 60, '甲厂', 'A-01')"),
        QStringLiteral("INSERT INTO ProductType (TypeID, TypeNO, TypeName, ParentID) VALUES (1, '01', '服装', 0)"),
        QStringLiteral("INSERT INTO ChooseExpress (SellTag, SerialNo, SellTag_Name, Express) VALUES (1, 1, '红', '圆通')"),
        QStringLiteral("INSERT INTO Postage (ID, Sheng, OrderNO, Express, Weight, WeightX, Price, PriceX) VALUES (1, '广东', 1, '圆通', 1, 1, 10, 5)"),
        QStringLiteral("INSERT INTO [Order] (OrderNO, ListNO, ProductText, ProductNO, SellTag, Sheng, Qty, Price, [Money], isPrint, IsGet) "
                       "VALUES ('1001', '1001', '纯棉T恤', 'TX-01', 1, '广东省', 1, 100, 100, 0, 0)"),
        QStringLiteral("INSERT INTO [Order] (OrderNO, ListNO, ProductText, ProductNO, isPrint, ExpressNO, UserID, IsGet) "
                       "VALUES ('1002', '1002', '牛仔裤', 'NZ-02', 1, 'YT0001', '', 1)"),
        QStringLiteral("INSERT INTO [Order] (OrderNO, ListNO, ProductText, ProductNO, SellTag, Sheng, Qty, Price, [Money], isPrint, IsGet) "
                       "VALUES ('1003', '1003', '新款围巾', 'WJ-09', 0, '广东省', 1, 50, 50, 0, 0)"),
        // The report: a group and the expenses in it.
        QStringLiteral("INSERT INTO Fee (Create_Date, [Type], [Money], Memo) VALUES ('2024-05-01 10:00:00', '房租', 1500, 'a'), "
                       "('2024-05-02 10:00:00', '电费', 120.5, 'b'), ('2024-05-03 10:00:00', '平台费', 30, 'c')"),
        QStringLiteral("INSERT INTO ReportInfo (ID, Name, FatherId, frontSQL, lastSQL) VALUES (1, '财务', 0, NULL, NULL), "
                       "(%1, '费用', 1, 'SELECT [Type], [Money] FROM Fee', 'ORDER BY [Money]')")
            .arg(kReport),
    });
    m_printed = m_setups = m_saveNames = 0;
    ListPrinting::setPrintList([this](DataGrid &, bool) { ++m_printed; });
    ListPrinting::setPrintSetup([this](QWidget *, DataGrid *) { ++m_setups; });
}

void TestClerkRights::cleanup()
{
    m_main.reset();
    ModuleRegistry::setOpener({});
    ClipboardPageText.clear();
    ClipboardPageWaiting = false;
    m_clipboard.clear();
    m_fixture.reset();
    ListPrinting::setPrintList({});
    ListPrinting::setPrintSetup({});
    Dialogs::clearScript();
    Dialogs::clearHistory();
}

TfrmOrder *TestClerkRights::openOrders(const QString &user, const QString &rights, const QString &productRights)
{
    m_fixture->closeWindows();
    m_fixture->logInWith(user, clerkRole(rights, QStringLiteral("110"), productRights));
    auto *w = m_fixture->open<TfrmOrder>();
    w->resize(1100, 700);
    w->chooseUser = [](QString &id) {
        id = QStringLiteral("system");
        return true;
    };
    if (!QTest::qWaitFor([w] { return w->AdoItem->isActive() && w->AdoItem->recordCount() == 2; }, 5000)
        || !activate(w, w->DBGrid1))
        return nullptr;
    return w;
}

TfrmReport *TestClerkRights::openReport(const QString &user, const QString &rights)
{
    m_fixture->closeWindows();
    m_fixture->logInWith(user, clerkRole(QStringLiteral("00010"), rights));
    auto *w = m_fixture->open<TfrmReport>();
    w->resize(900, 600);
    if (w->FReportId != kReport || !activate(w, w->TreeView1))
        return nullptr;
    return w;
}

// Runs a command of the order list by `route`; false when the route could not get at it.
bool TestClerkRights::runOrderCommand(TfrmOrder *w, QAction *command, Route route)
{
    DataGrid *g = w->DBGrid1;
    if (command == w->bbTheSame) {
        // Copy-down works on a range of one column: the merchant codes of both listed lines.
        const int col = g->column(QStringLiteral("ProductNO")).section();
        g->setCurrentIndex(g->model()->index(0, col));
        g->selectionModel()->select(QItemSelection(g->model()->index(0, col), g->model()->index(1, col)),
                                    QItemSelectionModel::ClearAndSelect);
    }
    if (route == Trigger) {
        command->trigger();
        return true;
    }
    if (!w->PopupMenu1->actions().contains(command)) {
        // A command of its own key only.
        if (route == Mouse)
            return false;
        QTest::keyClick(g, command->shortcut()[0].key(), command->shortcut()[0].keyboardModifiers());
        return true;
    }
    const QPoint at = g->visualRect(g->model()->index(0, g->column(QStringLiteral("OrderNO")).section())).center();
    if (route == Mouse) {
        QTest::mouseClick(w->windowHandle(), Qt::RightButton, {}, g->viewport()->mapTo(w, at));
    } else {
        // What the platform sends for the keyboard's menu key.
        QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, at, g->viewport()->mapToGlobal(at));
        QApplication::sendEvent(g->viewport(), &menuKey);
    }
    if (!QTest::qWaitFor([w] { return w->PopupMenu1->isVisible(); }, 2000))
        return false;
    return chooseFromMenu(w->PopupMenu1, command, route == Keys);
}

void TestClerkRights::orderListCommands_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<Route>("route");
    QTest::addColumn<QString>("probe");   // what the command changes, read from the database
    QTest::addColumn<QString>("done");    // what the probe reads once it ran

    struct Command {
        const char *name, *caption, *probe, *done;
    };
    const Command commands[] = {
        {"bbInsertProduct", "将新宝贝导入资料库", "SELECT COUNT(*) FROM Product WHERE ProductText='新款围巾'", "1"},
        {"bbGetProductID", "关联宝贝", "SELECT ProductID FROM [Order] WHERE OrderNO='1001'", "7"},
        {"N10", "识别库位", "SELECT StockAddr FROM [Order] WHERE OrderNO='1001'", "A-01"},
        {"bbPostage", "计算邮资、选用快递", "SELECT Express FROM [Order] WHERE OrderNO='1001'", "圆通"},
        {"N6", "将勾选行设为未打印", "SELECT isPrint || '/' || COALESCE(ExpressNO, '') FROM [Order] WHERE OrderNO='1002'", "0/"},
        {"N1", "为勾选行指定操作员", "SELECT UserID FROM [Order] WHERE OrderNO='1002'", "system"},
        {"bbTheSame", "复制 (Ctrl+R)", "SELECT COUNT(DISTINCT ProductNO) FROM [Order] WHERE OrderNO IN ('1001', '1003')", "1"},
    };
    const std::pair<Route, const char *> routes[] = {{Mouse, "pop-up menu"}, {Keys, "keys"}, {Trigger, "trigger"}};
    for (const Command &c : commands)
        for (const auto &[route, how] : routes) {
            if (QLatin1String(c.name) == QLatin1String("bbTheSame") && route == Mouse)
                continue;   // no menu item: a key of its own
            QTest::addRow("%s, %s", c.caption, how) << c.name << route << c.probe << c.done;
        }
}

void TestClerkRights::orderListCommands()
{
    QFETCH(QString, command);
    QFETCH(Route, route);
    QFETCH(QString, probe);
    QFETCH(QString, done);
    ScriptedDialogs dialogs(Dialogs::Ok);

    // The clerk: browse and export only, no 新增/修改, no 删除.
    TfrmOrder *w = openOrders(kClerk, QStringLiteral("00010"));
    QVERIFY(w);
    QCOMPARE(w->Rights(), QStringLiteral("00010"));
    QAction *a = w->findChild<QAction *>(command);
    QVERIFY(a);
    QVERIFY2(!a->isEnabled(), "greyed without 修改");
    QVERIFY(DM->ADOConnection1.scalar(probe).toString() != done);
    const QString before = databaseText();
    const bool reached = runOrderCommand(w, a, route);
    if (route != Trigger && w->PopupMenu1->actions().contains(a))
        QVERIFY2(!reached, "the pop-up menu lets the clerk choose it");
    if (route == Trigger) {
        // Enabled again by mistake, the command still refuses where it runs.
        a->setEnabled(true);
        a->trigger();
    }
    QTest::qWait(50);
    QVERIFY2(dialogs.shown().isEmpty(), qPrintable(dialogs.lastText()));
    QCOMPARE(databaseText(), before);

    // A user with 修改 runs the same command the same way.
    w = openOrders(kHolder, QStringLiteral("10000"));
    QVERIFY(w);
    a = w->findChild<QAction *>(command);
    QVERIFY2(a->isEnabled(), "offered with 修改");
    QVERIFY(runOrderCommand(w, a, route));
    QTRY_COMPARE(DM->ADOConnection1.scalar(probe).toString(), done);
}

// Runs a command of the report viewer by `route`; false when the route could not get at it.
bool TestClerkRights::runReportCommand(TfrmReport *w, QAction *command, Route route)
{
    if (route == Trigger) {
        command->trigger();
        return true;
    }
    if (route == Keys) {
        QTest::keyClick(w->TreeView1, command->shortcut()[0].key(), command->shortcut()[0].keyboardModifiers());
        return true;
    }
    auto *bar = w->findChild<QToolBar *>();
    // 打印 prints from its button; its setup sits in the button's drop-down.
    QAction *onBar = command == w->bbPrint || command == w->bbPrintSetup ? w->bbPrints : command;
    auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(onBar));
    if (!button || !button->isEnabled())
        return false;
    if (command != w->bbPrintSetup) {
        QTest::mouseClick(button, Qt::LeftButton);
        return true;
    }
    // The drop-down runs its own event loop: choose once it shows.
    bool chosen = false;
    QTimer pick;
    pick.setInterval(20);
    connect(&pick, &QTimer::timeout, this, [&] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            pick.stop();
            chosen = chooseFromMenu(menu, command, false);
        }
    });
    pick.start();
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(button->width() - 4, button->height() / 2));
    QTest::qWaitFor([&] { return !pick.isActive(); }, 2000);
    return chosen;
}

void TestClerkRights::reportCommands_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<Route>("route");
    QTest::addColumn<QString>("clerk");   // the clerk's rights on the report: all but the command's

    struct Command {
        const char *name, *caption, *clerk;
    };
    const Command commands[] = {
        {"bbFind", "查询", "011"},
        {"bbPrint", "打印", "101"},
        {"bbPrintSetup", "打印设置", "101"},
        {"bbSaveAs", "另存为", "110"},
    };
    const std::pair<Route, const char *> routes[] = {{Mouse, "tool bar"}, {Keys, "key"}, {Trigger, "trigger"}};
    for (const Command &c : commands)
        for (const auto &[route, how] : routes)
            QTest::addRow("%s, %s", c.caption, how) << c.name << route << c.clerk;
}

void TestClerkRights::reportCommands()
{
    QFETCH(QString, command);
    QFETCH(Route, route);
    QFETCH(QString, clerk);
    ScriptedDialogs dialogs(Dialogs::Ok);
    ScriptedShellOpen shell;
    const QString file = m_out.filePath(QStringLiteral("rq.xlsx"));
    QFile::remove(file);
    Prompt::ScriptedSaveName saveName([&](const QString &) {
        ++m_saveNames;
        return file;
    });
    // What the command leaves behind once it ran.
    auto ran = [&](TfrmReport *w) {
        if (command == QLatin1String("bbFind"))
            return w->ADOQuery.isActive() && w->ADOQuery.recordCount() == 3;
        if (command == QLatin1String("bbPrint"))
            return m_printed > 0;
        if (command == QLatin1String("bbPrintSetup"))
            return m_setups > 0;
        return m_saveNames > 0 && QFileInfo::exists(file);
    };
    auto query = [](TfrmReport *w) {
        // Print and save need a result: the clerk may query.
        QTest::keyClick(w->TreeView1, Qt::Key_F, Qt::ControlModifier);
        return QTest::qWaitFor([w] { return w->ADOQuery.isActive(); }, 2000);
    };

    TfrmReport *w = openReport(kClerk, clerk);
    QVERIFY(w);
    QAction *a = w->findChild<QAction *>(command);
    QVERIFY(a);
    QVERIFY2(!a->isEnabled(), "greyed without the report's right");
    if (command != QLatin1String("bbFind"))
        QVERIFY(query(w));
    const QString before = databaseText();
    const bool reached = runReportCommand(w, a, route);
    if (route == Mouse)
        QVERIFY2(!reached, "the tool bar lets the clerk click it");
    if (route == Trigger) {
        a->setEnabled(true);
        a->trigger();
    }
    QTest::qWait(50);
    QVERIFY2(!ran(w), "refused without the report's right");
    QVERIFY2(dialogs.shown().isEmpty(), qPrintable(dialogs.lastText()));
    QCOMPARE(databaseText(), before);

    // A user with every right of the report.
    w = openReport(kHolder, QStringLiteral("111"));
    QVERIFY(w);
    a = w->findChild<QAction *>(command);
    QVERIFY(a->isEnabled());
    if (command != QLatin1String("bbFind"))
        QVERIFY(query(w));
    QVERIFY(runReportCommand(w, a, route));
    QTRY_VERIFY(ran(w));
}


// ---- windows, pages and lists that other ways open ---------------------------------

TfrmMain *TestClerkRights::startMain()
{
    m_main = std::make_unique<TfrmMain>();
    m_main->clipboardText = [this] { return m_clipboard; };
    m_main->clearClipboard = [this] { m_clipboard.clear(); };
    m_main->resize(1280, 800);
    m_main->FormShow();
    m_main->show();
    m_main->activateWindow();
    if (!QTest::qWaitForWindowActive(m_main.get()))
        return nullptr;
    QTest::qWait(100);   // the start's own pickup has had its ticks
    return m_main.get();
}

TfrmOrder *TestClerkRights::orderList()
{
    TfrmOrder *w = nullptr;
    if (!QTest::qWaitFor([&] { return (w = childOf<TfrmOrder>(m_main.get())) && w->AdoItem->isActive(); }, 5000))
        return nullptr;
    m_main->mdiArea->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(w->parentWidget()));
    return activate(m_main.get(), w->DBGrid1) ? w : nullptr;
}

TfrmCompany *TestClerkRights::openSender(const QString &user, const QList<TestUsers::Right> &rights, bool byF4)
{
    m_main.reset();
    m_fixture->closeWindows();
    m_fixture->logInWith(user, rights);
    TfrmCompany *w = nullptr;
    if (byF4) {
        TfrmOrder *orders = startMain() ? orderList() : nullptr;
        if (!orders)
            return nullptr;
        QTest::keyClick(orders->DBGrid1, Qt::Key_F4);
        if (!QTest::qWaitFor([&] { return (w = childOf<TfrmCompany>(m_main.get())) != nullptr; }, 3000))
            return nullptr;
    } else {
        w = m_fixture->open<TfrmCompany>();
        w->resize(1000, 600);
    }
    // 王五, the second sender, found by who he is.
    if (!QTest::qWaitFor([w] { return w->AdoItem->isActive(); }, 3000)
        || !w->AdoItem->locate(QStringLiteral("EmployeeName"), {QStringLiteral("王五")}) || !activate(w, w->DBGrid1))
        return nullptr;
    clickCell(w->DBGrid1, QStringLiteral("EmployeeName"));
    return w;
}

void TestClerkRights::newProducts_data()
{
    QTest::addColumn<QString>("productRights");   // null: none
    QTest::addColumn<bool>("known");              // the scarf is a product already
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("added");              // the scarf became a product and 产品资料 opened
    const QString refused = QStringLiteral("您没有[产品资料]的[新增/修改]权限！");
    QTest::newRow("no right under 基础信息") << QString() << false << refused << false;
    QTest::newRow("产品资料 to look at") << QStringLiteral("0000") << false << refused << false;
    QTest::newRow("产品资料's 新增") << QStringLiteral("1000") << false << QString() << true;
    QTest::newRow("nothing new") << QStringLiteral("1000") << true
                                 << QStringLiteral("列表中的宝贝在产品资料中都已存在，没有新宝贝可导入！") << false;
}

// 将新宝贝导入资料库 writes products: 网店订单's 修改 is not enough.
void TestClerkRights::newProducts()
{
    QFETCH(QString, productRights);
    QFETCH(bool, known);
    QFETCH(QString, message);
    QFETCH(bool, added);
    ScriptedDialogs dialogs(Dialogs::Ok);
    QList<int> opened;
    ModuleRegistry::setOpener([&opened](int tag) { opened << tag; });
    if (known)
        m_fixture->exec({QStringLiteral("INSERT INTO Product (ProductID, ProductText, ProductNO) VALUES (8, '新款围巾', 'WJ-09')")});
    const QString scarves = QStringLiteral("SELECT COUNT(*) FROM Product WHERE ProductText='新款围巾'");
    const QString products = QStringLiteral("SELECT COUNT(*) FROM Product");
    const int before = scalar(products).toInt();

    TfrmOrder *w = openOrders(kHolder, QStringLiteral("10000"), productRights);
    QVERIFY(w);
    QVERIFY(w->bbInsertProduct->isEnabled());
    QVERIFY(runOrderCommand(w, w->bbInsertProduct, Mouse));
    if (added) {
        QTRY_COMPARE(scalar(scarves), QStringLiteral("1"));
        QCOMPARE(scalar(products).toInt(), before + 1);
        QCOMPARE(opened, QList<int>{522});
        QVERIFY2(dialogs.shown().isEmpty(), qPrintable(dialogs.lastText()));
        return;
    }
    QTRY_COMPARE(dialogs.lastText(), message);
    QCOMPARE(dialogs.shown().size(), 1);
    QCOMPARE(scalar(products).toInt(), before);
    QVERIFY(opened.isEmpty());
}

void TestClerkRights::senderWindow_data()
{
    QTest::addColumn<Write>("route");
    QTest::addColumn<bool>("byF4");   // opened by F4 in 网店订单, else from the side bar
    const std::pair<Write, const char *> routes[] = {{Write::SaveButton, "保存 clicked"},
                                                     {Write::SaveKey, "Ctrl+S"},
                                                     {Write::ClosePrompt, "是 on closing"},
                                                     {Write::DefaultButton, "默认 clicked"},
                                                     {Write::DefaultKey, "F9"}};
    for (const auto &[route, how] : routes) {
        QTest::addRow("%s, side bar", how) << route << false;
        QTest::addRow("%s, F4 in 网店订单", how) << route << true;
    }
}

// 发件信息 to look at: its boxes take no typing and no way writes the sender
// or Setting.INI; with 修改 the same way does.
void TestClerkRights::senderWindow()
{
    QFETCH(Write, route);
    QFETCH(bool, byF4);
    ScriptedDialogs dialogs(Dialogs::Yes);
    m_fixture->exec({QStringLiteral("INSERT INTO Company (ID, CompanyName, EmployeeName, Mobile) VALUES "
                                    "(1, '甲店', '张三', '13800000001'), (2, '乙店', '王五', '13800000002')")});
    DefaultSenderId = 1;
    const bool byDefault = route == Write::DefaultButton || route == Write::DefaultKey;
    const QString sender = QStringLiteral("SELECT EmployeeName FROM Company WHERE ID=2");
    const QString question = QStringLiteral("是否保存对窗口 [发件信息] 的更改？");
    auto write = [&](TfrmCompany *w) {
        if (route == Write::DefaultKey) {
            QTest::keyClick(w->DBGrid1, Qt::Key_F9);
            return;
        }
        if (route == Write::DefaultButton) {
            QTest::mouseClick(toolButton(w, w->bbSetDefult), Qt::LeftButton);
            return;
        }
        // 寄件人 becomes 李四.
        QLineEdit *box = w->RzDBEdit3;
        QTest::mouseClick(box, Qt::LeftButton);
        QTest::keyClick(box, Qt::Key_End);
        QTest::keyClick(box, Qt::Key_Home, Qt::ShiftModifier);
        typeAtFocus(box, QStringLiteral("李四"));
        QTest::keyClick(box, Qt::Key_Tab);
        if (route == Write::SaveButton)
            QTest::mouseClick(toolButton(w, w->bbSave), Qt::LeftButton);
        else if (route == Write::SaveKey)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
        else
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_X, Qt::AltModifier);   // 退出
    };

    const QList<TestUsers::Right> clerk{{701, 7, true, QStringLiteral("000000")}, {503, 5, true, QStringLiteral("000000")}};
    TfrmCompany *w = openSender(kClerk, clerk, byF4);
    QVERIFY(w);
    QVERIFY2(w->RzDBEdit3->isReadOnly(), "a box takes typing without 修改");
    for (QAction *a : {w->bbAdd, w->bbEdit, w->bbDel, w->bbSave, w->bbSetDefult})
        QVERIFY2(!a->isEnabled(), qPrintable(a->text()));
    const QString before = databaseText();
    const QByteArray settings = settingsFile();
    write(w);
    QTest::qWait(50);
    QVERIFY2(dialogs.shown().isEmpty(), qPrintable(dialogs.lastText()));
    QCOMPARE(databaseText(), before);
    QCOMPARE(settingsFile(), settings);
    QCOMPARE(DefaultSenderId, 1);

    // With 修改 the same way changes it.
    const QList<TestUsers::Right> holder{{701, 7, true, QStringLiteral("000000")}, {503, 5, true, QStringLiteral("111111")}};
    w = openSender(kHolder, holder, byF4);
    QVERIFY(w);
    QVERIFY(!w->RzDBEdit3->isReadOnly());
    write(w);
    if (byDefault) {
        QTRY_COMPARE(IniFile(SettingFilePath()).readInteger(QStringLiteral("USER SETTING"), QStringLiteral("DefaultCompanyID"), 0), 2);
        QCOMPARE(DefaultSenderId, 2);
    } else {
        QTRY_COMPARE(scalar(sender), QStringLiteral("李四"));
    }
    QCOMPARE(dialogs.shown().size(), route == Write::ClosePrompt ? 1 : 0);
    if (route == Write::ClosePrompt)
        QCOMPARE(dialogs.lastText(), question);
}

void TestClerkRights::openedByAButton_data()
{
    QTest::addColumn<int>("module");
    QTest::addColumn<QString>("name");
    QTest::newRow("F4 → 发件信息") << TfrmCompany::ModuleNO << QStringLiteral("发件信息");
    QTest::newRow("API高速接口 → API设定 → 账户设置") << TfrmAccount::ModuleNO << QStringLiteral("账户设置");
}

// A window opened from the order list's button follows the rights of its own module.
void TestClerkRights::openedByAButton()
{
    QFETCH(int, module);
    QFETCH(QString, name);
    ScriptedDialogs dialogs(Dialogs::Ok);
    m_fixture->exec({QStringLiteral("INSERT INTO Company (ID, CompanyName, EmployeeName) VALUES (1, '甲店', '张三')")});
    auto press = [module](TfrmOrder *w) {
        if (module == TfrmCompany::ModuleNO) {
            QTest::keyClick(w->DBGrid1, Qt::Key_F4);
            return;
        }
        QTabBar *tabs = w->RzPageControl1->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(w->RzPageControl1->indexOf(w->TabSheet4)).center());
        QTRY_COMPARE(w->RzPageControl1->currentWidget(), w->TabSheet4);
        QTest::mouseClick(w->ApiCollect->SpeedButton1, Qt::LeftButton);
    };
    auto opened = [this, module] {
        return module == TfrmCompany::ModuleNO ? childOf<TfrmCompany>(m_main.get()) != nullptr
                                               : childOf<TfrmAccount>(m_main.get()) != nullptr;
    };

    // The clerk: the order list to look at, nothing of the module behind the button.
    m_fixture->logInWith(kClerk, {{701, 7, true, QStringLiteral("000000")}});
    QVERIFY(startMain());
    TfrmOrder *w = orderList();
    QVERIFY(w);
    press(w);
    const QString refusal = QStringLiteral("您没有[%1]的[浏览]权限！").arg(name);
    QTRY_COMPARE(dialogs.lastText(), refusal);
    QCOMPARE(dialogs.shown().size(), 1);
    QVERIFY(!opened());

    // A role that lets him look at the module.
    m_main.reset();
    m_fixture->logInWith(kHolder, {{701, 7, true, QStringLiteral("000000")}, {module, 5, true, QStringLiteral("000000")}});
    QVERIFY(startMain());
    w = orderList();
    QVERIFY(w);
    press(w);
    QTRY_VERIFY(opened());
    QCOMPARE(dialogs.shown().size(), 1);
}

void TestClerkRights::startUpList_data()
{
    QTest::addColumn<bool>("browse");   // the role lets him look at 网店订单
    QTest::newRow("nothing under 网店管理") << false;
    QTest::newRow("网店订单 to look at") << true;
}

// The order list holds every buyer's address and phone: it opens at start only
// for a role that lets the user look at it.
void TestClerkRights::startUpList()
{
    QFETCH(bool, browse);
    ScriptedDialogs dialogs(Dialogs::Ok);
    QList<TestUsers::Right> role{{101, 1, true, QString()}, {503, 5, true, QString()}};
    if (browse)
        role.append({701, 7, true, QString()});
    m_fixture->logInWith(kClerk, role);
    QVERIFY(startMain());
    if (browse) {
        QVERIFY(orderList());
    } else {
        QTest::qWait(200);
        QVERIFY(m_main->mdiArea->subWindowList().isEmpty());
    }
    QVERIFY2(dialogs.shown().isEmpty(), qPrintable(dialogs.lastText()));
}

void TestClerkRights::handOver_data()
{
    QTest::addColumn<QString>("orderRights");   // null: no right under 网店订单 at all
    QTest::addColumn<Handover>("route");
    QTest::addColumn<bool>("listOpens");
    QTest::addColumn<bool>("collects");
    struct Role {
        const char *name;
        QString rights;
        bool listOpens, collects;
    };
    const Role roles[] = {{"no 网店订单 right", QString(), false, false},
                          {"网店订单 without 采集", QStringLiteral("000000"), true, false},
                          {"采集", QStringLiteral("001000"), true, true}};
    const std::pair<Handover, const char *> routes[] = {
        {Handover::AtStart, "at the start"}, {Handover::SecondStart, "second start"}, {Handover::CtrlF8, "Ctrl+F8"}};
    for (const Role &r : roles)
        for (const auto &[route, how] : routes)
            QTest::addRow("%s, %s", r.name, how) << r.rights << route << r.listOpens << r.collects;
}

// The page the README's bookmark hands over: collected only for a user who
// holds 网店订单's 采集, and otherwise he is told.
void TestClerkRights::handOver()
{
    QFETCH(QString, orderRights);
    QFETCH(Handover, route);
    QFETCH(bool, listOpens);
    QFETCH(bool, collects);
    ScriptedDialogs dialogs(Dialogs::Ok);
    addTradeRule();
    QList<TestUsers::Right> role{{101, 1, true, QString()}};
    if (!orderRights.isNull())
        role.append({701, 7, true, orderRights});
    m_fixture->logInWith(kClerk, role);
    const QString page = QStringLiteral("MarrickSoft") + kTradeAddress + kTradePage;
    const QString lines = QStringLiteral("SELECT COUNT(*) FROM [Order] WHERE TaobaoName='lily_2024'");
    const QString refusal = QStringLiteral("您没有[网店订单]的[采集]权限！从浏览器转来的网页没有采集。");

    if (route == Handover::AtStart)
        m_clipboard = page;
    QVERIFY(startMain());
    if (route != Handover::AtStart) {
        if (listOpens)
            QVERIFY(orderList());
        m_clipboard = page;
        if (route == Handover::SecondStart)
            m_main->WMSecondInstance();   // what the second start's message runs
        else
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : m_main.get(), Qt::Key_F8,
                            Qt::ControlModifier);
    }
    if (collects) {
        QTRY_COMPARE_WITH_TIMEOUT(scalar(lines), QStringLiteral("2"), 10000);
        TfrmOrder *w = childOf<TfrmOrder>(m_main.get());
        QVERIFY(w);
        QTRY_COMPARE(w->StatusPanel[1]->text(), QStringLiteral("采集数:1"));
        QVERIFY(!shownTexts().contains(refusal));
    } else {
        QTRY_VERIFY2(shownTexts().contains(refusal), qPrintable(dialogs.lastText()));
        QCOMPARE(shownTexts().count(refusal), 1);
        QTest::qWait(100);
        QCOMPARE(scalar(lines), QStringLiteral("0"));
    }
    QVERIFY(ClipboardPageText.isEmpty());
    QCOMPARE(childOf<TfrmOrder>(m_main.get()) != nullptr, listOpens);
}

// ---- the user list ---------------------------------------------------------------------

bool TestClerkRights::loginAs(const QString &user, const QString &password)
{
    TfrmLogin d;
    d.show();
    if (!activate(&d, d.txtUserId))
        return false;
    QTest::keyClick(d.txtUserId, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(d.txtUserId, user);
    QTest::keyClick(d.txtUserId, Qt::Key_Tab);
    QTest::keyClicks(QApplication::focusWidget(), password);
    QTest::mouseClick(d.BitBtnlogin, Qt::LeftButton);
    return d.result() == QDialog::Accepted && CurrentUserId == user;
}

// As the administrator types it: Ctrl+A, the id, a click on 用户名 and the
// name, Tab, the password in 密码, Ctrl+S. The user logs in with it through
// the login dialog, and not with an empty password.
void TestClerkRights::typedPasswordLogsIn()
{
    ScriptedDialogs dialogs(Dialogs::Ok);
    auto *w = m_fixture->open<TfrmUser>();
    w->resize(900, 500);
    QVERIFY(activate(w, w->DBGrid1));
    DataGrid *g = w->DBGrid1;
    QTest::keyClick(g, Qt::Key_A, Qt::ControlModifier);
    QTRY_COMPARE(w->AdoItem->state(), DataSet::Insert);
    typeAtFocus(g, QStringLiteral("xiaoli"));
    clickCell(g, QStringLiteral("UserName"));
    // An input method hands Chinese to an open editor.
    const QModelIndex name = g->model()->index(g->currentIndex().row(), g->column(QStringLiteral("UserName")).section());
    QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(name).center());
    QTRY_VERIFY(qobject_cast<QLineEdit *>(QApplication::focusWidget()));
    typeAtFocus(g, QStringLiteral("小李"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTRY_COMPARE(g->currentIndex().column(), g->column(QStringLiteral("UserPassword")).section());
    typeAtFocus(g, QStringLiteral("pass1"));
    auto *typed = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(typed);
    QCOMPARE(typed->echoMode(), QLineEdit::Password);
    QCOMPARE(typed->text(), QStringLiteral("pass1"));
    QTest::keyClick(typed, Qt::Key_S, Qt::ControlModifier);
    QTRY_VERIFY(w->bbRefresh->isEnabled());
    QCOMPARE(scalar(QStringLiteral("SELECT UserName FROM UserInfo WHERE UserId='xiaoli'")), QStringLiteral("小李"));
    m_fixture->closeWindows();

    QVERIFY(!loginAs(QStringLiteral("xiaoli"), QString()));
    QCOMPARE(dialogs.lastText(), QStringLiteral("请重新输入密码，密码的字母必须使用正确的大小写！"));
    QVERIFY(loginAs(QStringLiteral("xiaoli"), QStringLiteral("pass1")));
    QCOMPARE(CurrentUserName, QStringLiteral("小李"));
}

// The administrator deletes `user` in 用户管理 by keys: the row, Ctrl+D, Ctrl+S.
void TestClerkRights::deleteUserInUserList(const QString &user)
{
    const QString session = CurrentUserId;
    m_fixture->logIn(QStringLiteral("system"));
    auto *w = m_fixture->open<TfrmUser>();
    w->resize(900, 500);
    QVERIFY(activate(w, w->DBGrid1));
    QVERIFY(w->AdoItem->locate(QStringLiteral("UserId"), {user}));
    clickCell(w->DBGrid1, QStringLiteral("UserName"));
    QTest::keyClick(w->DBGrid1, Qt::Key_D, Qt::ControlModifier);
    QTRY_VERIFY(w->bbSave->isEnabled());
    QTest::keyClick(w->DBGrid1, Qt::Key_S, Qt::ControlModifier);
    QTest::qWait(50);
    m_fixture->logIn(session);
}

// A deleted user is gone: his roles with him, and his session opens nothing more.
void TestClerkRights::deletedUser()
{
    ScriptedDialogs dialogs(Dialogs::Ok);
    const QString xiaoli = QStringLiteral("xiaoli");
    m_fixture->logInWith(xiaoli, {{701, 7, true, QStringLiteral("000000")}, {503, 5, true, QStringLiteral("000000")}});
    QVERIFY(startMain());
    QVERIFY(orderList());

    deleteUserInUserList(xiaoli);
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM UserInfo WHERE UserId='xiaoli'")), QStringLiteral("0"));
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM Popedom WHERE UserId='xiaoli'")), QStringLiteral("0"));
    QVERIFY2(dialogs.shown().isEmpty(), qPrintable(dialogs.lastText()));

    // His session: 发件信息 neither from the side bar nor by F4 in his open order list.
    int group = -1;
    for (int g = 0; g < m_main->dxSideBar1->count(); ++g)
        if (m_main->dxSideBar1->itemText(g) == QStringLiteral("基础信息"))
            group = g;
    QListWidget *side = MainWindowRun::openSideBarGroup(*m_main, group);
    QVERIFY(side);
    QListWidgetItem *item = side->findItems(QStringLiteral("发件信息"), Qt::MatchExactly).value(0);
    QVERIFY(item);
    QTest::mouseClick(side->viewport(), Qt::LeftButton, {}, side->visualItemRect(item).center());
    QTRY_COMPARE(dialogs.lastText(), QStringLiteral("用户[xiaoli]已被删除，不能再打开窗口，请退出系统！"));
    QVERIFY(!childOf<TfrmCompany>(m_main.get()));
    TfrmOrder *w = orderList();
    QVERIFY(w);
    QTest::keyClick(w->DBGrid1, Qt::Key_F4);
    QTRY_COMPARE(dialogs.lastText(), QStringLiteral("用户[xiaoli]已被删除，不能再打开窗口，请退出系统！"));
    QVERIFY(!childOf<TfrmCompany>(m_main.get()));

    // A new user of the same id starts with no role.
    m_fixture->exec(TestUsers::userRows(xiaoli, QStringLiteral("小李"), QStringLiteral("pw"), {}));
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM Popedom WHERE UserId='xiaoli'")), QStringLiteral("0"));
    QCOMPARE(DM->GetModuleRights(QStringLiteral("503")), QStringLiteral("000000000000000000"));
}

// xiaoli's first login while another program holds the database for writing:
// her record cannot be given its key then. Her work goes on, and her session
// is tied to her record at its next window, once the database is free.
void TestClerkRights::firstLoginWhileAnotherProgramWrites()
{
    ScriptedDialogs dialogs(Dialogs::Ok);
    m_fixture->logInWith(QStringLiteral("xiaoli"), {{503, 5, true, QStringLiteral("000000")}, {5, 0, true, QString()}});
    SqliteShell other;
    QVERIFY(other.start(AccessFilePath));
    QVERIFY(other.run("BEGIN; UPDATE T_System SET SystemName = '其他程序' WHERE 1=0;"));
    QVERIFY(startMain());
    auto openSenders = [this] {
        const int group = [this] {
            for (int g = 0; g < m_main->dxSideBar1->count(); ++g)
                if (m_main->dxSideBar1->itemText(g) == QStringLiteral("基础信息"))
                    return g;
            return -1;
        }();
        QListWidget *side = MainWindowRun::openSideBarGroup(*m_main, group);
        QListWidgetItem *item = side ? side->findItems(QStringLiteral("发件信息"), Qt::MatchExactly).value(0) : nullptr;
        if (item)
            QTest::mouseClick(side->viewport(), Qt::LeftButton, {}, side->visualItemRect(item).center());
        return item && QTest::qWaitFor([this] { return childOf<TfrmCompany>(m_main.get()) != nullptr; });
    };
    QVERIFY(openSenders());
    QCOMPARE(scalar(QStringLiteral("SELECT COALESCE(UserKey, '') FROM UserInfo WHERE UserId='xiaoli'")), QString());
    QVERIFY(other.run("COMMIT;"));
    QVERIFY(other.quit());
    childOf<TfrmCompany>(m_main.get())->parentWidget()->close();
    QTRY_VERIFY(!childOf<TfrmCompany>(m_main.get()));
    QVERIFY(openSenders());
    QVERIFY(!scalar(QStringLiteral("SELECT COALESCE(UserKey, '') FROM UserInfo WHERE UserId='xiaoli'")).isEmpty());
    QVERIFY2(dialogs.shown().isEmpty(), qPrintable(dialogs.lastText()));
}

// The user and his role rows go in one transaction: roles that cannot go keep the user.
void TestClerkRights::deletedUserKeptWhenRolesStay()
{
    ScriptedDialogs dialogs(Dialogs::Ok);
    m_fixture->exec(TestUsers::roleRows(7, {{503, 5, true, QStringLiteral("111111")}})
                    + TestUsers::userRows(QStringLiteral("xiaoli"), QStringLiteral("小李"), QStringLiteral("pw"), {7}));
    m_fixture->exec({QStringLiteral("CREATE TRIGGER keepRoles BEFORE DELETE ON Popedom BEGIN SELECT RAISE(ABORT, 'roles locked'); END")});
    deleteUserInUserList(QStringLiteral("xiaoli"));
    QTRY_VERIFY(!dialogs.shown().isEmpty());
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM UserInfo WHERE UserId='xiaoli'")), QStringLiteral("1"));
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM Popedom WHERE UserId='xiaoli'")), QStringLiteral("1"));
}

// An id the administrator changes takes the user's roles along, and the key
// his sessions know him by.
void TestClerkRights::renamedUserKeepsHisRoles()
{
    ScriptedDialogs dialogs(Dialogs::Ok);
    m_fixture->exec(TestUsers::roleRows(7, {{503, 5, true, QStringLiteral("111111")}})
                    + TestUsers::userRows(QStringLiteral("xiaoli"), QStringLiteral("小李"), QStringLiteral("pw"), {7})
                    + QStringList{QStringLiteral("UPDATE UserInfo SET UserKey='key-of-xiaoli' WHERE UserId='xiaoli'")});
    auto *w = m_fixture->open<TfrmUser>();
    w->resize(900, 500);
    QVERIFY(activate(w, w->DBGrid1));
    QVERIFY(changeUserId(w->DBGrid1, QStringLiteral("xiaoli"), QStringLiteral("xiaowang")));
    QTRY_COMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM UserInfo WHERE UserId='xiaowang'")), QStringLiteral("1"));
    QCOMPARE(scalar(QStringLiteral("SELECT RoleID FROM Popedom WHERE UserId='xiaowang'")), QStringLiteral("7"));
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM Popedom WHERE UserId='xiaoli'")), QStringLiteral("0"));
    QCOMPARE(scalar(QStringLiteral("SELECT UserKey FROM UserInfo WHERE UserId='xiaowang'")), QStringLiteral("key-of-xiaoli"));
    QVERIFY2(dialogs.shown().isEmpty(), qPrintable(dialogs.lastText()));
}

// 另存为 (Ctrl+E) and 打印 (Ctrl+P) of 用户管理 carry no password column and no stored hash.
void TestClerkRights::userListExportAndPrintLeavePasswordsOut()
{
    ScriptedDialogs dialogs(Dialogs::Ok);
    ScriptedShellOpen shell;
    m_fixture->exec(TestUsers::userRows(QStringLiteral("xiaoli"), QStringLiteral("小李"), QStringLiteral("pass1"), {}));
    const QStringList hashes = DM->ADOConnection1.column(QStringLiteral("SELECT UserPassword FROM UserInfo"));
    QCOMPARE(hashes.size(), 2);
    const QString file = m_out.filePath(QStringLiteral("users.xlsx"));
    QFile::remove(file);
    Prompt::ScriptedSaveName saveName([&file](const QString &) { return file; });
    QStringList printed;
    ListPrinting::setPrintList([&printed](DataGrid &grid, bool) {
        FillPrintFields(grid);
        const ListPrintSource source = prepareListReport(CurrentModuleName, DM->dsPrintItem, &DM->cdsPrintField);
        ReportEngine engine(source.design);
        engine.addDataSet(QStringLiteral("frxDBDetail"), DM->dsPrintItem);
        for (const PreparedPage &p : engine.prepare().pages)
            for (const PreparedItem &i : p.items)
                printed << i.text;
    });

    auto *w = m_fixture->open<TfrmUser>();
    w->resize(900, 500);
    QVERIFY(activate(w, w->DBGrid1));
    QTest::keyClick(w->DBGrid1, Qt::Key_E, Qt::ControlModifier);
    QTRY_VERIFY(QFileInfo::exists(file));
    QTest::keyClick(w->DBGrid1, Qt::Key_P, Qt::ControlModifier);
    QTRY_VERIFY(!printed.isEmpty());
    QStringList exported;
    const WorkbookReader book(file);
    for (const QVariantList &row : book.rows())
        for (const QVariant &v : row)
            exported << v.toString();
    for (const QStringList &out : {exported, printed}) {
        QVERIFY(out.contains(QStringLiteral("xiaoli")));
        QVERIFY(out.contains(QStringLiteral("用户名")));
        QVERIFY2(!out.contains(QStringLiteral("密码")), qPrintable(out.join(QLatin1Char('|'))));
        for (const QString &hash : hashes)
            QVERIFY2(!out.join(QLatin1Char('|')).contains(hash), qPrintable(hash));
    }
}

QTEST_MAIN(TestClerkRights)
#include "tst_clerkrights.moc"
