// The whole program as a new user meets it: the main window with every
// subsystem's windows behind its menus, on an ordinary office screen, and
// closing the program with edits not yet saved.
#include "admin/Password.h"
#include "admin/Role.h"
#include "admin/SetIME.h"
#include "admin/SysParam.h"
#include "app/AppModules.h"
#include "foundation/forms/FindList.h"
#include "foundation/forms/FindRecord.h"
#include "foundation/forms/PrintSetup.h"
#include "foundation/forms/SelectField.h"
#include "orders/ExpressNO.h"
#include "orders/KDMove.h"
#include "orders/OrderBulk.h"
#include "orders/imports/forms/GetAddr.h"
#include "orders/imports/forms/GetExcel.h"
#include "orders/imports/forms/GetExcel_Taobao.h"
#include "platform/db/Query.h"
#include "platform/report/ui/ReportDesigner.h"
#include "platform/report/ui/ReportPreview.h"
#include "products/ChooseType.h"
#include "products/FindProviders.h"
#include "products/PicPreview.h"
#include "reports/CType.h"
#include "shell/About.h"
#include "shell/ClearData.h"
#include "shell/DataBak.h"
#include "shell/DataResume.h"
#include "shell/Login.h"
#include "shell/Shadow.h"
#include "cheques/Checks.h"
#include "orders/rules/forms/CJRule.h"
#include "reports/ReportEdit.h"
#include "foundation/DataModule.h"
#include "foundation/forms/ModuleRegistry.h"
#include "foundation/forms/WidgetPrompt.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/Dialogs.h"
#include "shell/Main.h"
#include "tests/app/MainWindowRun.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/ScreenRoom.h"
#include "tests/support/Users.h"
#include <QAbstractButton>
#include <QBuffer>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QWheelEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTabWidget>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeWidget>
#include <QtTest>
#include <QToolBox>
#include <memory>

// Registers Dialogs::Button with Qt's meta-type system so it can be a QTest data column and be
// read back with QFETCH in saveQuestionOnExit.
Q_DECLARE_METATYPE(Dialogs::Button)

using ScreenRoom::cutOff;

namespace {
// The screen size that each dialog, and the main window's minimum width, must fit within; it is
// read once, when the program starts.
const QSize kScreen = ScreenRoom::screen();
// The client size the main window is started at; everyWindowFitsTheScreen expects the window to
// end up exactly this size, with a minimum height no larger.
const QSize kMainClient = ScreenRoom::mainWindowClient();
} // namespace

// Qt Test runs the private slots in declaration order; init and cleanup wrap each test function,
// so each one gets its own ProgramFolder and, once it calls startMainWindow, its own main window.
class TestFirstStart : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void everyWindowFitsTheScreen();
    void everySideBarItemClickable();
    void everyDialogFitsTheScreen_data();
    void everyDialogFitsTheScreen();
    void saveQuestionOnExit_data();
    void saveQuestionOnExit();
    void cancelledExitLeavesTheWindowsAsTheyWere();

private:
    void startMainWindow();
    QWidget *openByMenu(int tag);
    void exitThroughMenu();

    // Kept for the whole run: initTestCase hands it to MainWindowRun, and QTemporaryDir removes
    // the directory when the test object is destroyed.
    QTemporaryDir m_home;
    // Replaced by init before each test function; cleanup passes it to MainWindowRun::end together
    // with m_main.
    std::unique_ptr<ProgramFolder> m_pf;
    // Empty until a test calls startMainWindow; everyDialogFitsTheScreen never starts it and
    // builds its dialogs alone.
    std::unique_ptr<TfrmMain> m_main;
};

void TestFirstStart::initTestCase()
{
    // If the temporary directory could not be made, the whole run fails here before any test
    // function.
    QVERIFY(m_home.isValid());
    MainWindowRun::useHome(m_home);
}

void TestFirstStart::init()
{
    m_pf = std::make_unique<ProgramFolder>();
    // The folder must be valid and connected before the body runs; a failed check here skips that
    // test function.
    QVERIFY(m_pf->isValid());
    QVERIFY(m_pf->connect());
}

void TestFirstStart::cleanup()
{
    // Runs after every test function, including one that returned early through a failed check, so
    // the window and folder are always handed back for ending.
    MainWindowRun::end(m_main, m_pf);
}

void TestFirstStart::startMainWindow()
{
    // Tests that need rows insert them first and only then call this.
    m_main = MainWindowRun::start(kMainClient);
    QVERIFY(m_main);
}

