// The main window's menus and side bar as a clerk uses them: every item opens
// the window of its menu table (or nothing), and in every list window 新增
// makes a new record that survives 保存 and reopening.
#include "app/AppModules.h"
#include "foundation/DataModule.h"
#include "foundation/forms/ListFormBase.h"
#include "foundation/forms/ModuleRegistry.h"
#include "foundation/forms/WidgetPrompt.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/DataGridColumn.h"
#include "platform/widgets/Dialogs.h"
#include "shell/Main.h"
#include "tests/app/MainWindowRun.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/TypeText.h"
#include "tests/support/Users.h"
#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QSqlRecord>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTabWidget>
#include <QToolBar>
#include <QToolBox>
#include <QTreeWidget>
#include <QtTest>
#include <memory>

namespace {

// What a menu item does, by the menu table.
enum class Opens {
    Child,     // an MDI child of the named class
    Modal,     // a modal dialog of the named class
    Command,   // a command of its own (maintenance, templates, help links, exit)
    Nothing
};

// One row of the menu table. The table drives four checks: the bar's menus and their order, each
// item's place and separator, what a click on the item opens, and which captions the side bar must
// list (those with a tag of 500 or more).
struct MenuRow {
    // The menu's caption as the bar shows it. The first appearance of each menu in the table fixes
    // the expected order of the bar.
    const char *menu;
    const char *caption;
    int tag;          // 0: the item has no module number
    // True when a separator stands right before the item in its menu. The first item of a menu can
    // never be true, since nothing precedes it.
    bool newGroup;
    Opens opens;
    // Compared with the meta-object class name of the opened MDI child or modal dialog. It is
    // empty for commands and for items that open nothing.
    const char *className;
};

// The menu bar, item by item, in order. "报表设计器" is the program's own report
// designer behind the item whose module row older databases name "FastReport".
const MenuRow kMenuTable[] = {
    {"系统(&S)", "修改密码", 101, false, Opens::Modal, "TfrmPassword"},
    {"系统(&S)", "角色管理", 102, true, Opens::Child, "TfrmRole"},
    {"系统(&S)", "用户管理", 103, false, Opens::Child, "TfrmUser"},
    {"系统(&S)", "用户权限", 104, false, Opens::Child, "TfrmPopedom"},
    {"系统(&S)", "参数设置", 105, true, Opens::Modal, "TfrmSysParam"},
    {"系统(&S)", "操作日志", 106, false, Opens::Child, "TfrmOperationLog"},
    {"系统(&S)", "退出(&X)", 110, true, Opens::Command, ""},
    {"工具(&T)", "报表设计(&E)", 201, false, Opens::Child, "TfrmReportEdit"},
    {"工具(&T)", "设置输入法", 203, false, Opens::Modal, "TfrmSetIME"},
    {"工具(&T)", "报表设计器", 204, false, Opens::Command, ""},
    {"工具(&T)", "系统初始化", 208, true, Opens::Command, ""},
    {"工具(&T)", "数据库备份", 209, true, Opens::Command, ""},
    {"工具(&T)", "数据库还原", 210, false, Opens::Command, ""},
    {"工具(&T)", "压缩和修复数据库", 0, false, Opens::Command, ""},
    {"工具(&T)", "采集规则设计", 212, true, Opens::Child, "TfrmCJRule"},
    {"工具(&T)", "导入模板", 221, true, Opens::Command, ""},
    {"工具(&T)", "备份模板", 222, false, Opens::Command, ""},
    {"基础信息(&B)", "基础资料设定", 501, false, Opens::Child, "TfrmBaseInfo"},
    {"基础信息(&B)", "账户设置", 502, true, Opens::Child, "TfrmAccount"},
    {"基础信息(&B)", "发件信息", 503, false, Opens::Child, "TfrmCompany"},
    {"基础信息(&B)", "订单状态设置", 504, true, Opens::Child, "TfrmOrderState"},
    {"基础信息(&B)", "邮资设定", 505, false, Opens::Child, "TfrmPostage"},
    {"基础信息(&B)", "快递自动选择设定", 506, false, Opens::Child, "TfrmChooseExpress"},
    {"基础信息(&B)", "供应商类型", 511, true, Opens::Nothing, ""},
    {"基础信息(&B)", "供应商资料", 512, false, Opens::Child, "TfrmProviders"},
    {"基础信息(&B)", "产品类别", 521, true, Opens::Child, "TfrmProductType"},
    {"基础信息(&B)", "产品资料", 522, false, Opens::Child, "TfrmProduct"},
    {"财务票据(&F)", "支票管理", 601, false, Opens::Child, "TfrmChecks"},
    {"网店管理(&S)", "网店订单", 701, false, Opens::Child, "TfrmOrder"},
    {"网店管理(&S)", "发货直通车", 702, false, Opens::Child, "TfrmSaleZTC"},
    {"网店管理(&S)", "发货问题记录", 705, true, Opens::Child, "TfrmSaleMemo"},
    {"网店管理(&S)", "经营费用登记", 707, false, Opens::Child, "TfrmFee"},
    {"网店管理(&S)", "订单明细查询", 710, true, Opens::Child, "TfrmOrderItem"},
    {"网店管理(&S)", "订单汇总查询", 711, false, Opens::Child, "TfrmOrderGather"},
    {"网店管理(&S)", "客服业绩统计", 712, true, Opens::Child, "TfrmSellTotal"},
    {"网店管理(&S)", "客户信息分析", 731, false, Opens::Child, "TfrmOrderCRM"},
    {"库存管理(&K)", "多店库存同步", 805, false, Opens::Child, "TfrmStockUpdate"},
    {"库存管理(&K)", "宝贝库存明细", 807, false, Opens::Child, "TfrmStockItem"},
    {"报表(&R)", "报表查询(&Q)", 301, false, Opens::Child, "TfrmReport"},
    {"帮助(&H)", "在线升级", 400, false, Opens::Command, ""},
    {"帮助(&H)", "开发商网站", 401, false, Opens::Command, ""},
    {"帮助(&H)", "电子邮件", 402, false, Opens::Command, ""},
    {"帮助(&H)", "用户手册(&H)", 405, true, Opens::Nothing, ""},
    {"帮助(&H)", "关于(&A)...", 406, true, Opens::Modal, "TAboutBox"},
};

// Searches the table in order and returns the first row with this caption, or nullptr. The
// side-bar walk fails on any entry whose caption is not in the table.
const MenuRow *rowByCaption(const QString &caption)
{
    for (const MenuRow &r : kMenuTable)
        if (QString::fromUtf8(r.caption) == caption)
            return &r;
    return nullptr;
}

// One thing typed into a new record: into a grid cell of the field, or into the
// window's control of that name (a combo box given "↓" picks its first entry).
struct Typed {
    // The object name of a widget in the window when cell is false; otherwise the field name that
    // DataGrid::column looks up in DBGrid1.
    QString target;
    QString text;
    // True: a double-click in the grid's current row opens the editor, the text is typed and
    // Return commits it. False: the named widget is clicked, its text selected with Ctrl+A, the
    // new text typed and the box left with Tab.
    bool cell = true;
};

using Prepare = std::function<void(QWidget *window)>;

} // namespace

