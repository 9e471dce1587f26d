// A newcomer's first day in the main window, with nothing but the manual: the
// product types and a first product, a first SQL report written and run and
// then changed, the keys of the cell editors and the paste box, a command's
// shown key, the API tab without its gateway, the courier flag's name, and a
// restore after a backup. Every step as a clerk takes it: menus, side bar,
// clicks and keys on the real widgets.
#include "foundation/Api.h"
#include "foundation/DataModule.h"
#include "orders/Order.h"
#include "orders/OrderApiCollect.h"
#include "orders/KDMove.h"
#include "orders/imports/forms/GetAddr.h"
#include "orders/postage/forms/ChooseExpress.h"
#include "platform/ini/IniFile.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/RadioGroup.h"
#include "products/Product.h"
#include "products/ProductType.h"
#include "products/TypeTree.h"
#include "reports/CType.h"
#include "reports/Report.h"
#include "reports/ReportEdit.h"
#include "shell/MaintenanceFiles.h"
#include "tests/app/MainWindowRun.h"
#include "tests/support/TypeText.h"
#include "tests/support/Users.h"
#include "tests/support/WhenModal.h"
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QInputDialog>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTcpServer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>
#include <memory>

namespace {

// Reads the first value of a statement as text, so counts and stored fields compare against string
// literals such as "1" or "新值".
QString scalar(const QString &sql)
{
    return DM->ADOConnection1.scalar(sql).toString();
}

// Collects the text of each message recorded in Dialogs::history(), in the order shown. Tests call
// Dialogs::clearHistory() just before a command, so what this returns is only what that command
// said.
QStringList shownTexts()
{
    QStringList out;
    for (const Dialogs::Shown &m : Dialogs::history())
        out << m.text;
    return out;
}

// The tool button that shows `command` in `window`'s tool bars.
QWidget *toolButton(QWidget *window, QAction *command)
{
    // The first tool bar that holds the action wins. widgetForAction gives null on a bar without
    // it, so the search goes on to the next bar.
    for (QToolBar *bar : window->findChildren<QToolBar *>())
        if (QWidget *b = bar->widgetForAction(command))
            return b;
    return nullptr;
}

// The tool button captioned `caption`.
QToolButton *toolButton(QWidget *window, const QString &caption)
{
    // Matches the action's caption exactly and stops at the first match. The qobject_cast gives
    // null when that action's widget is no QToolButton, even if a later bar has a matching button.
    for (QToolBar *bar : window->findChildren<QToolBar *>())
        for (QAction *a : bar->actions())
            if (a->text() == caption)
                return qobject_cast<QToolButton *>(bar->widgetForAction(a));
    return nullptr;
}

// The node of `tree` that reads `text`.
QTreeWidgetItem *nodeNamed(QTreeWidget *tree, const QString &text)
{
    // The iterator visits nested nodes too, so a sub-type or report under a group is found. Only
    // column 0 is compared, so the whole shown text is needed, such as "[01] 服装", not just the
    // name.
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->text(0) == text)
            return *it;
    return nullptr;
}

void clickNode(QTreeWidget *tree, QTreeWidgetItem *node, bool twice = false)
{
    // Scrolls first so the node's rectangle lies inside the viewport and the click lands on it
    // rather than on empty space.
    tree->scrollToItem(node);
    const QPoint at = tree->visualItemRect(node).center();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    // With twice, a double click follows at the same point, so the tree also gets its double-click
    // handling on a node that is already current.
    if (twice)
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
}

// The cell of `field` in row `row`, clicked.
void clickCell(DataGrid *g, int row, const QString &field)
{
    // column(field).section() turns the field name into the grid's view column, so the click
    // follows the grid's column order rather than the data set's field order.
    const QModelIndex cell = g->model()->index(row, g->column(field).section());
    g->scrollTo(cell);
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(cell).center());
}

// Answers the name boxes that come up, one after the other, with `names`:
// typed, and Enter. `asked` gets the prompt of each box answered.
void answerNames(const QStringList &names, QStringList *asked)
{
    // A heap timer polls every 10 ms because the click that opens a name box does not return until
    // that box closes. The answers have to come from events run inside the box's own loop, so this
    // must be called before the click.
    auto *timer = new QTimer;
    timer->setInterval(10);
    // Shared pointers keep the remaining names and the tick count alive after this function
    // returns, since the lambda runs later and is copied. `asked` must outlive all answers.
    auto left = std::make_shared<QStringList>(names);
    auto rounds = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, left, asked, rounds] {
        auto *d = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
        // The "answered" property keeps a box that is still closing from taking a second name on
        // the next tick. The loop-level check types only while an event loop runs, as a modal
        // box's exec gives.
        if (d && d->isVisible() && !d->property("answered").toBool() && QThread::currentThread()->loopLevel() > 0) {
            d->setProperty("answered", true);
            *asked << d->labelText();
            auto *e = d->findChild<QLineEdit *>();
            e->selectAll();
            typeText(e, left->takeFirst());
            QTest::keyClick(e, Qt::Key_Return);
        }
        // Stops once every name is used, or after 1000 ticks (about 10 s), so a box that never
        // comes up leaves no timer behind. deleteLater is used because the timer is deleted from
        // inside its own timeout.
        if (left->isEmpty() || ++*rounds > 1000) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

} // namespace