QWidget *TestFirstStart::openByMenu(int tag)
{
    // Returns nullptr when no action carries the tag; otherwise the result is the active
    // subwindow's widget, and only if its title equals the action's text.
    QAction *item = m_main->itemByTag(tag);
    if (!item)
        return nullptr;
    item->trigger();
    QMdiSubWindow *sub = m_main->mdiArea->activeSubWindow();
    // Strips a trailing accelerator before comparing: "系统(&S)" becomes "系统"; the pattern is
    // anchored at the end, so an ampersand anywhere else stays.
    const QString title = item->text().remove(QRegularExpression(QStringLiteral("\\(&.\\)$")));
    return sub && sub->widget() && sub->widget()->windowTitle() == title ? sub->widget() : nullptr;
}

// 系统 → 退出, clicked.
void TestFirstStart::exitThroughMenu()
{
    QMenu *system = m_main->menuByCaption(QStringLiteral("系统(&S)"));
    QMenuBar *bar = m_main->menuBar();
    // A real click on the menu bar opens the popup the way a user does; the wait that follows
    // makes sure the popup is shown before clicking inside it.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(system->menuAction()).center());
    QTRY_VERIFY(system->isVisible());
    // The exit item is found by its tag, 110, not by its caption.
    QAction *exit = m_main->itemByTag(110);
    // Clicked at the centre of the item's rectangle inside the now visible popup.
    QTest::mouseClick(system, Qt::LeftButton, {}, system->actionGeometry(exit).center());
}

void TestFirstStart::everyWindowFitsTheScreen()
{
    startMainWindow();
    // The minimum width is checked against the full screen, the minimum height only against the
    // client height; the message gives the width on failure.
    QVERIFY2(m_main->minimumSizeHint().width() <= kScreen.width(), qPrintable(QString::number(m_main->minimumSizeHint().width())));
    QVERIFY(m_main->minimumSizeHint().height() <= kMainClient.height());
    QCOMPARE(m_main->size(), kMainClient);
    // The forms get the window's width but the side bar's.
    QTRY_VERIFY(m_main->mdiArea->width() >= kMainClient.width() / 2);
    // The splitter's first pane, the side bar, sits at exactly the side bar's minimum width.
    QCOMPARE(m_main->Splitter1->sizes().value(0), m_main->dxSideBar1->minimumWidth());

    // A product with a large picture beside its edits.
    QImage picture(1600, 1200, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    // The 1600×1200 image is encoded as JPEG into an in-memory byte array; opening the buffer and
    // saving must both succeed.
    QVERIFY(buffer.open(QIODevice::WriteOnly) && picture.save(&buffer, "JPEG"));
    // One product type and one product whose ListNO is L1, so that the products window has a
    // record to show.
    TestUsers::exec(*m_pf, {QStringLiteral("INSERT INTO ProductType (TypeID, TypeNO, TypeName, ParentID) VALUES (1, 'A', '服装', 0)"),
                            QStringLiteral("INSERT INTO Product (ProductID, ProductText, ProductNO, TypeID, ListNO) "
                                           "VALUES (1, '宝贝', 'P1', 1, 'L1')")});
    // The JPEG bytes are bound as a parameter; the ListNO L1 is what ties the picture to the
    // product inserted just above.
    DM->ADOConnection1.exec(QStringLiteral("INSERT INTO Product_Pic (ListNO, Pic) VALUES ('L1', :pic)"), {{QStringLiteral(":pic"), jpeg}});

    // Scripted with Cancel for as long as the loop runs, so a message box raised while a window
    // opens answers itself.
    ScriptedDialogs dialogs(Dialogs::Cancel);
    QStringList problems;
    // Only leaf actions with a registered child factory are visited; submenus and items without a
    // factory are skipped.
    for (QAction *item : m_main->barItems()) {
        const int tag = item->data().toInt();
        if (item->menu() || !ModuleRegistry::childFactory(tag))
            continue;
        // A window that fails to open ends the test at once, with the item's text, rather than
        // being collected as a problem.
        QWidget *child = openByMenu(tag);
        QVERIFY2(child, qPrintable(item->text()));
        auto *sub = qobject_cast<QMdiSubWindow *>(child->parentWidget());
        // The viewport rectangle is the space that subwindow geometry is measured within.
        const QRect room = m_main->mdiArea->viewport()->rect();
        // It opens within the work area, and can be made as small as the area.
        if (!sub->isMaximized() && !room.contains(sub->geometry()))
            problems << item->text() + QStringLiteral(": opens at %1,%2 %3×%4 in %5×%6")
                                           .arg(sub->x()).arg(sub->y()).arg(sub->width()).arg(sub->height())
                                           .arg(room.width()).arg(room.height());
        // Takes the larger of the size hint and any set minimum in each dimension: a hint of
        // 700×500 with a minimum of 800×400 gives 800×500.
        const QSize least = sub->minimumSizeHint().expandedTo(sub->minimumSize());
        if (least.width() > room.width() || least.height() > room.height())
            problems << item->text() + QStringLiteral(": needs %1×%2, has %3×%4")
                                           .arg(least.width()).arg(least.height()).arg(room.width()).arg(room.height());
        // Each page of the window, as the user turns to it.
        sub->showMaximized();
        // The maximised frame is waited for before cutOff measures the child at the full work
        // area.
        QTRY_VERIFY(sub->isMaximized());
        // Each text cutOff returns is one cut-off finding, prefixed with the item's text.
        for (const QString &p : cutOff(child))
            problems << item->text() + QStringLiteral(": ") + p;
        for (QTabWidget *tabs : child->findChildren<QTabWidget *>()) {
            // Tab widgets hidden within the child are skipped, since their pages are never shown.
            if (!tabs->isVisibleTo(child))
                continue;
            for (int i = 0; i < tabs->count(); ++i) {
                // The current tab was already measured while maximised, and disabled tabs can't be
                // clicked, so both are skipped.
                if (i == tabs->currentIndex() || !tabs->isTabEnabled(i))
                    continue;
                // Clicked on the tab bar like a user, and the wait that follows ensures the switch
                // happened before anything is measured.
                QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(i).center());
                QTRY_COMPARE(tabs->currentIndex(), i);
                QTest::qWait(20);   // the page lays itself out with what it shows
                // Unlike the check before the loop, this compares only the frame's size hint with
                // the room, after each page change.
                const QSize needs = sub->minimumSizeHint();
                if (needs.width() > room.width() || needs.height() > room.height())
                    problems << item->text() + QLatin1Char('/') + tabs->tabText(i)
                                    + QStringLiteral(": needs %1×%2").arg(needs.width()).arg(needs.height());
                for (const QString &p : cutOff(child))
                    problems << item->text() + QLatin1Char('/') + tabs->tabText(i) + QStringLiteral(": ") + p;
            }
        }
        // The next window opens as itself, not maximised after this one.
        sub->showNormal();
        // Closed, then waited for until ActivateChildForm no longer finds a window under the
        // item's text, so the next item starts without this one.
        sub->close();
        QTRY_VERIFY(!m_main->ActivateChildForm(item->text()));
    }
    // Every problem gathered above is reported in one failure, one per line.
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
}