// Registers both column types so that QTest::addColumn and QFETCH can carry them in the data table
// of newRecordInEveryListWindow.
Q_DECLARE_METATYPE(QList<Typed>)
Q_DECLARE_METATYPE(Prepare)

class TestMenus : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void menuBarInOrder();
    void menuItemsOpenTheirWindows_data();
    void menuItemsOpenTheirWindows();
    void sideBarItemsOpenTheirWindows();
    void newRecordInEveryListWindow_data();
    void newRecordInEveryListWindow();

private:
    void startMainWindow();
    // Clicks the item in its menu; a modal dialog that opens is named and closed.
    QString clickMenuItem(QAction *item, QMenu *menu);
    QWidget *activeChild() const;
    QWidget *toolButton(QWidget *window, const char *action) const;
    QWidget *reopen(int tag);

    // One temporary home for the whole test case, handed to MainWindowRun in initTestCase. It
    // lives as long as the test object.
    QTemporaryDir m_home;
    // A new program folder for every test function and data row, made in init; cleanup passes it
    // and the main window to MainWindowRun::end.
    std::unique_ptr<ProgramFolder> m_pf;
    // Built only by startMainWindow, so a row that seeds the database runs its statements first
    // and the window lists the seeded records.
    std::unique_ptr<TfrmMain> m_main;
};

void TestMenus::initTestCase()
{
    QVERIFY(m_home.isValid());
    MainWindowRun::useHome(m_home);
}

void TestMenus::init()
{
    // init runs before every test function and every data row, so each one gets its own folder; a
    // failed connect fails that row here.
    m_pf = std::make_unique<ProgramFolder>();
    QVERIFY(m_pf->isValid());
    QVERIFY(m_pf->connect());
}

void TestMenus::cleanup()
{
    MainWindowRun::end(m_main, m_pf);
}

