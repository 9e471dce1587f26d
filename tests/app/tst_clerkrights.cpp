#include "foundation/DataModule.h"
#include "foundation/Prompt.h"
#include "foundation/forms/ListFormBase.h"
#include "foundation/forms/ListPrinting.h"
#include "orders/Order.h"
#include "platform/os/ShellOpen.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/DataGridColumn.h"
#include "platform/widgets/Dialogs.h"
#include "reports/Report.h"
#include "tests/support/WindowFixture.h"
#include <QContextMenuEvent>
#include <QItemSelectionModel>
#include <QMenu>
#include <QPushButton>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>
#include <memory>

// A shop gives its clerk the role 客服: the order list to look at and export,
// order details to look up and print, one report to run and print but not to
// save, the password and the exit. Whatever the clerk clicks, presses or
// right-clicks in the order list and the report viewer, only that happens;
// a user who holds the right runs the same commands the same ways.
namespace {

enum Route {
    Mouse,     // the pop-up menu or the tool bar, clicked
    Keys,      // the command's key, or the pop-up menu opened and walked by keys
    Trigger,   // the action triggered by code; for the clerk also once enabled behind the rights' back
};

constexpr int kReport = 2;
const QString kClerk = QStringLiteral("kefu");
const QString kHolder = QStringLiteral("boss");

QList<TestUsers::Right> clerkRole(const QString &orderRights, const QString &reportRights)
{
    return {{701, 7, true, orderRights},   {710, 7, true, QStringLiteral("1001")}, {301, 3, true, QString()},
            {kReport, 88, true, reportRights}, {101, 1, true, QString()},          {110, 1, true, QString()}};
}

// Every row of every table, to show that a refused command wrote nothing.
QString databaseText()
{
    Connection &c = DM->ADOConnection1;
    QStringList out;
    for (const QString &table : c.column(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name"))) {
        out << QStringLiteral("[%1]").arg(table);
        for (const QSqlRecord &r : c.rows(QStringLiteral("SELECT * FROM [%1] ORDER BY rowid").arg(table))) {
            QStringList values;
            for (int i = 0; i < r.count(); ++i)
                values << r.value(i).toString();
            out << values.join(QLatin1Char('|'));
        }
    }
    return out.join(QLatin1Char('\n'));
}

// Shown, active, with the focus in `focus`, so that keys reach the window's shortcuts.
bool activate(QWidget *window, QWidget *focus)
{
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window))
        return false;
    focus->setFocus();
    return QTest::qWaitFor([focus] { return focus->hasFocus(); });
}

// `item` in an open menu: clicked, or walked to with the arrow keys and taken
// with Enter. False when the menu would not let the user get at it (the menu
// is closed again then).
bool chooseFromMenu(QMenu *menu, QAction *item, bool byKeys)
{
    if (!byKeys) {
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        QTest::qWait(20);
        if (!menu->isVisible())
            return true;
        QTest::keyClick(menu, Qt::Key_Escape);
        return false;
    }
    for (qsizetype i = 0; i < 2 * menu->actions().size(); ++i) {
        QTest::keyClick(menu, Qt::Key_Down);
        if (menu->activeAction() == item) {
            QTest::keyClick(menu, Qt::Key_Return);
            return true;
        }
    }
    QTest::keyClick(menu, Qt::Key_Escape);
    return false;
}

} // namespace

Q_DECLARE_METATYPE(Route)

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

private:
    TfrmOrder *openOrders(const QString &user, const QString &rights);
    TfrmReport *openReport(const QString &user, const QString &rights);
    bool runOrderCommand(TfrmOrder *w, QAction *command, Route route);
    bool runReportCommand(TfrmReport *w, QAction *command, Route route);

    std::unique_ptr<WindowFixture> m_fixture;
    QTemporaryDir m_out;
    int m_printed = 0, m_setups = 0, m_saveNames = 0;
};

void TestClerkRights::initTestCase()
{
    QVERIFY(m_out.isValid());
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
    ListPrinting::setPrintSetup([this](QWidget *) { ++m_setups; });
}

void TestClerkRights::cleanup()
{
    m_fixture.reset();
    ListPrinting::setPrintList({});
    ListPrinting::setPrintSetup({});
    Dialogs::clearScript();
    Dialogs::clearHistory();
}

TfrmOrder *TestClerkRights::openOrders(const QString &user, const QString &rights)
{
    m_fixture->closeWindows();
    m_fixture->logInWith(user, clerkRole(rights, QStringLiteral("110")));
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

QTEST_MAIN(TestClerkRights)
#include "tst_clerkrights.moc"