// Each group's items in one column, each shown whole once the list is scrolled
// down with the wheel, and each click opens its window.
void TestFirstStart::everySideBarItemClickable()
{
    startMainWindow();
    QToolBox *side = m_main->dxSideBar1;
    QVERIFY(side->count() > 0);
    QStringList problems;
    for (int g = 0; g < side->count(); ++g) {
        // The group's list widget, or nullptr, which fails the test with the group's caption.
        QListWidget *list = MainWindowRun::openSideBarGroup(*m_main, g);
        QVERIFY2(list, qPrintable(side->itemText(g)));
        // A horizontal scroll range above zero means some item is wider than the column.
        if (list->horizontalScrollBar()->maximum() > 0)
            problems << side->itemText(g) + QStringLiteral(": scrolls sideways");
        for (int i = 0; i < list->count(); ++i) {
            QListWidgetItem *entry = list->item(i);
            const QString name = entry->text();
            QWidget *view = list->viewport();
            // Sends up to 40 wheel notches, down when the item's top is below the viewport's
            // centre and up otherwise, until the whole item rectangle lies inside the viewport;
            // the limit ends the loop for an item the list never brings into view.
            for (int turns = 0; turns < 40 && !view->rect().contains(list->visualItemRect(entry)); ++turns) {
                const QPoint at = view->rect().center();
                const bool down = list->visualItemRect(entry).top() > at.y();
                // One notch is a vertical angle delta of 120; a negative delta scrolls the content
                // down.
                QWheelEvent wheel(at, view->mapToGlobal(at), QPoint(), QPoint(0, down ? -120 : 120), Qt::NoButton,
                                  Qt::NoModifier, Qt::NoScrollPhase, false);
                QApplication::sendEvent(view, &wheel);
            }
            const QRect cell = list->visualItemRect(entry);
            // Still outside after the turns: recorded and not clicked.
            if (!view->rect().contains(cell)) {
                problems << name + QStringLiteral(": out of reach at %1,%2 in %3×%4").arg(cell.x()).arg(cell.y())
                                       .arg(view->width()).arg(view->height());
                continue;
            }
            // The cell must be at least as wide as the caption's advance in the list's font;
            // anything narrower clips the text.
            if (cell.width() < list->fontMetrics().horizontalAdvance(name))
                problems << name + QStringLiteral(": cut to %1 pixels").arg(cell.width());
            QTest::mouseClick(view, Qt::LeftButton, {}, cell.center());
            // The entry is matched to its menu action by caption; if that action has no child
            // factory, nothing is waited for after the click.
            const QAction *item = m_main->itemByCaption(name);
            QVERIFY2(item, qPrintable(name));
            if (!ModuleRegistry::childFactory(item->data().toInt()))
                continue;
            // qWaitFor polls until the active subwindow carries the entry's title, or gives up
            // after its default timeout.
            if (!QTest::qWaitFor([&] {
                    QMdiSubWindow *sub = m_main->mdiArea->activeSubWindow();
                    return sub && sub->widget() && sub->widget()->windowTitle() == name;
                })) {
                problems << name + QStringLiteral(": the click opened nothing");
                continue;
            }
            // The window named 网店订单 is left open; every other window is closed and waited for
            // before the next entry.
            if (name != QStringLiteral("网店订单")) {
                m_main->mdiArea->activeSubWindow()->close();
                QTRY_VERIFY(!m_main->ActivateChildForm(name));
            }
        }
    }
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
}