// Drives the main window as a clerk would, through menus, the side bar, tool buttons and keys. The
// outcome is then read back from the widgets and the database through DM->ADOConnection1.
// initTestCase points the run at a temporary home once. init gives each test a fresh connected
// ProgramFolder and scripted dialogs. Each test opens the main window itself through startMain.
// cleanup clears the maintenance hooks, drops the dialogs and ends the main window and the folder.
// The window helpers find sub-windows by type and wait until they are active, so the same window
// can be asked for again and compared by pointer.
class TestFirstDay : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void productsAddedUnderASubType();
    void firstReportOnAnEmptyTree();
    void sqlTypedAfterOneClickIsSaved();
    void queryRunsTheStoredReport();
    void ctrlASelectsTheCellsText_data();
    void ctrlASelectsTheCellsText();
    void pasteAfterTabGoesIntoTheCell();
    void tabMovesOnFromThePasteBox();
    void shownKeyRunsItsCommand();
    void apiTabNamesTheAddressItTried();
    void flagHasOneName();
    void restoreOpensWhereTheBackupWent();

private:
    // Opens the main window at 1280×800 into m_main. It is false when MainWindowRun::start gives
    // no window.
    bool startMain();
    // A window of the main window, opened (or brought up) by its menu item or
    // side-bar item as a clerk opens it.
    template <class W> W *fromMenu(const QString &menu, const QString &item);
    template <class W> W *fromSideBar(const QString &group, const QString &item);
    // Gives the first MDI sub-window whose widget is a W, or null when none is open.
    template <class W> W *child() const;
    // Gives the already opened order window once its list is open and its grid has the focus.
    // Otherwise it gives null.
    TfrmOrder *orderList();
    // Gives keyboard focus to a widget, first making the main window active again.
    bool focusIn(QWidget *w);

    // The temporary home every test of the run shares, set in initTestCase.
    QTemporaryDir m_home;
    // The program folder and database of one test, made anew in init.
    std::unique_ptr<ProgramFolder> m_pf;
    std::unique_ptr<TfrmMain> m_main;
    // Made with Dialogs::Ok in init and reset in cleanup before the main window ends.
    std::unique_ptr<ScriptedDialogs> m_dialogs;
};

void TestFirstDay::initTestCase()
{
    QVERIFY(m_home.isValid());
    MainWindowRun::useHome(m_home);
}

void TestFirstDay::init()
{
    // A new folder per test means the rows one test inserts through DM never reach the next one.
    m_pf = std::make_unique<ProgramFolder>();
    QVERIFY(m_pf->isValid());
    QVERIFY(m_pf->connect());
    MainWindowRun::showGroupsToAdministrator();
    m_dialogs = std::make_unique<ScriptedDialogs>(Dialogs::Ok);
}

void TestFirstDay::cleanup()
{
    // The restore test installs a chooser and a program end whose lambdas capture its locals by
    // reference. Clearing them here keeps later tests from calling into a finished test's stack.
    MaintenanceFiles::setChooser({});
    MaintenanceFiles::setProgramEnd({});
    m_dialogs.reset();
    MainWindowRun::end(m_main, m_pf);
}

bool TestFirstDay::startMain()
{
    m_main = MainWindowRun::start(QSize(1280, 800));
    return m_main != nullptr;
}

template <class W> W *TestFirstDay::child() const
{
    // Scans the sub-windows in the MDI area's list order and returns the first whose widget casts
    // to W.
    for (QMdiSubWindow *sub : m_main->mdiArea->subWindowList())
        if (auto *w = qobject_cast<W *>(sub->widget()))
            return w;
    return nullptr;
}

template <class W> W *TestFirstDay::fromMenu(const QString &menuCaption, const QString &itemCaption)
{
    QMenu *menu = m_main->menuByCaption(menuCaption);
    QAction *item = m_main->itemByCaption(itemCaption);
    // The item must belong to the named menu, so a caption that also appears in another menu is
    // not clicked by mistake.
    if (!menu || !item || !menu->actions().contains(item) || !MainWindowRun::clickMenuItem(*m_main, item))
        return nullptr;
    W *w = nullptr;
    // Waits with qWaitFor's default timeout until a W exists and is the active sub-window. What
    // child<W>() last found is returned either way.
    QTest::qWaitFor([&] {
        w = child<W>();
        return w && m_main->mdiArea->activeSubWindow() && m_main->mdiArea->activeSubWindow()->widget() == w;
    });
    return w;
}

template <class W> W *TestFirstDay::fromSideBar(const QString &groupCaption, const QString &itemCaption)
{
    int group = -1;
    // No break: with two groups of the same caption, the last one is used.
    for (int g = 0; g < m_main->dxSideBar1->count(); ++g)
        if (m_main->dxSideBar1->itemText(g) == groupCaption)
            group = g;
    QListWidget *side = group < 0 ? nullptr : MainWindowRun::openSideBarGroup(*m_main, group);
    // The first item whose text equals the caption exactly. A missing group or item gives null
    // without any click.
    QListWidgetItem *item = side ? side->findItems(itemCaption, Qt::MatchExactly).value(0) : nullptr;
    if (!item)
        return nullptr;
    side->scrollToItem(item);
    QTest::mouseClick(side->viewport(), Qt::LeftButton, {}, side->visualItemRect(item).center());
    W *w = nullptr;
    QTest::qWaitFor([&] {
        w = child<W>();
        return w && m_main->mdiArea->activeSubWindow() && m_main->mdiArea->activeSubWindow()->widget() == w;
    });
    return w;
}

TfrmOrder *TestFirstDay::orderList()
{
    TfrmOrder *w = nullptr;
    // Waits up to 5 s for the order window's AdoItem to be open, so key presses that follow act on
    // a loaded list.
    if (!QTest::qWaitFor([&] { return (w = child<TfrmOrder>()) && w->AdoItem->isActive(); }, 5000))
        return nullptr;
    // Raises the order window's sub-window, which may be behind another window, before moving the
    // focus into its grid.
    m_main->mdiArea->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(w->parentWidget()));
    return focusIn(w->DBGrid1) ? w : nullptr;
}