void TestMenus::startMainWindow()
{
    // The menus of the groups above 4 show only when a role names the group
    // itself; the administrator's role does here, so that every item is clicked
    // where a clerk clicks it.
    TestUsers::exec(*m_pf, {QStringLiteral("INSERT INTO RolePopedomSet (RoleID, ModuleNO, MainID, IsBrowse, Popedom) VALUES "
                                           "(1, 5, 0, 1, ''), (1, 6, 0, 1, ''), (1, 7, 0, 1, ''), (1, 8, 0, 1, '')")});
    m_main = MainWindowRun::start(QSize(1360, 740));
    QVERIFY(m_main);
    // Start from an empty work area.
    for (QMdiSubWindow *sub : m_main->mdiArea->subWindowList())
        sub->close();
    // QTRY waits with its default timeout of five seconds for the closes to take effect; a window
    // that stays open fails the test here.
    QTRY_VERIFY(m_main->mdiArea->subWindowList().isEmpty());
}

QWidget *TestMenus::activeChild() const
{
    QMdiSubWindow *sub = m_main->mdiArea->activeSubWindow();
    return sub ? sub->widget() : nullptr;
}

// Opens the menu by clicking its title in the bar, then clicks the item, as a mouse user would. A
// modal dialog blocks inside the click, so a 20 ms timer, firing in the dialog's own event loop,
// records the dialog's class and rejects it; only the last dialog seen is kept. Returns that class
// name, an empty string when no QDialog showed, or "(menu did not open)" when the menu is not
// visible within qWaitFor's default wait.
QString TestMenus::clickMenuItem(QAction *item, QMenu *menu)
{
    QString modal;
    QTimer watch;
    watch.setInterval(20);
    connect(&watch, &QTimer::timeout, this, [&modal] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            modal = QString::fromLatin1(dialog->metaObject()->className());
            dialog->reject();
        }
    });
    watch.start();
    QMenuBar *bar = m_main->menuBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
    if (!QTest::qWaitFor([menu] { return menu->isVisible(); }))
        return QStringLiteral("(menu did not open)");
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    // The 100 ms wait lets the item's handler and the watch timer run before the timer goes out of
    // scope with the function.
    QTest::qWait(100);
    return modal;
}

// Returns the tool-bar widget of the first action whose object name matches, for example "bbAdd"
// or "bbSave". The result is nullptr when no tool bar holds such an action, or when that action
// has no widget.
QWidget *TestMenus::toolButton(QWidget *window, const char *action) const
{
    for (QToolBar *bar : window->findChildren<QToolBar *>())
        for (QAction *a : bar->actions())
            if (a->objectName() == QLatin1String(action))
                return bar->widgetForAction(a);
    return nullptr;
}

// The eight menus in their order, each with exactly the items of the table.
void TestMenus::menuBarInOrder()
{
    startMainWindow();
    QStringList menus;
    for (QAction *a : m_main->menuBar()->actions())
        menus << a->text();
    // Distinct menu captions in first-seen order. With the table as it stands, this gives eight
    // names, from 系统(&S) to 帮助(&H).
    QStringList expected;
    for (const MenuRow &r : kMenuTable)
        if (!expected.contains(QString::fromUtf8(r.menu)))
            expected << QString::fromUtf8(r.menu);
    QCOMPARE(menus, expected);
    for (const QString &menu : expected) {
        QStringList items, rows;
        // Separators are left out here; their places are checked item by item through newGroup.
        for (QAction *a : m_main->menuByCaption(menu)->actions())
            if (!a->isSeparator())
                items << a->text();
        for (const MenuRow &r : kMenuTable)
            if (QString::fromUtf8(r.menu) == menu)
                rows << QString::fromUtf8(r.caption);
        QCOMPARE(items, rows);
    }
    // The 用户手册 item, tag 405, must carry F1 as its shortcut.
    QCOMPARE(m_main->itemByTag(405)->shortcut(), QKeySequence(Qt::Key_F1));
}

void TestMenus::menuItemsOpenTheirWindows_data()
{
    // One row per table entry, named by its caption and carrying the entry's index.
    QTest::addColumn<int>("index");
    for (int i = 0; i < int(std::size(kMenuTable)); ++i)
        QTest::newRow(kMenuTable[i].caption) << i;
}