using WindowFactory = std::function<QWidget *()>;
// Lets a std::function be a data column; each row's lambda builds its window only when that row
// runs.
Q_DECLARE_METATYPE(WindowFactory)

void TestFirstStart::everyDialogFitsTheScreen_data()
{
    QTest::addColumn<WindowFactory>("make");
    // Two template names shared by the template rows; the template-choice row passes the second of
    // them as the current one.
    const QStringList templates{QStringLiteral("标准快递单"), QStringLiteral("圆通速递")};
    QTest::newRow("login") << WindowFactory([] { return new TfrmLogin; });
    QTest::newRow("splash") << WindowFactory([] { return new TfrmShadow; });
    QTest::newRow("about") << WindowFactory([] { return new TAboutBox; });
    QTest::newRow("password") << WindowFactory([] { return new TfrmPassword; });
    QTest::newRow("parameters") << WindowFactory([] { return new TfrmSysParam; });
    QTest::newRow("input method") << WindowFactory([] { return new TfrmSetIME; });
    QTest::newRow("system initialisation") << WindowFactory([] { return new TfrmClearData; });
    QTest::newRow("server backup") << WindowFactory([] { return new TfrmDataBak; });
    QTest::newRow("server restore") << WindowFactory([] { return new TfrmDataResume; });
    QTest::newRow("print setup") << WindowFactory([] { return new TfrmPrintSetup; });
    QTest::newRow("combined search") << WindowFactory([] { return new TfrmFindList; });
    QTest::newRow("field choice") << WindowFactory([] { return new TfrmSelectField; });
    QTest::newRow("spreadsheet import") << WindowFactory([] { return new TfrmGetExcel; });
    QTest::newRow("platform file import") << WindowFactory([] { return new TfrmGetExcel_Taobao; });
    QTest::newRow("address paste") << WindowFactory([] { return new TfrmGetAddr; });
    QTest::newRow("eBay paste") << WindowFactory([] { return new TfrmGetAddr_eBay; });
    QTest::newRow("delete to a date") << WindowFactory([] { return new TfrmChooseDlg; });
    QTest::newRow("operator choice") << WindowFactory([] { return new TfrmChooseUser; });
    QTest::newRow("waybill number list") << WindowFactory([] { return new TfrmAddExpressNO(QStringLiteral("标准快递单")); });
    QTest::newRow("waybill number entry") << WindowFactory([] { return new TfrmInputExpressNO(QStringLiteral("标准快递单"), true); });
    QTest::newRow("template settings") << WindowFactory([templates] { return new TfrmKDMove(templates); });
    QTest::newRow("template choice") << WindowFactory([templates] { return new TfrmKDList(templates, QStringLiteral("圆通速递")); });
    QTest::newRow("supplier search") << WindowFactory([] { return new TfrmFindProviders; });
    QTest::newRow("product type choice") << WindowFactory([] { return new TfrmChooseType; });
    // The picture is built inside the lambda, larger than the one in everyWindowFitsTheScreen, and
    // passed to the preview.
    QTest::newRow("picture preview") << WindowFactory([] {
        QImage picture(2400, 1800, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        return new TfrmPicPreview(picture, true);
    });
    QTest::newRow("control kind") << WindowFactory([] { return new TfrmCType; });
    // The designer is given a default-constructed ReportDesign.
    QTest::newRow("report designer") << WindowFactory([] { return new ReportDesigner(ReportDesign()); });
    QTest::newRow("report preview") << WindowFactory([] { return new ReportPreview; });
}

// Every dialog at the size it opens with: within the screen, nothing cut off.
void TestFirstStart::everyDialogFitsTheScreen()
{
    QFETCH(WindowFactory, make);
    // Each window built below finds a current user, that user's name as the data module returns
    // it, and a config file path inside the program folder.
    CurrentUserId = QStringLiteral("system");
    CurrentUserName = DM->GetUserName(CurrentUserId);
    UserConfigFile = m_pf->filePath(QStringLiteral("UserConfig/system.qzv"));
    ScriptedDialogs dialogs(Dialogs::Cancel);
    // Owned by unique_ptr, so each row's window is deleted even when a check below returns early.
    std::unique_ptr<QWidget> window(make());
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // A short pause after exposure, matching the tab-page pause in everyWindowFitsTheScreen,
    // before sizes are read.
    QTest::qWait(20);
    // The same least-size rule as in everyWindowFitsTheScreen: the larger of size hint and minimum
    // in each dimension.
    const QSize least = window->minimumSizeHint().expandedTo(window->minimumSize());
    QVERIFY2(window->width() <= kScreen.width() && window->height() <= kScreen.height(),
             qPrintable(QStringLiteral("opens %1×%2").arg(window->width()).arg(window->height())));
    QVERIFY2(least.width() <= kScreen.width() && least.height() <= kScreen.height(),
             qPrintable(QStringLiteral("needs %1×%2").arg(least.width()).arg(least.height())));
    const QStringList cut = cutOff(window.get());
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
}

void TestFirstStart::saveQuestionOnExit_data()
{
    // The menu tag of the window under test; 701 is taken as the window already in front after
    // start.
    QTest::addColumn<int>("tag");
    QTest::addColumn<Dialogs::Button>("answer");   // to the window's own question
    // The order window runs with both answers; every other window only with Yes.
    QTest::newRow("order window, saved") << 701 << Dialogs::Yes;
    QTest::newRow("order window, dropped") << 701 << Dialogs::No;
    QTest::newRow("shipping workbench") << 702 << Dialogs::Yes;
    QTest::newRow("products") << 522 << Dialogs::Yes;
    QTest::newRow("suppliers") << 512 << Dialogs::Yes;
    QTest::newRow("cheques") << 601 << Dialogs::Yes;
    QTest::newRow("collection rules") << 212 << Dialogs::Yes;
    QTest::newRow("report designer") << 201 << Dialogs::Yes;
}

// A line changed and not saved, then 系统 → 退出: the window asks its own
// question after the program's; Cancel keeps the program and the change, Yes
// writes it, No drops it.
void TestFirstStart::saveQuestionOnExit()
{
    QFETCH(int, tag);
    QFETCH(Dialogs::Button, answer);
    // The order and cheque rows carry today's date in ISO form, placed into their SQL text.
    const QDate today = QDate::currentDate();
    // Rows for every window are inserted on each run, whichever window the row opens; the CJRule
    // and ReportInfo rows each have a parent with ID 1 and a child with ID 2, and the child is the
    // one edited.
    TestUsers::exec(*m_pf, {
        QStringLiteral("INSERT INTO [Order] (OrderNO, ListNO, EmployeeName, OrderStateNO, OrderState, OrderDate, isPrint, IsGet) "
                       "VALUES ('T1', 'T1', '张三', 2, '等待发货', '%1 10:00:00', 0, 0)").arg(today.toString(Qt::ISODate)),
        QStringLiteral("INSERT INTO ProductType (TypeID, TypeNO, TypeName, ParentID) VALUES (1, 'A', '服装', 0)"),
        QStringLiteral("INSERT INTO Product (ProductID, ProductText, ProductNO, ProductName, TypeID) VALUES (1, '宝贝', 'P1', '旧简称', 1)"),
        QStringLiteral("INSERT INTO Providers (ProviderNO, ProviderName, Recoll, State) VALUES ('001', '旧供应商', 'JGYS', 1)"),
        QStringLiteral("INSERT INTO Bank (BankName, AccountNO) VALUES ('工商银行西湖支行', '6222000011112222')"),
        QStringLiteral("INSERT INTO [Check] (CheckType, BillNO, [Date], Payee, AccountNO, [Money], Purpose) VALUES "
                       "('转账', '00001', '%1', '李四', '6222000011112222', 100, '货款')").arg(today.toString(Qt::ISODate)),
        QStringLiteral("INSERT INTO CJRule (ID, Name, FatherId, URL) VALUES (1, '订单', 0, NULL), (2, '列表', 1, 'old.htm')"),
        QStringLiteral("INSERT INTO ReportInfo (ID, [Name], FatherId, frontSQL) VALUES (1, '销售报表', 0, NULL), "
                       "(2, '日报', 1, 'SELECT 1')"),
    });
    startMainWindow();
    // For tag 701 nothing is opened: the order window is taken as the active subwindow right after
    // start.
    QWidget *window = tag == 701 ? m_main->mdiArea->activeSubWindow()->widget() : openByMenu(tag);
    QVERIFY(window);
    const QString caption = window->windowTitle();
    // Looks through every toolbar of the window for an action whose object name or text equals the
    // command, and returns that action's widget, or nullptr when none matches.
    auto button = [window](const QString &command) {
        for (QToolBar *bar : window->findChildren<QToolBar *>())
            for (QAction *a : bar->actions())
                if (a->objectName() == command || a->text() == command)
                    return bar->widgetForAction(a);
        return static_cast<QWidget *>(nullptr);
    };
    // Brings the editor's tab page to the front, clicks into the editor, selects all with Ctrl+A
    // and types, so the new text replaces what was there.
    auto typeInto = [window](QWidget *editor, const QString &text) {
        // The page the edit is on comes to the front first.
        for (QTabWidget *tabs : window->findChildren<QTabWidget *>())
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->widget(i)->isAncestorOf(editor) && tabs->currentIndex() != i)
                    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(i).center());
        QTRY_VERIFY(editor->isVisible());
        QTest::mouseClick(editor, Qt::LeftButton);
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, text);
    };

    // The change, made as a clerk makes it; `saved` reads what the database holds.
    QString typed = QStringLiteral("Wang Wu");
    // Each branch sets this to a closure that reads the edited column back from the database.
    std::function<QString()> saved;
    // The SQL is captured by value and a closure is returned, so each call of saved() queries the
    // database afresh.
    auto scalar = [](const QString &sql) { return [sql] { return DM->ADOConnection1.scalar(sql).toString(); }; };
    if (tag == 522) {
        // Products are edited within the type chosen in the tree.
        auto *types = window->findChild<QTreeWidget *>(QStringLiteral("TreeView1"));
        // Matched by display text against the type row inserted above, searching the whole tree.
        QTreeWidgetItem *type = types->findItems(QStringLiteral("[A] 服装"), Qt::MatchExactly | Qt::MatchRecursive).value(0);
        QVERIFY(type);
        QTest::mouseClick(types->viewport(), Qt::LeftButton, {}, types->visualItemRect(type).center());
        // The edit button must turn enabled after the type is clicked before the shared edit path
        // below can use it.
        QTRY_VERIFY(button(QStringLiteral("bbEdit"))->isEnabled());
    }
    if (tag == 701 || tag == 522 || tag == 512 || tag == 601) {
        QWidget *edit = button(QStringLiteral("bbEdit"));
        QVERIFY(edit);
        QTest::mouseClick(edit, Qt::LeftButton);
        // Tags 512 and 601 both fall through to edProviderName here, but 601 takes its line from
        // the cheque form's own member instead.
        const char *editor = tag == 701 ? "Detail_EmployeeName" : tag == 522 ? "edProductName" : "edProviderName";
        auto *line = tag == 601 ? static_cast<TfrmChecks *>(window)->RzDBEdit1 : window->findChild<QLineEdit *>(QLatin1String(editor));
        QVERIFY2(line, editor);
        // For the cheque, the bill number 00001 inserted above is replaced with 00009.
        if (tag == 601)
            typed = QStringLiteral("00009");
        typeInto(line, typed);
        // Each table holds the single row inserted above, so the scalar is that row's value.
        saved = scalar(tag == 701   ? QStringLiteral("SELECT EmployeeName FROM [Order]")
                       : tag == 522 ? QStringLiteral("SELECT ProductName FROM Product")
                       : tag == 512 ? QStringLiteral("SELECT ProviderName FROM Providers")
                                    : QStringLiteral("SELECT BillNO FROM [Check]"));
    } else if (tag == 702) {
        auto *grid = window->findChild<DataGrid *>(QStringLiteral("DBGrid1"));
        QVERIFY(grid);
        // Waits for the one order row to load before its cell is located.
        QTRY_COMPARE(grid->model()->rowCount(), 1);
        const QRect cell = grid->visualRect(grid->model()->index(0, grid->column(QStringLiteral("ExpressNO")).section()));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        // A click and then a double click on the ExpressNO cell start editing; the wait ends once
        // a line editor has focus.
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QTRY_VERIFY(qobject_cast<QLineEdit *>(QApplication::focusWidget()));
        typed = QStringLiteral("YT1234567");
        // The keys go to whatever has focus, which the wait above made the cell's line editor.
        QTest::keyClicks(QApplication::focusWidget(), typed);
        saved = scalar(QStringLiteral("SELECT ExpressNO FROM [Order]"));
    } else {
        // Both forms expose a tree named TreeView1, reached through their form types.
        QTreeWidget *tree = tag == 212 ? static_cast<TfrmCJRule *>(window)->TreeView1 : static_cast<TfrmReportEdit *>(window)->TreeView1;
        QVERIFY(tree);
        // The child with ID 2: 列表 for the rule window, 日报 for the report window.
        QTreeWidgetItem *node = tree->findItems(tag == 212 ? QStringLiteral("列表") : QStringLiteral("日报"),
                                                Qt::MatchExactly | Qt::MatchRecursive).value(0);
        QVERIFY(node);
        tree->expandAll();
        tree->scrollToItem(node);
        // The tree is expanded and scrolled until the node's whole row is inside the viewport
        // before it is clicked.
        QTRY_VERIFY(tree->viewport()->rect().contains(tree->visualItemRect(node)));
        // A double click: the first click, then the second, which the system makes a double click.
        const QPoint at = tree->visualItemRect(node).center();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
        if (tag == 212) {
            auto *url = window->findChild<QLineEdit *>(QStringLiteral("URL"));
            // Waits until the double click has loaded the node's URL, old.htm, into the editor.
            QTRY_COMPARE(url->text(), QStringLiteral("old.htm"));
            typed = QStringLiteral("new.htm");
            typeInto(url, typed);
            saved = scalar(QStringLiteral("SELECT URL FROM CJRule WHERE ID=2"));
        } else {
            QPlainTextEdit *memo = static_cast<TfrmReportEdit *>(window)->Memo1;
            // Waits until the node's SQL, SELECT 1, is in the memo before replacing it.
            QTRY_COMPARE(memo->toPlainText(), QStringLiteral("SELECT 1"));
            typed = QStringLiteral("SELECT 2");
            typeInto(memo, typed);
            saved = scalar(QStringLiteral("SELECT frontSQL FROM ReportInfo WHERE ID=2"));
        }
    }
    // Read after the change is typed: it differs from typed only while nothing has been written
    // yet.
    const QString before = saved();
    QVERIFY(before != typed);

    // The question the window is expected to ask, with its caption between the brackets.
    const QString question = QStringLiteral("是否保存对窗口 [") + caption + QStringLiteral("] 的更改？");
    {
        // Cancel: the exit is called off, the window and its change stay.
        ScriptedDialogs dialogs;
        // The first answer goes to the program's exit question, the second to the window's own.
        dialogs.enqueue(Dialogs::Yes);
        dialogs.enqueue(Dialogs::Cancel);
        exitThroughMenu();
        // Exactly two dialogs must appear, the program's question first and the window's second.
        QTRY_COMPARE(dialogs.shown().size(), 2);
        QCOMPARE(dialogs.shown().at(0).text, QStringLiteral("真的要退出Tollan网店管理系统吗？  "));
        QCOMPARE(dialogs.shown().at(1).text, question);
        // Gives an exit that was not called off time to hide the main window before visibility is
        // checked.
        QTest::qWait(50);
        QVERIFY(m_main->isVisible());
        // The workbench writes a cell a moment after it is left, as it always does.
        if (tag != 702)
            QCOMPARE(saved(), before);
        // The edited window must still be among the subwindows, found by its caption.
        const QList<QMdiSubWindow *> open = m_main->mdiArea->subWindowList();
        QVERIFY(std::any_of(open.cbegin(), open.cend(),
                            [&caption](QMdiSubWindow *sub) { return sub->widget() && sub->widget()->windowTitle() == caption; }));
    }
    // The workbench's cell is written a moment after the focus left it; an exit
    // within that moment rightly asks.
    if (tag == 702)
        QTRY_COMPARE(saved(), typed);
    {
        ScriptedDialogs dialogs;
        dialogs.enqueue(Dialogs::Yes);
        dialogs.enqueue(answer);
        // The second exit answers Yes again, and then this row's answer.
        exitThroughMenu();
        // This time the exit goes through and the main window is hidden.
        QTRY_VERIFY(!m_main->isVisible());
        if (tag == 702) {
            // Its cell was written once the focus left it: nothing is left to ask about.
            QCOMPARE(dialogs.shown().size(), 1);
            QCOMPARE(saved(), typed);
            return;
        }
        QCOMPARE(dialogs.shown().size(), 2);
        QCOMPARE(dialogs.shown().at(1).text, question);
        // Yes leaves the typed text in the database, No the value read before: for the row "order
        // window, dropped" the name stays as inserted.
        QCOMPARE(saved(), answer == Dialogs::Yes ? typed : before);
    }
}