bool TestFirstDay::focusIn(QWidget *w)
{
    // setFocus on a widget of an inactive window does not give it focus. The main window is
    // therefore made active first and waited for, as the offscreen platform leaves it inactive
    // after a modal box.
    m_main->activateWindow();
    if (!QTest::qWaitForWindowActive(m_main.get()))
        return false;
    w->setFocus();
    return QTest::qWaitFor([w] { return w->hasFocus(); });
}

// Top-level types only take no products: 新增 is grey, its tip and Ctrl+A say
// to make a sub-type first. The open 产品资料 follows the types made in 产品类别
// meanwhile, without 刷新; under the sub-type a product is added and saved.
void TestFirstDay::productsAddedUnderASubType()
{
    QVERIFY(startMain());
    auto *products = fromSideBar<TfrmProduct>(QStringLiteral("基础信息"), QStringLiteral("产品资料"));
    QVERIFY(products);
    QCOMPARE(products->TreeView1->topLevelItemCount(), 0);

    auto *types = fromSideBar<TfrmProductType>(QStringLiteral("基础信息"), QStringLiteral("产品类别"));
    QVERIFY(types);
    // Selects the parent node, presses 新增, types the number, tabs to the name and saves with
    // Ctrl+S. It then waits until exactly one ProductType row has that number.
    const auto addType = [&](const QString &under, const QString &number, const QString &name) {
        clickNode(types->TreeView1, nodeNamed(types->TreeView1, under));
        QTest::mouseClick(toolButton(types, types->bbAdd), Qt::LeftButton);
        QTRY_VERIFY(types->edTypeNO->hasFocus());
        typeAtFocus(types->edTypeNO, number);
        QTest::keyClick(types->edTypeNO, Qt::Key_Tab);
        typeAtFocus(types->edTypeName, name);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
        QTRY_COMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM ProductType WHERE TypeNO='%1'").arg(number)), QStringLiteral("1"));
    };
    // The root node 产品类别 is the parent, so 01 and 02 become top-level types.
    addType(QStringLiteral("产品类别"), QStringLiteral("01"), QStringLiteral("服装"));
    addType(QStringLiteral("产品类别"), QStringLiteral("02"), QStringLiteral("配件"));

    // The side bar brings back the window already open, not a second one. The tree picks up the
    // two new types without 刷新.
    QCOMPARE(fromSideBar<TfrmProduct>(QStringLiteral("基础信息"), QStringLiteral("产品资料")), products);
    QTRY_COMPARE(products->TreeView1->topLevelItemCount(), 2);
    QVERIFY(!products->bbAdd->isEnabled());
    QWidget *add = toolButton(products, products->bbAdd);
    QVERIFY2(add->toolTip().contains(QStringLiteral("子类别")) && add->toolTip().contains(QStringLiteral("产品类别")),
             qPrintable(add->toolTip()));
    QVERIFY(focusIn(products->DBGrid1));
    // The history is cleared so the one message counted below is Ctrl+A's.
    Dialogs::clearHistory();
    QTest::keyClick(products->DBGrid1, Qt::Key_A, Qt::ControlModifier);
    // Ctrl+A shows the button's tip as its one message, and the list stays in Browse, so no row is
    // begun.
    QTRY_COMPARE(shownTexts().size(), 1);
    QCOMPARE(shownTexts().first(), add->toolTip());
    QCOMPARE(products->AdoItem->state(), DataSet::Browse);

    QCOMPARE(fromSideBar<TfrmProductType>(QStringLiteral("基础信息"), QStringLiteral("产品类别")), types);
    // The parent is found by its shown text, "[number] name", so 0101 becomes a child of 01.
    addType(QStringLiteral("[01] 服装"), QStringLiteral("0101"), QStringLiteral("T恤"));
    QCOMPARE(fromSideBar<TfrmProduct>(QStringLiteral("基础信息"), QStringLiteral("产品资料")), products);
    QTreeWidgetItem *shirts = nullptr;
    QTRY_VERIFY((shirts = nodeNamed(products->TreeView1, QStringLiteral("[0101] T恤"))));
    clickNode(products->TreeView1, shirts);
    QTRY_VERIFY(products->bbAdd->isEnabled());
    QCOMPARE(add->toolTip(), QStringLiteral("新增"));

    // With a sub-type selected, the same Ctrl+A now starts a new row and puts the focus on the
    // product name.
    QVERIFY(focusIn(products->DBGrid1));
    QTest::keyClick(products->DBGrid1, Qt::Key_A, Qt::ControlModifier);
    QTRY_COMPARE(products->AdoItem->state(), DataSet::Insert);
    QTRY_VERIFY(products->edProductText->hasFocus());
    typeAtFocus(products->edProductText, QStringLiteral("纯棉T恤"));
    QTest::mouseClick(products->edProductNO, Qt::LeftButton);
    typeAtFocus(products->edProductNO, QStringLiteral("TX-01"));
    QTest::keyClick(products->edProductNO, Qt::Key_S, Qt::ControlModifier);
    // The join proves the product was saved under the sub-type 0101, not just that some row
    // exists.
    QTRY_COMPARE(scalar(QStringLiteral("SELECT p.ProductText FROM Product p JOIN ProductType t ON t.TypeID = p.TypeID "
                                       "WHERE p.ProductNO = 'TX-01' AND t.TypeNO = '0101'")),
                 QStringLiteral("纯棉T恤"));
}