void TestMenus::menuItemsOpenTheirWindows()
{
    QFETCH(int, index);
    const MenuRow &row = kMenuTable[index];
    const QString caption = QString::fromUtf8(row.caption);
    startMainWindow();
    QMenu *menu = m_main->menuByCaption(QString::fromUtf8(row.menu));
    QVERIFY(menu);
    QAction *item = m_main->itemByCaption(caption);
    QVERIFY2(item, qPrintable(caption));
    QVERIFY(menu->actions().contains(item));
    QVERIFY(item->isVisible());
    // A row with tag 0 skips the number check; 压缩和修复数据库 is the only such row.
    if (row.tag != 0)
        QCOMPARE(item->data().toInt(), row.tag);
    const QList<QAction *> inMenu = menu->actions();
    const int at = inMenu.indexOf(item);
    // For example, the 系统 menu reads [修改密码, separator, 角色管理, ...]. 角色管理 sits at index 2 with a
    // separator at index 1, so the condition is true; 修改密码 at index 0 gives false.
    QCOMPARE(at > 0 && inMenu.at(at - 1)->isSeparator(), row.newGroup);

    // The tag is read back from the action, so the tag-0 row uses whatever number its action
    // carries.
    const int tag = item->data().toInt();
    // Every question shown during this row is answered No; for 退出 that keeps the program running.
    ScriptedDialogs dialogs(Dialogs::No);
    switch (row.opens) {
    case Opens::Child: {
        // An item that opens an MDI child must show no modal dialog on the way.
        QCOMPARE(clickMenuItem(item, menu), QString());
        QWidget *child = activeChild();
        QVERIFY2(child, "no window opened");
        QCOMPARE(child->metaObject()->className(), row.className);
        // The caption is the module name: layouts, printing and the log go by it.
        // An accelerator marker belongs to the menu, not to the window's title.
        QCOMPARE(child->windowTitle(), QString(caption).remove(QRegularExpression(QStringLiteral("\\(&.\\)$"))));
        QVERIFY(!child->windowTitle().contains(QLatin1Char('&')));
        if (auto *list = qobject_cast<ListFormBase *>(child)) {
            // CurrentModuleName is compared with the menu caption as it stands, marker included.
            QCOMPARE(CurrentModuleName, caption);
            // Its rights come from a module a role can be granted: the administrator
            // may search (or, in an editable list, add) there.
            QVERIFY2(list->Rights().contains(QLatin1Char('1')), qPrintable(list->Rights()));
        }
        // Clicked again, the open window comes to the front; no second one.
        clickMenuItem(item, menu);
        // Exactly one subwindow after the second click: the first window was brought forward, not
        // opened twice.
        QCOMPARE(m_main->mdiArea->subWindowList().size(), 1);
        break;
    }
    case Opens::Modal:
        QCOMPARE(clickMenuItem(item, menu), QString::fromLatin1(row.className));
        QVERIFY(m_main->mdiArea->subWindowList().isEmpty());
        break;
    case Opens::Command:
        // No command item may also register a child window.
        QVERIFY(!ModuleRegistry::childFactory(tag));
        if (tag == 110) {
            // Asked, answered No: the program goes on.
            clickMenuItem(item, menu);
            QVERIFY(dialogs.lastText().startsWith(QStringLiteral("真的要退出")));
            QVERIFY(m_main->isVisible());
        } else if (tag != 400 && tag != 401 && tag != 402) {
            // Maintenance and templates; the help links and the update check are the main window's own.
            QVERIFY2(ModuleRegistry::command(tag), qPrintable(caption));
        }
        break;
    case Opens::Nothing:
        // An item that opens nothing has neither a factory nor a command, and its click shows no
        // dialog, no message and no window.
        QVERIFY(!ModuleRegistry::childFactory(tag));
        QVERIFY(!ModuleRegistry::command(tag));
        QCOMPARE(clickMenuItem(item, menu), QString());
        QVERIFY(m_main->mdiArea->subWindowList().isEmpty());
        QVERIFY(dialogs.shown().isEmpty());
        break;
    }
}

// Each side-bar item, clicked, does what its menu item does.
void TestMenus::sideBarItemsOpenTheirWindows()
{
    startMainWindow();
    QToolBox *side = m_main->dxSideBar1;
    // The side bar must be visible within the main window for the administrator.
    QVERIFY(side->isVisibleTo(m_main.get()));
    QStringList seen;
    for (int g = 0; g < side->count(); ++g) {
        // Returns the list of group g, or null; on null the test fails with that group's caption.
        QListWidget *list = MainWindowRun::openSideBarGroup(*m_main, g);
        QVERIFY2(list, qPrintable(side->itemText(g)));
        for (int i = 0; i < list->count(); ++i) {
            QListWidgetItem *entry = list->item(i);
            const MenuRow *row = rowByCaption(entry->text());
            QVERIFY2(row, qPrintable(entry->text()));
            // The tooltip is the module number, a hyphen and the caption, for example "512-供应商资料".
            QCOMPARE(entry->toolTip(), QString::number(row->tag) + QLatin1Char('-') + entry->text());
            seen << entry->text();
            // The entry is scrolled into view first, so that its visual rectangle is a place the
            // click can actually reach.
            list->scrollToItem(entry);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(entry).center());
            if (row->opens == Opens::Child) {
                // QTRY is needed because the window opens after the click's events are handled;
                // the window is matched by its title first, then by its class.
                QTRY_VERIFY2(activeChild() && activeChild()->windowTitle() == entry->text(), qPrintable(entry->text()));
                QCOMPARE(activeChild()->metaObject()->className(), row->className);
                // Each window is closed before the next entry, so activeChild always returns the
                // window just opened.
                m_main->mdiArea->activeSubWindow()->close();
                QTRY_VERIFY(m_main->mdiArea->subWindowList().isEmpty());
            } else {
                // A non-child entry, such as 供应商类型, gets a short wait, and then no window may have
                // opened.
                QTest::qWait(50);
                QVERIFY2(m_main->mdiArea->subWindowList().isEmpty(), qPrintable(entry->text()));
            }
        }
    }
    // The administrator sees every module of the groups above 4.
    QStringList expected;
    // Every caption with a tag of 500 or more, sorted. A missing, extra or doubled side-bar entry
    // makes the comparison fail.
    for (const MenuRow &r : kMenuTable)
        if (r.tag >= 500)
            expected << QString::fromUtf8(r.caption);
    seen.sort();
    expected.sort();
    QCOMPARE(seen, expected);
}