// 产品资料 maximised under the order list with a line in edit; 系统 → 退出, Yes,
// then 取消 on the order list's own question: every window stays as it was,
// the order list in front with its edit.
void TestFirstStart::cancelledExitLeavesTheWindowsAsTheyWere()
{
    // A single order row, without a date, for the order list to show.
    TestUsers::exec(*m_pf, {QStringLiteral("INSERT INTO [Order] (OrderNO, ListNO, EmployeeName, OrderStateNO, OrderState, isPrint, IsGet) "
                                           "VALUES ('T1', 'T1', '张三', 2, '等待发货', 0, 0)")});
    startMainWindow();
    QWidget *products = openByMenu(522);
    QVERIFY(products);
    auto *productsFrame = qobject_cast<QMdiSubWindow *>(products->parentWidget());
    // The products window is maximised first, so the order list opens in a work area that already
    // holds a maximised window.
    productsFrame->showMaximized();
    QTRY_VERIFY(productsFrame->isMaximized());
    QWidget *orders = openByMenu(701);
    QVERIFY(orders);
    auto *ordersFrame = qobject_cast<QMdiSubWindow *>(orders->parentWidget());
    QTRY_COMPARE(m_main->mdiArea->activeSubWindow(), ordersFrame);
    // The order list must come to the front and end up maximised over the products window.
    QTRY_VERIFY(ordersFrame->isMaximized());
    QWidget *edit = nullptr;
    // Finds the edit button by object name alone, unlike the caption-or-name lookup in
    // saveQuestionOnExit.
    for (QToolBar *bar : orders->findChildren<QToolBar *>())
        for (QAction *a : bar->actions())
            if (a->objectName() == QStringLiteral("bbEdit"))
                edit = bar->widgetForAction(a);
    QVERIFY(edit);
    QTest::mouseClick(edit, Qt::LeftButton);
    auto *name = orders->findChild<QLineEdit *>(QStringLiteral("Detail_EmployeeName"));
    QTRY_VERIFY(name->isVisible());
    QTest::mouseClick(name, Qt::LeftButton);
    // Typed without selecting first, so the text is appended; the last check therefore uses
    // contains.
    QTest::keyClicks(name, QStringLiteral("Wang"));

    // Keeps only the maximised and minimised bits of each subwindow's state, masking out the rest,
    // such as the active flag.
    QMap<QMdiSubWindow *, Qt::WindowStates> before;
    for (QMdiSubWindow *sub : m_main->mdiArea->subWindowList())
        before.insert(sub, sub->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized));
    ScriptedDialogs dialogs;
    dialogs.enqueue(Dialogs::Yes);
    dialogs.enqueue(Dialogs::Cancel);
    exitThroughMenu();
    QTRY_COMPARE(dialogs.shown().size(), 2);
    // Gives any change set off by the called-off exit time to show before the windows are
    // compared.
    QTest::qWait(100);
    QVERIFY(m_main->isVisible());
    const QRect room = m_main->mdiArea->viewport()->rect();
    for (QMdiSubWindow *sub : m_main->mdiArea->subWindowList()) {
        const QString title = sub->widget()->windowTitle();
        // Each window keeps its maximised or minimised state, and each one not maximised still
        // lies inside the work area.
        QCOMPARE(sub->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized), before.value(sub));
        QVERIFY2(sub->isMaximized() || room.contains(sub->geometry()), qPrintable(title));
    }
    // No window was opened or closed by the called-off exit.
    QCOMPARE(m_main->mdiArea->subWindowList().size(), before.size());
    // The order list is still the active window, and its typed text is still in the field.
    QCOMPARE(m_main->mdiArea->activeSubWindow(), ordersFrame);
    QVERIFY(name->text().contains(QStringLiteral("Wang")));
}

// QTEST_MAIN supplies main, creating the application object the widgets need and running every
// private slot.
QTEST_MAIN(TestFirstStart)
#include "tst_firststart.moc"