// 新增报表 on an empty tree asks for the report's group first; 保存 of the new
// report says what it saved and that no role may run it yet.
void TestFirstDay::firstReportOnAnEmptyTree()
{
    QVERIFY(startMain());
    auto *designer = fromMenu<TfrmReportEdit>(QStringLiteral("工具(&T)"), QStringLiteral("报表设计(&E)"));
    QVERIFY(designer);
    QCOMPARE(designer->TreeView1->topLevelItemCount(), 0);
    QStringList asked;
    // Started before the click, because the click opens the boxes and only returns once they are
    // answered. The first name answers the group box and the second the report name box.
    answerNames({QStringLiteral("财务"), QStringLiteral("费用")}, &asked);
    QTest::mouseClick(toolButton(designer, QStringLiteral("新增报表")), Qt::LeftButton);
    QTRY_COMPARE(asked.size(), 2);
    QVERIFY2(asked.first().contains(QStringLiteral("组名")), qPrintable(asked.first()));
    QCOMPARE(asked.last(), QStringLiteral("请输入报表名："));
    QTRY_VERIFY(nodeNamed(designer->TreeView1, QStringLiteral("费用")));
    // The report node sits under the group made in the same step, and the database has the
    // matching FatherId.
    QCOMPARE(nodeNamed(designer->TreeView1, QStringLiteral("费用"))->parent(), nodeNamed(designer->TreeView1, QStringLiteral("财务")));
    const QString id = scalar(QStringLiteral("SELECT ID FROM ReportInfo WHERE Name='费用' AND FatherId=(SELECT ID FROM ReportInfo WHERE Name='财务')"));
    QVERIFY(!id.isEmpty());
    // The new report is the one open: typing goes into it.
    QCOMPARE(designer->TreeView1->currentItem(), nodeNamed(designer->TreeView1, QStringLiteral("费用")));
    QCOMPARE(QString::number(designer->FCurrentReportId), id);

    // The offscreen platform leaves the window inactive after a modal box.
    QVERIFY(focusIn(designer->Memo1));
    // The click puts the caret into the statement pane before typing.
    QTest::mouseClick(designer->Memo1->viewport(), Qt::LeftButton);
    typeAtFocus(designer->Memo1, QStringLiteral("SELECT [Type], [Money] FROM Fee"));
    QTest::keyClick(designer->Memo1, Qt::Key_S, Qt::ControlModifier);
    QTRY_COMPARE(scalar(QStringLiteral("SELECT frontSQL FROM ReportInfo WHERE ID=%1").arg(id)), QStringLiteral("SELECT [Type], [Money] FROM Fee"));
    QTRY_VERIFY(!shownTexts().isEmpty());
    // The last message is 保存's, saying the report was saved and that no role may run it yet.
    const QString told = shownTexts().last();
    QVERIFY2(told.contains(QStringLiteral("费用")) && told.contains(QStringLiteral("已保存"))
                 && told.contains(QStringLiteral("还没有角色可以运行它")) && told.contains(QStringLiteral("角色管理")),
             qPrintable(told));
}

// As the issue walks it: 增加分组 by right-click, 新增报表, the report clicked
// once, both SQL texts typed, 保存: they are stored and 保存 says so; a double
// click on the report then keeps what the panes hold.
void TestFirstDay::sqlTypedAfterOneClickIsSaved()
{
    QVERIFY(startMain());
    auto *designer = fromMenu<TfrmReportEdit>(QStringLiteral("工具(&T)"), QStringLiteral("报表设计(&E)"));
    QVERIFY(designer);
    QStringList asked;
    answerNames({QStringLiteral("财务")}, &asked);
    // On an empty tree the centre of the viewport hits no node, so the menu is the one for empty
    // space.
    const QPoint empty = designer->TreeView1->viewport()->rect().center();
    // The context-menu event is sent directly, as the test's way of doing the right-click.
    QContextMenuEvent right(QContextMenuEvent::Mouse, empty, designer->TreeView1->viewport()->mapToGlobal(empty));
    QApplication::sendEvent(designer->TreeView1->viewport(), &right);
    QMenu *popup = designer->PopupMenu1;
    QTRY_VERIFY(popup->isVisible());
    QAction *addGroup = nullptr;
    for (QAction *a : popup->actions())
        if (a->text() == QStringLiteral("增加分组"))
            addGroup = a;
    QVERIFY(addGroup);
    QTest::mouseClick(popup, Qt::LeftButton, {}, popup->actionGeometry(addGroup).center());
    QTRY_COMPARE(asked.size(), 1);
    QTreeWidgetItem *group = nullptr;
    QTRY_VERIFY((group = nodeNamed(designer->TreeView1, QStringLiteral("财务"))));
    clickNode(designer->TreeView1, group);
    // A second timer for the report's name, since the first stopped after its one name.
    answerNames({QStringLiteral("费用")}, &asked);
    QTest::mouseClick(toolButton(designer, QStringLiteral("新增报表")), Qt::LeftButton);
    QTRY_COMPARE(asked.size(), 2);
    QTreeWidgetItem *report = nullptr;
    QTRY_VERIFY((report = nodeNamed(designer->TreeView1, QStringLiteral("费用"))));
    // The group and then the report are each clicked once; the SQL typed next must belong to that
    // report.
    clickNode(designer->TreeView1, nodeNamed(designer->TreeView1, QStringLiteral("财务")));
    clickNode(designer->TreeView1, nodeNamed(designer->TreeView1, QStringLiteral("费用")));

    const QString front = QStringLiteral("SELECT [Type], [Money] FROM Fee");
    const QString last = QStringLiteral("ORDER BY [Money]");
    QTest::mouseClick(designer->Memo1->viewport(), Qt::LeftButton);
    typeAtFocus(designer->Memo1, front);
    QTest::mouseClick(designer->Memo2->viewport(), Qt::LeftButton);
    typeAtFocus(designer->Memo2, last);
    // Both panes hold exactly what was typed before 保存.
    QCOMPARE(designer->Memo1->toPlainText() + designer->Memo2->toPlainText(), front + last);
    Dialogs::clearHistory();
    QTest::mouseClick(toolButton(designer, QStringLiteral("保存")), Qt::LeftButton);
    const QString id = scalar(QStringLiteral("SELECT ID FROM ReportInfo WHERE Name='费用'"));
    // The two statements joined by "|" in SQLite, so one comparison checks both panes were stored.
    QTRY_COMPARE(scalar(QStringLiteral("SELECT frontSQL || '|' || lastSQL FROM ReportInfo WHERE ID=%1").arg(id)), front + '|' + last);
    QTRY_COMPARE(shownTexts().size(), 1);
    QVERIFY2(shownTexts().first().contains(QStringLiteral("“费用”已保存")), qPrintable(shownTexts().first()));

    // A double click on the report already open must not reload over the panes. The 50 ms wait
    // lets any such reload happen before the panes are read.
    clickNode(designer->TreeView1, nodeNamed(designer->TreeView1, QStringLiteral("费用")), true);
    QTest::qWait(50);
    QCOMPARE(designer->Memo1->toPlainText(), front);
    QCOMPARE(designer->Memo2->toPlainText(), last);
}