QWidget *TestMenus::reopen(int tag)
{
    // Opens a module's window through its menu item. The action's parent need not be its menu, so
    // the bar's menus are searched for the one that lists the item, and the last match wins. The
    // active child is returned only when its title equals the item text. An item with a trailing
    // accelerator marker, whose window title drops the marker, therefore yields nullptr, as does
    // an unknown tag.
    QAction *item = m_main->itemByTag(tag);
    if (!item)
        return nullptr;
    QMenu *menu = qobject_cast<QMenu *>(item->parent());
    for (QAction *a : m_main->barItems())
        if (a->menu() && a->menu()->actions().contains(item))
            menu = a->menu();
    clickMenuItem(item, menu);
    QWidget *w = activeChild();
    return w && w->windowTitle() == item->text() ? w : nullptr;
}

void TestMenus::newRecordInEveryListWindow_data()
{
    QTest::addColumn<int>("tag");
    QTest::addColumn<QStringList>("seed");
    QTest::addColumn<Prepare>("prepare");
    QTest::addColumn<QList<Typed>>("typed");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("newRow");    // identifies the new record
    QTest::addColumn<QString>("oldRows");   // the records there before, unchanged

    // A yyyy-MM-dd string, used in the seed statements and typed into Fee's Create_Date.
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    const Prepare none = [](QWidget *) {};
    // The one bank account seeded in both 支票管理 rows.
    const QStringList banks{QStringLiteral("INSERT INTO Bank (BankName, AccountNO) VALUES ('工商银行西湖支行', '6222000011112222')")};
    QStringList cheques = banks;
    // Three cheques, ZP0099 to ZP0101, all to 李四, so the oldRows count is 3 both before and after
    // the save.
    for (const char *no : {"ZP0099", "ZP0100", "ZP0101"})
        cheques << QStringLiteral("INSERT INTO [Check] (CheckType, BillNO, [Date], Payee, AccountNO, [Money], Purpose) VALUES "
                                  "('转账', '%1', '%2', '李四', '6222000011112222', 100, '货款')")
                       .arg(QLatin1String(no), today);
    const QList<Typed> cheque{{QStringLiteral("RzDBEdit1"), QStringLiteral("ZP0102"), false},
                              {QStringLiteral("cbPayee"), QStringLiteral("王五"), false},
                              {QStringLiteral("cbPayBank"), QStringLiteral("↓"), false},
                              {QStringLiteral("edMoney"), QStringLiteral("250"), false}};
    QTest::newRow("支票管理") << 601 << cheques << none << cheque << QStringLiteral("[Check]")
                          << QStringLiteral("BillNO = 'ZP0102' AND Payee = '王五'")
                          << QStringLiteral("BillNO IN ('ZP0099', 'ZP0100', 'ZP0101') AND Payee = '李四'");
    // Only the bank is seeded, so the new cheque is the first in its table; with oldRows empty,
    // the check on old records is skipped.
    QTest::newRow("支票管理, none yet") << 601 << banks << none << cheque << QStringLiteral("[Check]")
                                    << QStringLiteral("BillNO = 'ZP0102' AND Payee = '王五'") << QString();

    // Seven suppliers numbered 1 to 7. The first 供应商资料 row expects the new one to get number 8,
    // one above the highest.
    QStringList suppliers;
    for (int i = 1; i <= 7; ++i)
        suppliers << QStringLiteral("INSERT INTO Providers (ProviderNO, ProviderName, Recoll, State) VALUES (%1, '供应商%1', 'GYS', 1)").arg(i);
    // The oldRows condition rebuilds each seeded name by SQL concatenation; for example, number 3
    // gives '供应商3', so the count is 7.
    QTest::newRow("供应商资料") << 512 << suppliers << none
                           << QList<Typed>{{QStringLiteral("edProviderName"), QStringLiteral("新来的供应商"), false}}
                           << QStringLiteral("Providers") << QStringLiteral("ProviderNO = 8 AND ProviderName = '新来的供应商'")
                           << QStringLiteral("ProviderNO <= 7 AND ProviderName = '供应商' || ProviderNO");
    // With no suppliers seeded, the new record is matched by name alone, and no number is
    // demanded.
    QTest::newRow("供应商资料, none yet") << 512 << QStringList() << none
                                     << QList<Typed>{{QStringLiteral("edProviderName"), QStringLiteral("新来的供应商"), false}}
                                     << QStringLiteral("Providers") << QStringLiteral("ProviderName = '新来的供应商'") << QString();

    // Both values are typed into grid cells. The record with UserId 'system' is counted before and
    // after the save and must keep its count.
    QTest::newRow("用户管理") << 103 << QStringList() << none
                          << QList<Typed>{{QStringLiteral("UserId"), QStringLiteral("wangwu")},
                                          {QStringLiteral("UserName"), QStringLiteral("王五")}}
                          << QStringLiteral("UserInfo") << QStringLiteral("UserId = 'wangwu' AND UserName = '王五'")
                          << QStringLiteral("UserId = 'system'");
    QTest::newRow("订单状态设置") << 504 << QStringList() << none
                            << QList<Typed>{{QStringLiteral("OrderStateNO"), QStringLiteral("99")},
                                            {QStringLiteral("OrderStateName"), QStringLiteral("已退货")}}
                            << QStringLiteral("OrderState") << QStringLiteral("OrderStateName = '已退货'")
                            << QStringLiteral("OrderStateName = '等待发货'");
    QTest::newRow("账户设置") << 502
                          << QStringList{QStringLiteral("INSERT INTO Account (AccountType, UserName) VALUES ('淘宝', 'shop1')")}
                          << none << QList<Typed>{{QStringLiteral("UserName"), QStringLiteral("shop2")}}
                          << QStringLiteral("Account") << QStringLiteral("UserName = 'shop2'")
                          << QStringLiteral("UserName = 'shop1'");
    QTest::newRow("邮资设定") << 505
                          << QStringList{QStringLiteral("INSERT INTO Postage (Sheng, OrderNO, Express) VALUES ('浙江', 1, '圆通')")}
                          << none
                          << QList<Typed>{{QStringLiteral("Sheng"), QStringLiteral("江苏")}, {QStringLiteral("Express"), QStringLiteral("中通")}}
                          << QStringLiteral("Postage") << QStringLiteral("Sheng = '江苏' AND Express = '中通'")
                          << QStringLiteral("Sheng = '浙江' AND Express = '圆通'");
    QTest::newRow("快递自动选择设定") << 506
                              << QStringList{QStringLiteral("INSERT INTO ChooseExpress (SerialNo, SellTag, Express) VALUES (1, 0, '圆通')")}
                              << none
                              << QList<Typed>{{QStringLiteral("Express"), QStringLiteral("中通")}, {QStringLiteral("Memo"), QStringLiteral("大件")}}
                              << QStringLiteral("ChooseExpress") << QStringLiteral("Express = '中通' AND Memo = '大件'")
                              << QStringLiteral("SerialNo = 1 AND Express = '圆通'");
    QTest::newRow("发件信息") << 503
                          << QStringList{QStringLiteral("INSERT INTO Company (TaobaoName, CompanyName, EmployeeName) "
                                                        "VALUES ('seller1', '一号店', '张三')")}
                          << none
                          << QList<Typed>{{QStringLiteral("edTaobaoName"), QStringLiteral("seller2"), false},
                                          {QStringLiteral("edCompanyName"), QStringLiteral("二号店"), false},
                                          {QStringLiteral("edEmployeeName"), QStringLiteral("李四"), false}}
                          << QStringLiteral("Company") << QStringLiteral("CompanyName = '二号店' AND EmployeeName = '李四'")
                          << QStringLiteral("TaobaoName = 'seller1' AND CompanyName = '一号店'");
    QTest::newRow("经营费用登记") << 707
                            << QStringList{QStringLiteral("INSERT INTO Fee (Create_Date, Type, Money) VALUES ('%1', '房租', 1000)").arg(today)}
                            << none
                            << QList<Typed>{{QStringLiteral("Type"), QStringLiteral("水电")}, {QStringLiteral("Money"), QStringLiteral("88")},
                                            {QStringLiteral("Create_Date"), today}}
                            << QStringLiteral("Fee") << QStringLiteral("Type = '水电' AND Money = 88")
                            << QStringLiteral("Type = '房租' AND Money = 1000");
    QTest::newRow("发货问题记录") << 705
                            << QStringList{QStringLiteral("INSERT INTO SaleMemo (Create_Date, OrderNO, EmployeeName) VALUES ('%1', 'T1', '张三')").arg(today)}
                            << none
                            << QList<Typed>{{QStringLiteral("RzDBOrderNO"), QStringLiteral("T2"), false},
                                            {QStringLiteral("RzDBEmployeeName"), QStringLiteral("李四"), false}}
                            << QStringLiteral("SaleMemo") << QStringLiteral("OrderNO = 'T2' AND EmployeeName = '李四'")
                            << QStringLiteral("OrderNO = 'T1' AND EmployeeName = '张三'");
    QTest::newRow("基础资料设定") << 501 << QStringList()
                            << Prepare([](QWidget *window) {
                                   // QVERIFY inside this lambda returns only from the lambda; the
                                   // failure is still recorded for the row.
                                   auto *tree = window->findChild<QTreeWidget *>(QStringLiteral("TreeView1"));
                                   QVERIFY(tree);
                                   tree->expandAll();
                                   // Selects the 费用类型 node before 新增, and again after the window
                                   // is reopened; the record is added under the selected node.
                                   QTreeWidgetItem *node = tree->findItems(QStringLiteral("费用类型"), Qt::MatchContains | Qt::MatchRecursive).value(0);
                                   QVERIFY(node);
                                   QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
                               })
                            << QList<Typed>{{QStringLiteral("SystemName"), QStringLiteral("快递费")}}
                            << QStringLiteral("T_System") << QStringLiteral("SystemName = '快递费'") << QString();
    QTest::newRow("产品资料") << 522
                          << QStringList{QStringLiteral("INSERT INTO ProductType (TypeID, TypeNO, TypeName, ParentID) VALUES (1, 'A', '服装', 0), "
                                                        "(2, 'A01', '衬衫', 1)"),
                                         QStringLiteral("INSERT INTO Product (ProductID, ProductText, ProductNO, ProductName, TypeID, ListNO) "
                                                        "VALUES (1, '旧宝贝', 'P1', '旧简称', 2, 'L1')")}
                          << Prepare([](QWidget *window) {
                                 auto *types = window->findChild<QTreeWidget *>(QStringLiteral("TreeView1"));
                                 QVERIFY(types);
                                 types->expandAll();
                                 // Products are added under a sub-type.
                                 QTreeWidgetItem *type = types->findItems(QStringLiteral("衬衫"), Qt::MatchContains | Qt::MatchRecursive).value(0);
                                 QVERIFY(type);
                                 types->scrollToItem(type);
                                 QTest::mouseClick(types->viewport(), Qt::LeftButton, {}, types->visualItemRect(type).center());
                             })
                          << QList<Typed>{{QStringLiteral("edProductText"), QStringLiteral("新宝贝"), false},
                                          {QStringLiteral("edProductNO"), QStringLiteral("P2"), false}}
                          << QStringLiteral("Product") << QStringLiteral("ProductText = '新宝贝' AND ProductNO = 'P2'")
                          << QStringLiteral("ProductText = '旧宝贝' AND ProductNO = 'P1'");
}