// 报表查询 open while the report's statement changes in 报表设计: 查询, 刷新 and
// 查询 again run the statement as it is stored now.
void TestFirstDay::queryRunsTheStoredReport()
{
    // Three fees: 1500 on 05-01, 120.5 on 05-02 and 30 on 05-03. From 2024-05-02 on, two rows
    // remain, 120.5 and 30. After the added "[Money] > 100" only 电费 at 120.5 does.
    DM->ADOConnection1.exec(QStringLiteral("INSERT INTO Fee (Create_Date, [Type], [Money], Memo) VALUES "
                                           "('2024-05-01 10:00:00', '房租', 1500, 'a'), ('2024-05-02 10:00:00', '电费', 120.5, 'b'), "
                                           "('2024-05-03 10:00:00', '平台费', 30, 'c')"));
    DM->ADOConnection1.exec(QStringLiteral("INSERT INTO ReportInfo (ID, Name, FatherId, frontSQL, lastSQL) VALUES "
                                           "(1, '财务', 0, NULL, NULL), (2, '费用', 1, 'SELECT [Type], [Money] FROM Fee', "
                                           "'ORDER BY [Money]')"));
    DM->ADOConnection1.exec(QStringLiteral("INSERT INTO RolePopedomSet (RoleID, ModuleNO, MainID, IsBrowse, Popedom) "
                                           "VALUES (1, 2, 88, 1, '111')"));
    // The manual's date condition: "从" and a date, 条件字段 Create_Date, 符号 >=, 默认值 0.
    DM->ADOConnection1.exec(QStringLiteral("INSERT INTO ReportConfig (GroupID, KindID, [Number], KJName, KJLeft, KJTop, KJWidth, "
                                           "KJHeight, CS, IsNum, OperSign, [Default]) VALUES "
                                           "(2, 0, 1, 'Label001', 20, 15, 30, 20, '从', 0, NULL, NULL), "
                                           "(2, 2, 1, 'DtPicker001', 60, 10, 120, 22, 'Create_Date', 0, '>=', '0')"));
    QVERIFY(startMain());
    auto *viewer = fromMenu<TfrmReport>(QStringLiteral("报表(&R)"), QStringLiteral("报表查询(&Q)"));
    QVERIFY(viewer);
    QTRY_COMPARE(viewer->FReportId, 2);
    auto *from = qobject_cast<QDateEdit *>(viewer->conditionControl(QStringLiteral("DtPicker001")));
    QVERIFY(from);
    QVERIFY(focusIn(from));
    // Ctrl+A selects the date shown so the typed date replaces it, and Ctrl+F is 查询. Two rows
    // match, as worked above.
    QTest::keyClick(from, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(from, QStringLiteral("2024-05-02"));
    QTest::keyClick(from, Qt::Key_F, Qt::ControlModifier);
    QTRY_COMPARE(viewer->ADOQuery.isActive() ? viewer->ADOQuery.recordCount() : -1, 2);

    auto *designer = fromMenu<TfrmReportEdit>(QStringLiteral("工具(&T)"), QStringLiteral("报表设计(&E)"));
    QVERIFY(designer);
    // A double click opens the report in the designer; FCurrentReportId confirms which one.
    clickNode(designer->TreeView1, nodeNamed(designer->TreeView1, QStringLiteral("费用")), true);
    QTRY_COMPARE(designer->FCurrentReportId, 2);
    QTest::mouseClick(designer->Memo1->viewport(), Qt::LeftButton);
    // Ctrl+End puts the caret after the stored statement, so the WHERE is appended to it.
    QTest::keyClick(designer->Memo1, Qt::Key_End, Qt::ControlModifier);
    typeAtFocus(designer->Memo1, QStringLiteral(" WHERE [Money] > 100"));
    // A text box more on the condition panel (增加组件, 文本匡).
    bool kindAsked = false;
    // The kind box is answered while it is modal: its second item is picked and 确定 is clicked.
    // This adds one KindID 1 control to report 2.
    whenModal<TfrmCType>(
        [](TfrmCType *d) {
            QTest::mouseClick(d->item(1), Qt::LeftButton, {}, QPoint(5, d->item(1)->height() / 2));
            for (QPushButton *b : d->findChildren<QPushButton *>())
                if (b->text() == QStringLiteral("确定(&O)"))
                    QTest::mouseClick(b, Qt::LeftButton);
        },
        &kindAsked);
    QTest::mouseClick(toolButton(designer, QStringLiteral("增加组件")), Qt::LeftButton);
    QTRY_VERIFY(kindAsked);
    QTRY_COMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM ReportConfig WHERE GroupID=2 AND KindID=1")), QStringLiteral("1"));
    // Focus is brought back after the modal box before Ctrl+S saves the changed statement.
    QVERIFY(focusIn(designer->Memo1));
    QTest::keyClick(designer->Memo1, Qt::Key_S, Qt::ControlModifier);
    QTRY_COMPARE(scalar(QStringLiteral("SELECT frontSQL FROM ReportInfo WHERE ID=2")),
                 QStringLiteral("SELECT [Type], [Money] FROM Fee WHERE [Money] > 100"));

    // The date typed stays; the changed statement runs, its WHERE joined by AND.
    QCOMPARE(fromMenu<TfrmReport>(QStringLiteral("报表(&R)"), QStringLiteral("报表查询(&Q)")), viewer);
    QVERIFY(focusIn(viewer->TreeView1));
    QTest::keyClick(viewer->TreeView1, Qt::Key_F, Qt::ControlModifier);
    // Only 电费 is both on or after 05-02 and above 100. This shows the stored WHERE and the date
    // condition are both applied.
    QTRY_COMPARE(viewer->ADOQuery.isActive() ? viewer->ADOQuery.recordCount() : -1, 1);
    QCOMPARE(viewer->ADOQuery.fieldByName(QStringLiteral("Type")).asString(), QStringLiteral("电费"));
    // The panel has the new text box; the date typed into the old one stays.
    QVERIFY(viewer->conditionControl(QStringLiteral("Edit001")));
    from = qobject_cast<QDateEdit *>(viewer->conditionControl(QStringLiteral("DtPicker001")));
    QVERIFY(from);
    QCOMPARE(from->date(), QDate(2024, 5, 2));
    // After F5 (刷新) the same query still gives one row. The statement shows the report's WHERE
    // joined to the date condition by AND.
    QTest::keyClick(viewer->TreeView1, Qt::Key_F5);
    QTest::keyClick(viewer->TreeView1, Qt::Key_F, Qt::ControlModifier);
    QTRY_COMPARE(viewer->ADOQuery.isActive() ? viewer->ADOQuery.recordCount() : -1, 1);
    QVERIFY2(viewer->FReportSQL.contains(QStringLiteral("WHERE [Money] > 100 AND Create_Date>=")), qPrintable(viewer->FReportSQL));
}

void TestFirstDay::ctrlASelectsTheCellsText_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("field");
    // The stored row is found by its content, so the check does not depend on the order of rows in
    // the grid.
    QTest::addColumn<QString>("table");   // the stored row, found by what it is
    QTest::addColumn<QString>("where");
    QTest::newRow("供应商资料") << "基础信息" << "供应商资料" << "ProviderName" << "Providers" << "ProviderNO='0001'";
    QTest::newRow("经营费用登记") << "网店管理" << "经营费用登记" << "Memo" << "Fee" << "[Type]='房租'";
    QTest::newRow("快递公司") << "基础信息" << "基础资料设定" << "SystemName" << "T_System"
                          << "SystemType='快递公司' AND SystemNO='01'";
}

// Typing into a cell, Ctrl+A selects what the cell's editor holds: the next
// letters replace it in that cell, and no row is added.
void TestFirstDay::ctrlASelectsTheCellsText()
{
    QFETCH(QString, group);
    QFETCH(QString, item);
    QFETCH(QString, field);
    QFETCH(QString, table);
    QFETCH(QString, where);
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    DM->ADOConnection1.exec(QStringLiteral("INSERT INTO Providers (ProviderNO, ProviderName, State) VALUES ('0001', '甲厂', 1)"));
    DM->ADOConnection1.exec(QStringLiteral("INSERT INTO Fee (Create_Date, [Type], [Money], Memo) VALUES ('%1 09:00:00', '房租', 100, '旧')").arg(today));
    QVERIFY(startMain());
    auto *w = fromSideBar<ListFormBase>(group, item);
    QVERIFY(w);
    // The 快递公司 node is chosen first, then its row is inserted and F5 reloads the list so the grid
    // shows it.
    if (item == QStringLiteral("基础资料设定")) {
        auto *tree = w->findChild<QTreeWidget *>(QStringLiteral("TreeView1"));
        clickNode(tree, nodeNamed(tree, QStringLiteral("快递公司")));
        DM->ADOConnection1.exec(QStringLiteral("INSERT INTO T_System (SystemNO, SystemName, SystemType) VALUES ('01', '申通', '快递公司')"));
        QTest::keyClick(w->DBGrid1, Qt::Key_F5);
    }
    DataGrid *g = w->DBGrid1;
    // The list must be loaded with at least one row before its cell is clicked.
    QTRY_VERIFY(g->dataSet()->isActive() && g->dataSet()->recordCount() >= 1);
    const int rows = g->dataSet()->recordCount();
    QVERIFY(focusIn(g));
    // A click on the current row's cell opens its editor; something is typed after what it holds.
    clickCell(g, 0, field);
    QLineEdit *editor = nullptr;
    QTRY_VERIFY((editor = qobject_cast<QLineEdit *>(QApplication::focusWidget())));
    typeAtFocus(g, QStringLiteral("abc"));
    QVERIFY2(editor->text().endsWith(QStringLiteral("abc")), qPrintable(editor->text()));
    const QString held = editor->text();
    // Elsewhere Ctrl+A starts a new row (see productsAddedUnderASubType). The unchanged row count
    // and focus show it went to the editor instead.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(g->dataSet()->recordCount(), rows);
    QCOMPARE(QApplication::focusWidget(), editor);
    QCOMPARE(editor->selectedText(), held);
    // The new letters replace the whole selected text, so the editor holds only them.
    typeAtFocus(g, QStringLiteral("新值"));
    QCOMPARE(editor->text(), QStringLiteral("新值"));
    const QString stored = QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(field, table, where);
    const QString counted = QStringLiteral("SELECT COUNT(*) FROM %1").arg(table);
    const QString before = scalar(counted);
    // Ctrl+S saves. The stored value changes while the table's row count stays the same, so the
    // row was edited rather than added.
    QTest::keyClick(editor, Qt::Key_S, Qt::ControlModifier);   // 保存
    QTRY_COMPARE(scalar(stored), QStringLiteral("新值"));
    QCOMPARE(scalar(counted), before);
    QCOMPARE(g->dataSet()->recordCount(), rows);
}