// 新增, type, 保存, close, reopen from the menu: the new record is there and the
// records that were there are unchanged.
void TestMenus::newRecordInEveryListWindow()
{
    QFETCH(int, tag);
    QFETCH(QStringList, seed);
    QFETCH(Prepare, prepare);
    QFETCH(QList<Typed>, typed);
    QFETCH(QString, table);
    QFETCH(QString, newRow);
    QFETCH(QString, oldRows);
    // The seed runs before the main window starts, so the window's first listing includes these
    // records.
    if (!seed.isEmpty())
        TestUsers::exec(*m_pf, seed);
    // For example, the first 支票管理 row gives "SELECT COUNT(*) FROM [Check] WHERE BillNO = 'ZP0102'
    // AND Payee = '王五'"; an empty condition counts the whole table.
    auto count = [&table](const QString &where) {
        return DM->ADOConnection1.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table
                                         + (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where)).toInt();
    };
    // Taken after seeding, so the count includes the seeded records: 3 for the first 支票管理 row.
    const int before = count({});
    const int oldBefore = oldRows.isEmpty() ? 0 : count(oldRows);
    startMainWindow();
    // Every message during this row is answered Ok.
    ScriptedDialogs dialogs(Dialogs::Ok);

    QWidget *window = reopen(tag);
    QVERIFY(window);
    prepare(window);
    QWidget *add = toolButton(window, "bbAdd");
    QVERIFY(add);
    // QTRY is needed because 新增 may become enabled only once the window has loaded its records.
    QTRY_VERIFY(add->isEnabled());
    QTest::mouseClick(add, Qt::LeftButton);
    // The event loop runs before anything is typed: whatever 新增 queued has happened.
    QTest::qWait(50);
    auto *grid = window->findChild<DataGrid *>(QStringLiteral("DBGrid1"));
    QVERIFY(grid);
    for (const Typed &t : typed) {
        if (t.cell) {
            const DataGridColumn &column = grid->column(t.target);
            // The cell in the current row, which is the record 新增 left current, at the section of
            // the target field.
            const QModelIndex cell = grid->model()->index(grid->currentIndex().row(), column.section());
            grid->scrollTo(cell);
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
            // The test waits until the click has moved the current column there, so that the
            // double-click opens the editor of the right field.
            QTRY_COMPARE(grid->currentIndex().column(), column.section());
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
            // A line editor, or the one of a pick list.
            QTRY_VERIFY(qobject_cast<QLineEdit *>(QApplication::focusWidget())
                        || qobject_cast<QComboBox *>(QApplication::focusWidget()));
            typeAtFocus(grid, t.text);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            continue;
        }
        auto *editor = window->findChild<QWidget *>(t.target);
        QVERIFY2(editor, qPrintable(t.target));
        QTRY_VERIFY2(editor->isVisible(), qPrintable(t.target));
        QTest::mouseClick(editor, Qt::LeftButton);
        // For "↓", the Down key on the clicked combo box picks an entry, and nothing is typed.
        if (t.text == QStringLiteral("↓")) {
            QTest::keyClick(editor, Qt::Key_Down);
            continue;
        }
        QWidget *typing = editor;
        // An editable combo box takes the text through its line edit.
        if (auto *box = qobject_cast<QComboBox *>(editor); box && box->lineEdit())
            typing = box->lineEdit();
        // Ctrl+A selects whatever the box already holds, so the typed text replaces it instead of
        // being appended.
        QTest::keyClick(typing, Qt::Key_A, Qt::ControlModifier);
        typing->setFocus();
        typeAtFocus(typing, t.text);
        QTest::keyClick(typing, Qt::Key_Tab);
    }
    QWidget *save = toolButton(window, "bbSave");
    QVERIFY(save);
    // 保存 must become enabled through the typing alone.
    QTRY_VERIFY(save->isEnabled());
    QTest::mouseClick(save, Qt::LeftButton);
    // 保存 turning disabled again is taken as the sign that the save went through; on timeout, the
    // last message text is shown.
    QTRY_VERIFY2(!save->isEnabled(), qPrintable(dialogs.lastText()));

    // Before the comparison fails, every record of the table is written to the warning log, fields
    // joined by '|', together with the last message.
    if (count(newRow) != 1) {
        QStringList dump;
        for (const QSqlRecord &r : DM->ADOConnection1.rows(QStringLiteral("SELECT * FROM ") + table)) {
            QStringList vals;
            for (int i = 0; i < r.count(); ++i)
                vals << r.value(i).toString();
            dump << vals.join(QLatin1Char('|'));
        }
        qWarning("%s\nlast message: %s", qPrintable(dump.join(QLatin1Char('\n'))), qPrintable(dialogs.lastText()));
    }
    QCOMPARE(count(newRow), 1);
    // The table must grow by exactly one record.
    QCOMPARE(count({}), before + 1);
    if (!oldRows.isEmpty())
        QCOMPARE(count(oldRows), oldBefore);

    // The window is closed so that the reopen builds it anew from the menu, with freshly read
    // records.
    m_main->mdiArea->activeSubWindow()->close();
    QTRY_VERIFY(m_main->mdiArea->subWindowList().isEmpty());
    window = reopen(tag);
    QVERIFY(window);
    // prepare runs again, so a window driven by a tree shows the same node it showed when the
    // record was added.
    prepare(window);
    grid = window->findChild<DataGrid *>(QStringLiteral("DBGrid1"));
    // The first typed text, for example "ZP0102" for the 支票管理 rows or "快递费" for 基础资料设定.
    const QString first = typed.first().text;
    // True when any cell of any row shows that text; QTRY repeats the check until the grid has
    // filled or the timeout runs out.
    auto listed = [grid, &first] {
        QAbstractItemModel *m = grid->model();
        for (int r = 0; r < m->rowCount(); ++r)
            for (int c = 0; c < m->columnCount(); ++c)
                if (m->index(r, c).data().toString() == first)
                    return true;
        return false;
    };
    QTRY_VERIFY(listed());
}

QTEST_MAIN(TestMenus)
#include "tst_menus.moc"