// Tab out of a cell, then Ctrl+V: the clipboard's text goes into the cell Tab reached.
void TestFirstDay::pasteAfterTabGoesIntoTheCell()
{
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    DM->ADOConnection1.exec(QStringLiteral("INSERT INTO Fee (Create_Date, [Type], [Money], Memo) VALUES ('%1 09:00:00', '房租', 100, '旧')").arg(today));
    QVERIFY(startMain());
    auto *w = fromSideBar<ListFormBase>(QStringLiteral("网店管理"), QStringLiteral("经营费用登记"));
    QVERIFY(w);
    DataGrid *g = w->DBGrid1;
    QTRY_VERIFY(g->dataSet()->isActive() && g->dataSet()->recordCount() == 1);
    QVERIFY(focusIn(g));
    QApplication::clipboard()->setText(QStringLiteral("三月电费发票"));
    // 88 is typed into Money. Tab must move to Memo, the next column, before Ctrl+V.
    clickCell(g, 0, QStringLiteral("Money"));
    typeAtFocus(g, QStringLiteral("88"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTRY_COMPARE(g->column(g->currentColumn()).fieldName(), QStringLiteral("Memo"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);   // 保存
    // The pasted text reached Memo, Money kept 88 and no second fee row was made.
    QTRY_COMPARE(scalar(QStringLiteral("SELECT Memo FROM Fee WHERE [Type]='房租'")), QStringLiteral("三月电费发票"));
    QCOMPARE(scalar(QStringLiteral("SELECT [Money] FROM Fee WHERE [Type]='房租'")).toDouble(), 88.0);
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM Fee")), QStringLiteral("1"));
}

// The paste box of 粘贴订单地址 has the focus when it opens; Tab goes on to the
// next control; a box that holds tabs already (pasted from a spreadsheet) takes one more.
void TestFirstDay::tabMovesOnFromThePasteBox()
{
    QVERIFY(startMain());
    TfrmOrder *orders = orderList();
    QVERIFY(orders);
    // The clipboard is emptied, so text left by an earlier test, such as the invoice text, is not
    // on it while the box is open.
    QApplication::clipboard()->setText(QString());
    bool seen = false;
    QString afterTab, withTabs;
    bool leftBox = false, stayedInBox = false;
    // The checks run inside the modal box and their results are saved to locals. A QVERIFY in the
    // lambda would only leave the lambda, so the real checks follow the box.
    whenModal<TfrmGetAddr>(
        [&](TfrmGetAddr *d) {
            QPlainTextEdit *box = d->RzMemo1;
            d->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(d));
            // The box takes what is typed or pasted from the start, without a click.
            QTRY_VERIFY(box->hasFocus());
            typeAtFocus(box, QStringLiteral("王五，13800000000，，浙江省杭州市西湖区文三路1号，310012"));
            QTest::keyClick(box, Qt::Key_Tab);
            afterTab = box->toPlainText();
            leftBox = !box->hasFocus();
            // Text with a tab in it stands for a spreadsheet paste. With the caret at its end, Tab
            // is expected to add one more tab and keep the focus in the box.
            box->setPlainText(QStringLiteral("甲\t乙"));
            QTest::mouseClick(box->viewport(), Qt::LeftButton);
            QTest::keyClick(box, Qt::Key_End, Qt::ControlModifier);
            QTest::keyClick(box, Qt::Key_Tab);
            withTabs = box->toPlainText();
            stayedInBox = box->hasFocus();
        },
        &seen);
    // Ctrl+1 on the order grid opens 粘贴订单地址.
    QTest::keyClick(orders->DBGrid1, Qt::Key_1, Qt::ControlModifier);
    QTRY_VERIFY(seen);
    // The first Tab leaves the box without writing a tab into the address typed.
    QVERIFY2(!afterTab.contains(QLatin1Char('\t')), qPrintable(afterTab));
    QVERIFY(leftBox);
    QCOMPARE(withTabs, QStringLiteral("甲\t乙\t"));
    QVERIFY(stayedInBox);
}

// "报表设置 Alt+R" in 批打快递's menu: Alt+R opens 报表设置, not the menu bar's 报表.
void TestFirstDay::shownKeyRunsItsCommand()
{
    QVERIFY(startMain());
    TfrmOrder *orders = orderList();
    QVERIFY(orders);
    QCOMPARE(orders->dxBarLargeButton1->shortcut(), QKeySequence(Qt::ALT | Qt::Key_R));
    QMenu *reports = m_main->menuByCaption(QStringLiteral("报表(&R)"));
    QVERIFY(reports);
    // Two rounds show Alt+R works again after the first 报表设置 is done with.
    for (int round = 0; round < 2; ++round) {
        bool seen = false;
        whenModal<TfrmKDMove>([](TfrmKDMove *) {}, &seen);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_R, Qt::AltModifier);
        // The 100 ms gives the menu bar's 报表 time to open, if Alt+R went to it.
        QTest::qWait(100);
        const bool menuOpened = reports->isVisible();
        // An opened menu is closed before the failure is reported, so it does not stay up over
        // later steps.
        if (menuOpened)
            reports->close();
        QVERIFY2(!menuOpened, "the menu bar's 报表 opened");
        QTRY_VERIFY(seen);
        // Focus goes back to the order grid so the next round's Alt+R is sent from the same place.
        QVERIFY(focusIn(orders->DBGrid1));
    }
}

// F8 on the API tab with no gateway answering names the address it tried.
void TestFirstDay::apiTabNamesTheAddressItTried()
{
    // A port is taken and then let go, so the address names a local port where nothing listens.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const QString address = QStringLiteral("http://127.0.0.1:%1/router/rest").arg(closed.serverPort());
    closed.close();
    // The gateway is written to the settings before the main window starts.
    IniFile(SettingFilePath()).writeString(SettingKeys::UserSection, ApiSettings::GatewayKey, address);
    DM->ADOConnection1.exec(QStringLiteral("INSERT INTO [Account] (AccountType, UserName, AppKey) VALUES ('淘宝', '示例小店', '12345678')"));
    QVERIFY(startMain());
    TfrmOrder *orders = orderList();
    QVERIFY(orders);
    QTabBar *tabs = orders->RzPageControl1->tabBar();
    const int api = orders->RzPageControl1->indexOf(orders->TabSheet4);
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(api).center());
    QTRY_COMPARE(orders->RzPageControl1->currentWidget(), orders->TabSheet4);
    QComboBox *shops = orders->ApiCollect->RzComboBoxTaoID;
    // The shop list fills after the tab opens. Picking the shop brings its AppKey into the tab.
    QTRY_VERIFY(shops->findText(QStringLiteral("示例小店")) >= 0);
    shops->setCurrentIndex(shops->findText(QStringLiteral("示例小店")));
    QTRY_COMPARE(orders->ApiCollect->RzEditAppKey->text(), QStringLiteral("12345678"));
    QVERIFY(focusIn(shops));
    Dialogs::clearHistory();
    QTest::keyClick(shops, Qt::Key_F8);
    QTRY_VERIFY(!shownTexts().isEmpty());
    const QString told = shownTexts().first();
    // The network error message must also name the address tried, so the clerk can see which
    // gateway failed.
    QVERIFY2(told.startsWith(QStringLiteral("网络出错，请检查互联网连接状况！")) && told.contains(address), qPrintable(told));
}

// The flag of an order without one is 灰 on the order's page, as in the rules.
void TestFirstDay::flagHasOneName()
{
    QVERIFY(startMain());
    TfrmOrder *orders = orderList();
    QVERIFY(orders);
    QStringList shown;
    // The radio buttons' texts, in their creation order, must equal the flag names 快递 choice uses,
    // item by item.
    for (QRadioButton *b : orders->RadioGroup3->findChildren<QRadioButton *>())
        shown << b->text();
    QCOMPARE(shown, TfrmChooseExpress::flagNames());
}

// 数据库还原 opens at the backup 数据库备份 wrote last.
void TestFirstDay::restoreOpensWhereTheBackupWent()
{
    QTemporaryDir backups;
    QVERIFY(backups.isValid());
    QList<MaintenanceFiles::Request> asked;
    // One answer only: the backup goes to "shop" in the temporary folder. The later restore gets
    // an empty answer, so nothing is restored.
    QStringList answers{backups.filePath(QStringLiteral("shop"))};
    MaintenanceFiles::setChooser([&](const MaintenanceFiles::Request &r) {
        asked << r;
        return answers.isEmpty() ? QString() : answers.takeFirst();
    });
    // The program end is set to do nothing for this test.
    MaintenanceFiles::setProgramEnd([] {});
    QVERIFY(startMain());
    QMenu *tools = m_main->menuByCaption(QStringLiteral("工具(&T)"));
    QMenuBar *bar = m_main->menuBar();
    for (const QString &item : {QStringLiteral("数据库备份"), QStringLiteral("数据库还原")}) {
        // Each item is reached as a clerk does: 工具 on the menu bar is clicked, then the item in
        // the opened menu.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(tools->menuAction()).center());
        QTRY_VERIFY(tools->isVisible());
        QTest::mouseClick(tools, Qt::LeftButton, {}, tools->actionGeometry(m_main->itemByCaption(item)).center());
        // Each maintenance command asks the chooser once: one request after 数据库备份, two after
        // 数据库还原.
        QTRY_COMPARE(asked.size(), item == QStringLiteral("数据库备份") ? 1 : 2);
    }
    // The backup added ".bak" to the name given. The restore's request opens in that folder, with
    // that file named.
    QVERIFY(QFileInfo::exists(backups.filePath(QStringLiteral("shop.bak"))));
    QCOMPARE(QDir(asked.last().folder), QDir(backups.path()));
    QCOMPARE(asked.last().fileName, QStringLiteral("shop.bak"));
}

// Builds the application object and runs each private slot in turn, with init and cleanup around
// each test.
QTEST_MAIN(TestFirstDay)
#include "tst_firstday.moc"
