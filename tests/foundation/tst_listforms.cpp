/*
 * Exercises the list windows end to end against a real SQLite-style table: init builds TestItem
 * with four rows and a fresh user config file, and open<W> writes the role rights for module 990
 * before building, showing and activating a window. Each test then drives actions, grid keys and
 * dialogs, and checks the table, OperationLog, the config file and the window's state. The
 * TfrmItems, TfrmItemsView and TfrmItemsPage windows share describeItems, so every window runs the
 * same query and shows the same four columns with ID kept out. Dialogs, save-name prompts, shell
 * opening and printing are answered by scripted objects the test fills. cleanup deletes every
 * tracked window, then DM and the folder, so no state leaks between tests.
 */
#include "foundation/forms/Base1.h"
#include "foundation/forms/Base1_Page.h"
#include "foundation/forms/CriteriaBar.h"
#include "foundation/DataModule.h"
#include "foundation/forms/WidgetPrompt.h"
#include "foundation/forms/FBase1.h"
#include "foundation/Prompt.h"
#include "foundation/forms/ActivationWatch.h"
#include "platform/os/ShellOpen.h"
#include "foundation/forms/ListPrinting.h"
#include "platform/db/DbError.h"
#include "platform/ini/IniFile.h"
#include "platform/sheet/WorkbookReader.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/FieldBinding.h"
#include "platform/widgets/ListToolBar.h"
#include "tests/support/ProgramFolder.h"
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTabWidget>
#include <QToolBar>
#include <QtTest>
#include <memory>

// The list windows on a real database: a small table of items, module 990.
namespace {

// Tag value that setRights writes RolePopedomSet rows for; rightsEnableCommands expects Rights()
// to return exactly the string written under this number.
const int ModuleNO = 990;
// Used as window title, as the module name the tests look for in OperationLog, as the prefix of
// the layout sections in UserConfigFile, as the key under the preview section and as the exported
// sheet name.
const QString Caption = QStringLiteral("测试清单");

// Gives every test window the same module number, title, query and columns, so expectations such
// as four records and the column order Name, Qty, Made, Memo hold for each window type; ID gets no
// label and the tests expect it absent from the grid's column states and from the export.
void describeItems(ListFormBase &w)
{
    w.Tag = ModuleNO;
    w.setWindowTitle(Caption);
    // ORDER BY ID keeps the insert order, which the tests rely on: row 0 is 苹果 with Memo 'a', row
    // 1 is 香蕉 with Memo 'b', the last row is 梨 with Memo 'c'.
    w.AdoItem->setSql(QStringLiteral("SELECT * FROM TestItem ORDER BY ID"));
    w.setFieldDisplay(QStringLiteral("ID"), QString(), 0, false);
    w.setFieldDisplay(QStringLiteral("Name"), QStringLiteral("名称"), 20);
    w.setFieldDisplay(QStringLiteral("Qty"), QStringLiteral("数量"), 8);
    w.setFieldDisplay(QStringLiteral("Made"), QStringLiteral("日期"), 10);
    w.setFieldDisplay(QStringLiteral("Memo"), QStringLiteral("备注"), 20);
}

// Editable list window; the tests expect a writable grid, batched saves and a question on close
// when changes are pending.
class TfrmItems : public TfrmBase1 {
public:
    TfrmItems() { describeItems(*this); }
};

// Browse-only list window; the tests expect a read-only grid, one log entry per look and a close
// without any question.
class TfrmItemsView : public TfrmFBase1 {
public:
    TfrmItemsView() { describeItems(*this); }
};

// Window with a list page and a detail page; Name sits on TabSheet2 and is left unbound here, so
// each test binds it only when it needs the field link.
class TfrmItemsPage : public TfrmBase1_Page {
public:
    TfrmItemsPage()
    {
        describeItems(*this);
        // Parented to TabSheet2, so the page control owns it and the tests reach it as the detail
        // control.
        Name = new QLineEdit(TabSheet2);
        Name->setObjectName(QStringLiteral("edName"));
    }
    // Detail editor; the tests check its read-only state to see how the window applies the edit
    // right to the detail page.
    QLineEdit *Name;
};

// A query window: the criteria give the SQL, at showing and at "查询".
template <class Base> class TfrmItemsByQty : public Base {
public:
    // Works with either list base; describeItems runs first so the criteria bar is added to a
    // fully described window.
    TfrmItemsByQty()
    {
        describeItems(*this);
        // The preset "2" is what the first query uses at showing: Qty >= 2 matches all four rows
        // (5, 2, 9, 2).
        edQty = this->addCriteriaBar()->addEdit(QStringLiteral("数量："));
        edQty->setText(QStringLiteral("2"));
    }
    // Rebuilt from the edit each time it is called; text that doesn't parse gives toInt() 0, so
    // Qty >= 0 matches every row. Example: "5" gives Qty >= 5, which keeps 苹果 and 橙子, two rows.
    QString listSql() const override
    {
        return QStringLiteral("SELECT * FROM TestItem WHERE Qty >= %1 ORDER BY ID").arg(edQty->text().toInt());
    }
    QLineEdit *edQty;
};

// A window that states its module number once, for its base and its registration.
class TfrmNumbered : public TfrmFBase1 {
public:
    // Inside the class this 991 hides the namespace's 990, so the base constructor and any
    // registration reading TfrmNumbered::ModuleNO both see 991.
    static constexpr int ModuleNO = 991;
    TfrmNumbered() : TfrmFBase1(ModuleNO) {}
};

// Collects the objectName of each enabled command in this fixed order, then "grid" if the grid
// accepts edits, joined by single spaces; the expected strings in rightsEnableCommands_data must
// follow the same order.
QString enabledActions(const ListFormBase &w)
{
    QStringList out;
    for (QAction *a : {w.bbAdd, w.bbEdit, w.bbDel, w.bbSave, w.bbCancel, w.bbRefresh, w.bbFind, w.bbSaveAs,
                       w.bbPrintSetup, w.bbPrint, w.bbIsPrintPreview, w.bbPrints}) {
        // A null action is skipped rather than dereferenced.
        if (a && a->isEnabled())
            out << a->objectName();
    }
    // The grid counts as a command here, so a rights row can state in the same string whether
    // cells may be typed into.
    if (!w.DBGrid1->isReadOnly())
        out << QStringLiteral("grid");
    return out.join(QLatin1Char(' '));
}

// Lists the grid's column states in their current order, prefixing "-" to hidden ones; hiding Qty
// and moving Memo to the front gives Memo, Name, -Qty, Made.
QStringList arrangement(const DataGrid &g)
{
    QStringList out;
    for (const auto &s : g.columnStates())
        out << (s.visible ? QString() : QStringLiteral("-")) + s.fieldName;
    return out;
}

// Returns the first value of the query as int, so it serves both COUNT(*) queries and the Qty
// lookup; a value that doesn't convert comes back as 0.
int count(const QString &sql)
{
    return DM->ADOConnection1.scalar(sql).toInt();
}

} // namespace

// QtTest runs init before and cleanup after each slot, and runs data-driven slots once per row of
// their _data function.
class TestListForms : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void rightsEnableCommands_data();
    void rightsEnableCommands();
    void withoutAddRightNoRowIsLeftBelowTheLast();
    void batchSaveWritesAllInOneTransaction();
    void failedSaveWritesNothingAndKeepsChanges();
    void cancelRestores();
    void shortcutsWinInACell();
    void typingInACellIsAPendingChange();
    void typingThenEscapeLeavesNoChange();
    void closeAsks_data();
    void closeAsks();
    void sqlOverrideServesOneRefresh();
    void criteriaGiveTheSql_data();
    void criteriaGiveTheSql();
    void moduleNumberStatedOnce();
    void opensMaximisedWithPicturedButtons();
    void activationFollowsTheActiveChild();
    void titleClickPostsAndSortsByMarkedColumns();
    void layoutSavedAndRestored();
    void layoutOfVanishedFieldIsErased();
    void frozenCountFromFile_data();
    void frozenCountFromFile();
    void freezingAtCurrentColumnWritesAtOnce();
    void hidingFromColumnMenuUnfreezes();
    void exportReadBack();
    void exportAsksBeforeOverwriting();
    void previewFlagFollowsButton();
    void printRestoresListAfterFailure();
    void browseWindowLogsEveryLook();
    void browseWindowClosesWithoutQuestion();
    void pageWindowSwitchesPages();
    void pageWindowReadOnlyDetailWithoutEditRight();
    void pageWindowSavesTypedDetail();
    void pageWindowBoundDetailStaysReadOnly();

private:
    // Writes the given rights, then builds, shows and activates a W, tracking it for cleanup.
    template <class W> W *open(const QString &rights);
    void setRights(const QString &rights);

    std::unique_ptr<ProgramFolder> m_folder;
    // QPointer entries go null when a window deletes itself on close, so cleanup never deletes a
    // window twice.
    QList<QPointer<QWidget>> m_windows;
};

void TestListForms::init()
{
    // A fresh program folder per test keeps the database and UserConfigFile empty of earlier
    // tests' rows and settings.
    m_folder = std::make_unique<ProgramFolder>();
    // Nothing else in init may run if the connection fails, since the following lines use DM.
    QVERIFY(m_folder->connect());
    CurrentUserId = QStringLiteral("system");
    CurrentUserName = QStringLiteral("管理员");
    // Layout, frozen-column and preview settings are read from and written to this file, so the
    // config tests start with none of them present.
    UserConfigFile = m_folder->path() + QStringLiteral("UserConfig/system.qzv");
    auto &c = DM->ADOConnection1;
    // The CHECK on Qty lets failedSaveWritesNothingAndKeepsChanges force a DbError with -1; the
    // rest of the schema is what describeItems and the export tests expect.
    c.exec(QStringLiteral("CREATE TABLE TestItem (ID INTEGER PRIMARY KEY AUTOINCREMENT, Name varchar(50) COLLATE NOCASE, "
                          "Qty int CHECK (Qty >= 0), Made datetime, Memo varchar(50) COLLATE NOCASE)"));
    // Qty values 5, 2, 9, 2 underlie the counts in the tests: two rows with Qty = 2, all four with
    // Qty >= 2, two with Qty >= 5.
    c.exec(QStringLiteral("INSERT INTO TestItem (Name, Qty, Made, Memo) VALUES "
                          "('苹果', 5, '2011-04-07 00:00:00', 'a'), ('香蕉', 2, '2011-04-08 00:00:00', 'b'), "
                          "('橙子', 9, '2011-04-06 00:00:00', 'a'), ('梨', 2, '2011-04-09 00:00:00', 'c')"));
    // printRestoresListAfterFailure installs a hook that captures its locals by reference, so the
    // hook is cleared before each test.
    ListPrinting::setPrintList({});
    installWidgetPrompt();
}

void TestListForms::cleanup()
{
    // Windows still alive are deleted here; those closed with WA_DeleteOnClose have already gone
    // or are queued for deferred deletion.
    for (const QPointer<QWidget> &w : std::as_const(m_windows))
        delete w.data();
    m_windows.clear();
    // Flushing deferred deletes here destroys windows closed during the test while DM still
    // exists, before it is deleted below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete DM;
    DM = nullptr;
    // The folder goes last, after everything that could still touch the database in it.
    m_folder.reset();
}

void TestListForms::setRights(const QString &rights)
{
    // Removing old rows first keeps exactly one rights row for the module when open is called more
    // than once in a test.
    DM->ADOConnection1.exec(QStringLiteral("DELETE FROM RolePopedomSet WHERE ModuleNO = %1").arg(ModuleNO));
    // The rights string is bound as parameter p while the module number is formatted into the SQL
    // text; each character is a 0 or 1 flag by position.
    DM->ADOConnection1.exec(QStringLiteral("INSERT INTO RolePopedomSet (RoleID, ModuleNO, MainID, IsBrowse, Popedom) "
                                           "VALUES (1, %1, 9, 1, :p)").arg(ModuleNO),
                            {{QStringLiteral("p"), rights}});
}

template <class W> W *TestListForms::open(const QString &rights)
{
    // Rights are in the table before the window is built and activated, so whatever reads them
    // then finds this test's string.
    setRights(rights);
    auto *w = new W;
    m_windows << w;
    // With this attribute close() leads to deletion, which the close tests observe through
    // QPointer after flushing DeferredDelete.
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->resize(800, 500);
    w->show();
    // No MDI area activates the window here, so activation is called directly; the tests expect
    // the records loaded once this returns (four rows).
    w->FormActivate();
    return w;
}

// Each row pairs a rights string with the commands expected enabled. Reading by position: "11"
// gives add, edit, delete and the grid; "000010" gives print setup and the print menu; on a browse
// window "0001" gives print and preview, "11" gives find and export. Refresh is always enabled
// while nothing is pending.
void TestListForms::rightsEnableCommands_data()
{
    QTest::addColumn<bool>("browse");
    QTest::addColumn<QString>("rights");
    QTest::addColumn<QString>("enabled");
    QTest::newRow("all") << false << "111111"
                         << "bbAdd bbEdit bbDel bbRefresh bbFind bbSaveAs bbPrintSetup bbPrint bbIsPrintPreview bbPrints grid";
    QTest::newRow("add and delete only") << false << "11" << "bbAdd bbEdit bbDel bbRefresh grid";
    // Eighteen zeros, more than any position used, still leave only refresh.
    QTest::newRow("no role grants") << false << "000000000000000000" << "bbRefresh";
    QTest::newRow("print setup only") << false << "000010" << "bbRefresh bbPrintSetup bbPrints";
    QTest::newRow("browse: print only") << true << "0001" << "bbRefresh bbPrint bbIsPrintPreview bbPrints";
    QTest::newRow("browse: find and export") << true << "11" << "bbRefresh bbFind bbSaveAs";
}

void TestListForms::rightsEnableCommands()
{
    QFETCH(bool, browse);
    QFETCH(QString, rights);
    QFETCH(QString, enabled);
    // The static_cast gives both branches of the conditional the common type ListFormBase *.
    ListFormBase *w = browse ? static_cast<ListFormBase *>(open<TfrmItemsView>(rights)) : open<TfrmItems>(rights);
    QCOMPARE(w->Rights(), rights);
    QCOMPARE(enabledActions(*w), enabled);
    // The status panel shows the record count of the opened query, four rows.
    QCOMPARE(w->StatusPanel0->text(), QStringLiteral("  记录数：4"));
    if (!browse) {
        // Editing keeps the rights: save and cancel come, refresh, find and print
        // go. Without 新增/修改 the records refuse to be edited at all.
        const bool mayEdit = rights.startsWith(QLatin1Char('1'));
        if (mayEdit) {
            w->AdoItem->edit();
            QVERIFY(!w->bbPrints->isEnabled());
        } else {
            // Without the first right the records refuse an edit by throwing AbortOperation, and
            // the command states below stay as at opening.
            QVERIFY_THROWS_EXCEPTION(AbortOperation, w->AdoItem->edit());
        }
        // Entering edit swaps the commands: save and add come on, refresh goes off; without the
        // right nothing changes.
        QCOMPARE(w->bbSave->isEnabled(), mayEdit);
        QCOMPARE(w->bbRefresh->isEnabled(), !mayEdit);
        QCOMPARE(w->bbAdd->isEnabled(), mayEdit);
    }
}

// "011111" withholds the first right, so the grid must not let a new row be added below the last.
void TestListForms::withoutAddRightNoRowIsLeftBelowTheLast()
{
    auto *w = open<TfrmItems>(QStringLiteral("011111"));
    QVERIFY(!w->DBGrid1->appendAllowed());
    w->AdoItem->last();
    // As the grid would when moving below the last row: the records refuse.
    QVERIFY_THROWS_EXCEPTION(AbortOperation, w->AdoItem->append());
    // QTRY_COMPARE polls until the state settles, since the return to Browse may come through
    // posted events.
    QTRY_COMPARE(w->AdoItem->state(), DataSet::Browse);
    QCOMPARE(w->AdoItem->recordCount(), 4);
    QCOMPARE(w->AdoItem->changeCount(), 0);
}

// Every change is kept in the batch until save; then all are written at once and logged.
void TestListForms::batchSaveWritesAllInOneTransaction()
{
    auto *w = open<TfrmItems>(QStringLiteral("111111"));
    DataSet &ds = *w->AdoItem;
    // After a delete the following row becomes current, so two clicks remove 苹果 and then 香蕉.
    w->bbDelClick();                       // 苹果
    w->bbDelClick();                       // 香蕉
    ds.locate(QStringLiteral("Name"), {QStringLiteral("梨")});
    w->bbEditClick();
    ds.fieldByName(QStringLiteral("Qty")).setValue(7);
    w->bbAddClick();
    ds.fieldByName(QStringLiteral("Name")).setValue(QStringLiteral("桃"));
    ds.post();
    // Refresh stays off while changes are pending, so a refresh cannot drop them.
    QVERIFY(!w->bbRefresh->isEnabled());
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM TestItem")), 4);   // nothing written yet

    w->bbSaveClick();
    // Four rows minus two deleted plus one added gives three.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM TestItem")), 3);
    QCOMPARE(count(QStringLiteral("SELECT Qty FROM TestItem WHERE Name = '梨'")), 7);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM TestItem WHERE Name = '桃'")), 1);
    // One entry for the save and one for the added row are logged under the window's caption.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM OperationLog WHERE ModuleName = '测试清单' AND Operation = '保存数据'")), 1);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM OperationLog WHERE ModuleName = '测试清单' AND Operation = '新增数据'")), 1);
    QVERIFY(w->bbRefresh->isEnabled());
    QVERIFY(!w->bbSave->isEnabled());
    QCOMPARE(w->AdoItem->recordCount(), 3);
}

// A save that fails leaves the table untouched and the batch intact so it can be tried again.
void TestListForms::failedSaveWritesNothingAndKeepsChanges()
{
    auto *w = open<TfrmItems>(QStringLiteral("111111"));
    DataSet &ds = *w->AdoItem;
    w->bbDelClick();
    ds.locate(QStringLiteral("Name"), {QStringLiteral("梨")});
    w->bbEditClick();
    // Qty -1 breaks the table's CHECK, so the write fails only at save time; post still accepts it
    // into the batch.
    ds.fieldByName(QStringLiteral("Qty")).setValue(-1);   // refused by the table
    ds.post();
    QVERIFY_THROWS_EXCEPTION(DbError, w->bbSaveClick());
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM TestItem")), 4);   // the delete went back too
    // Two pending changes remain: the delete and the edit of 梨.
    QCOMPARE(ds.changeCount(), 2);
    QVERIFY(w->bbSave->isEnabled());
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM OperationLog WHERE Operation = '保存数据'")), 0);
}

// A single cancel undoes the whole batch: the delete, the edited name and the unposted insert.
void TestListForms::cancelRestores()
{
    auto *w = open<TfrmItems>(QStringLiteral("111111"));
    DataSet &ds = *w->AdoItem;
    w->bbDelClick();
    w->bbEditClick();
    ds.fieldByName(QStringLiteral("Name")).setValue(QStringLiteral("改"));
    w->bbAddClick();
    w->bbCancelClick();
    QCOMPARE(ds.recordCount(), 4);
    QCOMPARE(ds.changeCount(), 0);
    // Both rows touched before the cancel can be found again by their first names.
    QVERIFY(ds.locate(QStringLiteral("Name"), {QStringLiteral("苹果")}));
    QVERIFY(ds.locate(QStringLiteral("Name"), {QStringLiteral("香蕉")}));
    QVERIFY(w->bbRefresh->isEnabled());
    QVERIFY(!w->bbCancel->isEnabled());
}

void TestListForms::typingInACellIsAPendingChange()
{
    // Typed into a cell and not yet left: the row is being edited, so save writes
    // the text and closing asks about it.
    QPointer<TfrmItems> w = open<TfrmItems>(QStringLiteral("111111"));
    QApplication::setActiveWindow(w);
    w->DBGrid1->setFocus();
    // Row 0 column Memo is 苹果 with Memo 'a'.
    w->DBGrid1->setCurrentIndex(w->DBGrid1->model()->index(0, w->DBGrid1->columnIndex(QStringLiteral("Memo"))));
    QTest::keyClick(w->DBGrid1, Qt::Key_Q);   // opens the cell editor
    // The editor now has focus, so the second key goes to it; the saved text 'qq' shows the first
    // key also reached the cell.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Q);
    QCOMPARE(w->AdoItem->state(), DataSet::Edit);
    QVERIFY(w->bbSave->isEnabled());
    QVERIFY(!w->bbRefresh->isEnabled());
    // Save is triggered while the editor is still open; the text must still reach the table, as
    // the count below checks.
    w->bbSave->trigger();
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM TestItem WHERE Memo = 'qq'")), 1);
    QVERIFY(w->bbRefresh->isEnabled());

    const int memo = w->DBGrid1->columnIndex(QStringLiteral("Memo"));
    w->DBGrid1->setFocus();
    // Row 1 is 香蕉 with Memo 'b', which cancel must bring back.
    w->DBGrid1->setCurrentIndex(w->DBGrid1->model()->index(1, memo));
    QTest::keyClick(w->DBGrid1, Qt::Key_X);
    w->bbCancel->trigger();   // the typed text goes with the row's changes
    // Lets the editor close through queued events before the state is checked.
    QCoreApplication::processEvents();
    QCOMPARE(w->AdoItem->state(), DataSet::Browse);
    QVERIFY(w->bbRefresh->isEnabled());
    QCOMPARE(w->AdoItem->fieldByName(QStringLiteral("Memo")).asString(), QStringLiteral("b"));

    w->DBGrid1->setFocus();
    w->DBGrid1->setCurrentIndex(w->DBGrid1->model()->index(1, memo));
    QTest::keyClick(w->DBGrid1, Qt::Key_Z);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z);
    // Queues the answer Yes, so the close below saves the 'zz' typed into the open editor.
    ScriptedDialogs sd;
    sd.enqueue(Dialogs::Yes);
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(sd.shown().size(), 1);
    // The window has deleted itself, so the Yes path closed it after saving.
    QVERIFY(w.isNull());
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM TestItem WHERE Memo = 'zz'")), 1);
}

void TestListForms::typingThenEscapeLeavesNoChange()
{
    auto *w = open<TfrmItems>(QStringLiteral("111111"));
    QApplication::setActiveWindow(w);
    w->DBGrid1->setFocus();
    w->DBGrid1->setCurrentIndex(w->DBGrid1->model()->index(0, w->DBGrid1->columnIndex(QStringLiteral("Memo"))));
    // A character key alone opens the cell editor and puts the row into Edit.
    QTest::keyClick(w->DBGrid1, 'q');
    QCOMPARE(w->AdoItem->state(), DataSet::Edit);
    // Escape in the editor leaves no change: the row returns to Browse with Memo still 'a'.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    QCOMPARE(w->AdoItem->state(), DataSet::Browse);
    QCOMPARE(w->AdoItem->changeCount(), 0);
    QCOMPARE(w->AdoItem->fieldByName(QStringLiteral("Memo")).asString(), QStringLiteral("a"));
}

void TestListForms::shortcutsWinInACell()
{
    // The window's commands keep their keys while a cell is being typed in.
    auto *w = open<TfrmItems>(QStringLiteral("111111"));
    QApplication::setActiveWindow(w);
    w->DBGrid1->setFocus();
    w->DBGrid1->setCurrentIndex(w->DBGrid1->model()->index(1, w->DBGrid1->columnIndex(QStringLiteral("Memo"))));
    QTest::keyClick(w->DBGrid1, Qt::Key_X);
    // The first key left a line-edit cell editor in focus, which the window's shortcuts must
    // override.
    QVERIFY(qobject_cast<QLineEdit *>(QApplication::focusWidget()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);   // 取消
    QCOMPARE(w->AdoItem->state(), DataSet::Browse);
    QVERIFY(w->bbRefresh->isEnabled());
    QCOMPARE(w->AdoItem->fieldByName(QStringLiteral("Memo")).asString(), QStringLiteral("b"));
    // Ctrl+A selects what the cell holds, as in any box: no row is added.
    w->DBGrid1->setFocus();
    // Focus returns to the grid and a key reopens the editor for the next check.
    QTest::keyClick(w->DBGrid1, Qt::Key_X);
    auto *cell = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(cell);
    // Ctrl+A selects the editor's text instead of triggering the window's add command; the record
    // count stays four.
    QTest::keyClick(cell, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(cell->selectedText(), cell->text());
    QCOMPARE(w->AdoItem->recordCount(), 4);
    QTest::keyClick(cell, Qt::Key_Escape);
    QCoreApplication::processEvents();
    // The keys typed before still count as a pending change, so cancel clears it before the check.
    w->bbCancelClick();
    // setRecNo is 1-based here: grid row index 1 is RecNo 2, 香蕉 with Memo 'b'.
    w->AdoItem->setRecNo(2);
    QCOMPARE(w->AdoItem->fieldByName(QStringLiteral("Memo")).asString(), QStringLiteral("b"));
    // The text typed before 新增 was clicked stays with its row.
    w->DBGrid1->setFocus();
    w->DBGrid1->setCurrentIndex(w->DBGrid1->model()->index(1, w->DBGrid1->columnIndex(QStringLiteral("Memo"))));
    QTest::keyClick(w->DBGrid1, 'x');
    // The add button is clicked with the mouse on its toolbar widget, so the editor loses focus as
    // it would for a user.
    QTest::mouseClick(w->dxBarManager1->widgetForAction(w->bbAdd), Qt::LeftButton);
    QCoreApplication::processEvents();
    // A fifth row is inserted with an empty Memo.
    QCOMPARE(w->AdoItem->recordCount(), 5);
    QVERIFY(w->AdoItem->fieldByName(QStringLiteral("Memo")).isNull());
    // Dropping the insert goes back to row 2, where the 'x' typed before the click stays.
    w->AdoItem->cancel();
    w->AdoItem->setRecNo(2);
    QCOMPARE(w->AdoItem->fieldByName(QStringLiteral("Memo")).asString(), QStringLiteral("x"));
    // Cancels the remaining 'x' so the filter check starts with no pending change.
    w->bbCancelClick();

    // Typing into the filter row changes no row.
    w->miFilter->trigger();
    QLineEdit *filter = w->DBGrid1->filterEditor(w->DBGrid1->columnIndex(QStringLiteral("Memo")));
    filter->setFocus();
    QTest::keyClick(filter, 'a');
    QCOMPARE(w->AdoItem->state(), DataSet::Browse);
    QVERIFY(w->bbRefresh->isEnabled());
}

// Yes writes the pending delete (three rows left); No drops it (four rows) and the window closes;
// Cancel keeps both the window and the pending change.
void TestListForms::closeAsks_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<int>("rowsInTable");
    QTest::newRow("yes saves") << int(Dialogs::Yes) << true << 3;
    QTest::newRow("no discards") << int(Dialogs::No) << true << 4;
    QTest::newRow("cancel keeps pending, the window as it was") << int(Dialogs::Cancel) << false << 4;
}

void TestListForms::closeAsks()
{
    QFETCH(int, answer);
    QFETCH(bool, closed);
    QFETCH(int, rowsInTable);
    QPointer<TfrmItems> w = open<TfrmItems>(QStringLiteral("111111"));
    // One pending delete is enough to make close ask.
    w->bbDelClick();
    ScriptedDialogs sd;
    // The answer is stored as int in the data table and turned back into a button here.
    sd.enqueue(Dialogs::Button(answer));
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(sd.shown().size(), 1);
    // The question names the window by its title.
    QCOMPARE(sd.shown().at(0).text, QStringLiteral("是否保存对窗口 [测试清单] 的更改？"));
    QCOMPARE(sd.shown().at(0).caption, QStringLiteral("Tollan网店管理系统"));
    QCOMPARE(sd.shown().at(0).buttons, Dialogs::Yes | Dialogs::No | Dialogs::Cancel);
    QCOMPARE(w.isNull(), closed);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM TestItem")), rowsInTable);
    if (!closed) {
        // After Cancel the window must be left visible and not minimised, with its single pending
        // change.
        QVERIFY(!w->isMinimized());
        QVERIFY(w->isVisible());
        QCOMPARE(w->AdoItem->changeCount(), 1);
    }
}

// Base1SQL is read by the next RefreshData only: Qty = 2 gives two rows (香蕉, 梨).
void TestListForms::sqlOverrideServesOneRefresh()
{
    auto *w = open<TfrmItems>(QStringLiteral("111111"));
    Base1SQL = QStringLiteral("SELECT * FROM TestItem WHERE Qty = 2 ORDER BY ID");
    w->RefreshData();
    QCOMPARE(w->AdoItem->recordCount(), 2);
    // Activation clears the global, so a later window would not pick up this query.
    w->FormActivate();
    QVERIFY(Base1SQL.isEmpty());
    // Refresh reruns the last query run, not the default SQL, so the count stays two.
    w->bbRefreshClick();   // F5 runs the same query again
    QCOMPARE(w->AdoItem->recordCount(), 2);
}

void TestListForms::criteriaGiveTheSql_data()
{
    QTest::addColumn<bool>("browse");
    QTest::newRow("editable") << false;
    QTest::newRow("browse") << true;
}

void TestListForms::criteriaGiveTheSql()
{
    QFETCH(bool, browse);
    // Editable and browse variants are both built from TfrmItemsByQty; the browse one gets four
    // rights characters, the editable one six.
    ListFormBase *w = browse ? static_cast<ListFormBase *>(open<TfrmItemsByQty<TfrmFBase1>>(QStringLiteral("1111")))
                             : open<TfrmItemsByQty<TfrmBase1>>(QStringLiteral("111111"));
    QLineEdit *edQty = w->findChild<CriteriaBar *>()->findChild<QLineEdit *>();
    QCOMPARE(w->AdoItem->recordCount(), 4);   // shown with the preset criteria
    edQty->setText(QStringLiteral("5"));
    // Find rebuilds the query from the criteria: Qty >= 5 keeps 苹果 (5) and 橙子 (9).
    w->bbFindClick();
    QCOMPARE(w->AdoItem->recordCount(), 2);
    // The Parts that read the global override find the query there until the next activation.
    QCOMPARE(browse ? FBase1SQL : Base1SQL, w->listSql());
    w->FormActivate();
    edQty->setText(QStringLiteral("9"));
    // With the criteria 9 one row would match; the count stays two, showing refresh reran the last
    // query.
    w->bbRefreshClick();                      // F5 runs the last query, not the criteria
    QCOMPARE(w->AdoItem->recordCount(), 2);
}

void TestListForms::moduleNumberStatedOnce()
{
    // Registers the window under the number its class states, 991.
    registerListWindow<TfrmNumbered>();
    const ModuleRegistry::ChildFactory make = ModuleRegistry::childFactory(991);
    // The factory is fetched first, then the registration is removed so 991 stays free for other
    // tests; the fetched factory is used afterwards.
    ModuleRegistry::unregister(991);
    QVERIFY(make);
    std::unique_ptr<QWidget> w(make());
    // The window built by the factory carries 991 as its Tag, the same number used to register it.
    QCOMPARE(qobject_cast<ListFormBase *>(w.get())->Tag, 991);
}

void TestListForms::opensMaximisedWithPicturedButtons()
{
    // The window is added to an MDI area directly instead of through open, to see how it behaves
    // as a child.
    QMdiArea area;
    area.resize(900, 600);
    area.show();
    auto *w = new TfrmItems;
    m_windows << w;
    QMdiSubWindow *frame = area.addSubWindow(w);
    frame->show();
    // The first child shown in the area opens maximised.
    QVERIFY(frame->isMaximized());
    // Every toolbar command and print-menu entry other than separators must carry an icon; the
    // failing action's objectName is reported.
    QList<QAction *> commands = w->dxBarManager1->actions() + w->PrintMenu->actions();
    for (QAction *a : std::as_const(commands)) {
        if (!a->isSeparator())
            QVERIFY2(!a->icon().isNull(), qPrintable(a->objectName()));
    }
}

// A child opened in the main window fills it and is active; afterwards each
// child hears its own activations, once however often it is shown again.
void TestListForms::activationFollowsTheActiveChild()
{
    QMdiArea area;
    area.resize(900, 600);
    area.show();
    int first = 0, second = 0;
    auto *a = new QWidget;
    auto *b = new QWidget;
    // Each watch counts the activations of its own widget.
    auto *watchA = new ActivationWatch(a, [&] { ++first; });
    auto *watchB = new ActivationWatch(b, [&] { ++second; });
    QMdiSubWindow *frameA = area.addSubWindow(a);
    frameA->show();
    // watchFrame runs after the frame is shown, and the first activation is already counted.
    watchA->watchFrame();
    QVERIFY(frameA->isMaximized());
    QCOMPARE(first, 1);
    QMdiSubWindow *frameB = area.addSubWindow(b);
    frameB->show();
    watchB->watchFrame();
    QCOMPARE(area.activeSubWindow(), frameB);
    QCOMPARE(first, 1);
    QCOMPARE(second, 1);
    // Re-activating A counts once for A and not for B.
    area.setActiveSubWindow(frameA);
    watchA->watchFrame();   // shown again: no second connection
    QCOMPARE(first, 2);
    QCOMPARE(second, 1);
    area.setActiveSubWindow(frameB);
    QCOMPARE(first, 2);
    QCOMPARE(second, 2);
}

// Clicking a title posts the row being edited into the batch before sorting.
void TestListForms::titleClickPostsAndSortsByMarkedColumns()
{
    auto *w = open<TfrmItems>(QStringLiteral("111111"));
    DataSet &ds = *w->AdoItem;
    w->bbEditClick();
    ds.fieldByName(QStringLiteral("Memo")).setValue(QStringLiteral("z"));
    const int qty = w->DBGrid1->columnIndex(QStringLiteral("Qty"));
    const int name = w->DBGrid1->columnIndex(QStringLiteral("Name"));
    // The edited Memo row is posted: state returns to Browse with one pending change.
    w->DBGrid1TitleClick(qty);
    QCOMPARE(ds.state(), DataSet::Browse);   // the typed row went into the batch first
    QCOMPARE(ds.changeCount(), 1);
    // Reads the Name of each row in the dataset's current order, so the list reflects the sort.
    auto names = [&ds] {
        QStringList out;
        for (int r = 0; r < ds.recordCount(); ++r)
            out << ds.valueAt(r, ds.fieldByName(QStringLiteral("Name")).index()).toString();
        return out;
    };
    // Qty becomes the sort key; the later calls with true keep it first and add Name as a second
    // key.
    w->DBGrid1->sortByColumn(qty, false);
    w->DBGrid1->sortByColumn(name, true);
    const QStringList ascending = names();
    w->DBGrid1->sortByColumn(name, true);    // the second click turns the second key round
    const QStringList descending = names();
    // Both Qty-2 rows (香蕉, 梨) come first under either direction of Name; only their order swaps.
    QCOMPARE(ds.valueAt(0, ds.fieldByName(QStringLiteral("Qty")).index()).toInt(), 2);
    QCOMPARE(ds.valueAt(1, ds.fieldByName(QStringLiteral("Qty")).index()).toInt(), 2);
    QCOMPARE(descending.at(0), ascending.at(1));
    QCOMPARE(descending.at(1), ascending.at(0));
    // The rows with Qty 5 and 9 follow in Qty order and are not affected by the Name direction.
    QCOMPARE(descending.mid(2), (QStringList{QStringLiteral("苹果"), QStringLiteral("橙子")}));
    QCOMPARE(ascending.mid(2), descending.mid(2));
}

void TestListForms::layoutSavedAndRestored()
{
    {
        auto *w = open<TfrmItems>(QStringLiteral("111111"));
        // Default arrangement from describeItems, with ID absent.
        QCOMPARE(arrangement(*w->DBGrid1), (QStringList{"Name", "Qty", "Made", "Memo"}));
        QVERIFY(w->save->isEnabled());
        w->DBGrid1->setColumnVisible(w->DBGrid1->columnIndex(QStringLiteral("Qty")), false);
        w->DBGrid1->moveColumn(w->DBGrid1->columnIndex(QStringLiteral("Memo")), 0);
        w->DBGrid1->column(QStringLiteral("Name")).setWidth(155);
        // Writes the hidden Qty, the moved Memo and the 155 width to UserConfigFile before
        // closing.
        w->save->trigger();
        w->close();
    }
    auto *again = open<TfrmItems>(QStringLiteral("111111"));
    // Reopening reads the saved layout back: Memo first, Qty hidden, Name at width 155.
    QCOMPARE(arrangement(*again->DBGrid1), (QStringList{"Memo", "Name", "-Qty", "Made"}));
    QCOMPARE(again->DBGrid1->column(QStringLiteral("Name")).width(), 155);
    // The column menu lists the columns in their places, ticked when shown.
    const QList<QAction *> items = again->miSetField->actions();
    // The column menu holds three fixed items, then one per column in their current places.
    QCOMPARE(items.size(), 3 + 4);
    // Item 3 is the first placed column, Memo, labelled with its display title.
    QCOMPARE(items.at(3)->objectName(), QStringLiteral("Pinor_0"));
    QCOMPARE(items.at(3)->text(), QStringLiteral("备注"));
    // Item 5 is the third placed column, Qty, unticked because it is hidden.
    QVERIFY(!items.at(5)->isChecked());
    QVERIFY(again->save->isEnabled());

    // Columns hidden since the last save come back at the next opening of the query.
    again->DBGrid1->setColumnVisible(again->DBGrid1->columnIndex(QStringLiteral("Made")), false);
    again->RefreshData();
    QCOMPARE(arrangement(*again->DBGrid1), (QStringList{"Memo", "Name", "-Qty", "Made"}));
    QCOMPARE(again->miSetField->actions().size(), 3 + 4);

    // "还原默认设置": the file forgets, the screen stays until the window is reopened.
    again->reset->trigger();
    QCOMPARE(arrangement(*again->DBGrid1), (QStringList{"Memo", "Name", "-Qty", "Made"}));
    QVERIFY(!IniFile(UserConfigFile).sectionExists(Caption + QStringLiteral("_Ordine1")));
    again->close();
    // A new window finds no saved layout and shows the defaults.
    QCOMPARE(arrangement(*open<TfrmItems>(QStringLiteral("111111"))->DBGrid1), (QStringList{"Name", "Qty", "Made", "Memo"}));
}

void TestListForms::layoutOfVanishedFieldIsErased()
{
    {
        auto *w = open<TfrmItems>(QStringLiteral("111111"));
        // Moves Made to the front and saves, so the file holds a layout naming Made.
        w->DBGrid1->moveColumn(w->DBGrid1->columnIndex(QStringLiteral("Made")), 0);
        w->SaveGridLayout();
        w->close();
    }
    // Built without open so its SQL can be replaced before it is shown; no rights are written and
    // no activation is called.
    auto *w = new TfrmItems;
    w->AdoItem->setSql(QStringLiteral("SELECT ID, Name, Qty, Memo FROM TestItem"));   // Made has gone
    m_windows << w;
    w->show();
    // Made is no longer in the query: the grid shows the three remaining fields in their default
    // order.
    QCOMPARE(arrangement(*w->DBGrid1), (QStringList{"Name", "Qty", "Memo"}));
    IniFile f(UserConfigFile);
    // Because the saved layout names a field the query no longer has, all three layout sections
    // are removed from the file.
    QVERIFY(!f.sectionExists(Caption + QStringLiteral("_Ordine1")));
    QVERIFY(!f.sectionExists(Caption + QStringLiteral("_Size1")));
    QVERIFY(!f.sectionExists(Caption + QStringLiteral("_Visible1")));
}

// A stored count is used only when it is below the number of shown columns: 2 of 4 freezes two; 4
// or 9 freeze none and the menu offers freezing instead of unfreezing.
void TestListForms::frozenCountFromFile_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("frozen");
    QTest::addColumn<QString>("caption");
    QTest::newRow("two of four") << 2 << 2 << "取消冻结列(&F)";
    QTest::newRow("all four shown") << 4 << 0 << "冻结左则列(&F)";
    QTest::newRow("beyond the shown columns") << 9 << 0 << "冻结左则列(&F)";
}

void TestListForms::frozenCountFromFile()
{
    QFETCH(int, stored);
    QFETCH(int, frozen);
    QFETCH(QString, caption);
    // The count is written before the window opens, so the window reads it at opening.
    IniFile(UserConfigFile).writeInteger(Caption + QStringLiteral("_DBGrid"), QStringLiteral("FrozenCols"), stored);
    auto *w = open<TfrmItems>(QStringLiteral("111111"));
    QCOMPARE(w->DBGrid1->frozenCount(), frozen);
    QCOMPARE(w->miFrozenCols->text(), caption);
}

void TestListForms::freezingAtCurrentColumnWritesAtOnce()
{
    auto *w = open<TfrmItems>(QStringLiteral("111111"));
    // Made is the third shown column, so freezing here fixes the two columns left of it.
    w->DBGrid1->setCurrentColumn(w->DBGrid1->columnIndex(QStringLiteral("Made")));   // third shown column
    w->miFrozenCols->trigger();
    QCOMPARE(w->DBGrid1->frozenCount(), 2);
    QCOMPARE(w->miFrozenCols->text(), QStringLiteral("取消冻结列(&F)"));
    // The count is in the file right after the trigger, without closing or saving.
    QCOMPARE(IniFile(UserConfigFile).readInteger(Caption + QStringLiteral("_DBGrid"), QStringLiteral("FrozenCols")), 2);
    w->miFrozenCols->trigger();
    QCOMPARE(w->DBGrid1->frozenCount(), 0);
    // The default 9 shows that a 0 was written rather than the key being left out.
    QCOMPARE(IniFile(UserConfigFile).readInteger(Caption + QStringLiteral("_DBGrid"), QStringLiteral("FrozenCols"), 9), 0);
}

void TestListForms::hidingFromColumnMenuUnfreezes()
{
    // Two frozen columns are stored before opening.
    IniFile(UserConfigFile).writeInteger(Caption + QStringLiteral("_DBGrid"), QStringLiteral("FrozenCols"), 2);
    auto *w = open<TfrmItems>(QStringLiteral("111111"));
    QCOMPARE(w->DBGrid1->frozenCount(), 2);
    const QList<QAction *> items = w->miSetField->actions();
    // Menu items 3 to 6 are Name, Qty, Made, Memo; triggering one toggles that column's
    // visibility.
    items.at(3 + 3)->trigger();   // hide Memo: three shown
    QCOMPARE(w->DBGrid1->frozenCount(), 2);
    items.at(3 + 2)->trigger();   // hide Made: only the two frozen remain
    // With two shown and two frozen nothing would scroll, so freezing is dropped, as with "all
    // four shown".
    QCOMPARE(w->DBGrid1->frozenCount(), 0);
    QCOMPARE(w->miFrozenCols->text(), QStringLiteral("冻结左则列(&F)"));
    items.at(3 + 2)->trigger();   // show Made: the stored two fit again
    // Showing Made again gives three shown columns, and the stored two apply again.
    QCOMPARE(w->DBGrid1->frozenCount(), 2);
}

void TestListForms::exportReadBack()
{
    auto *w = open<TfrmItems>(QStringLiteral("111111"));
    // The current row is 橙子, which the export must not move.
    w->AdoItem->locate(QStringLiteral("Name"), {QStringLiteral("橙子")});
    QString proposed;
    const QString target = m_folder->path() + QStringLiteral("Temp/list");
    // Records the proposed path and answers with a target that has no extension.
    Prompt::ScriptedSaveName saveName([&](const QString &p) {
        proposed = p;
        return target;
    });
    ScriptedShellOpen shell;
    w->bbSaveAsClick();
    // The proposed name is the window title with .xlsx.
    QVERIFY(proposed.endsWith(QStringLiteral("/测试清单.xlsx")));
    QCOMPARE(shell.opened().size(), 1);
    // The extension is added to the answer, and the written file is opened once.
    QCOMPARE(shell.opened().first().toLocalFile(), target + QStringLiteral(".xlsx"));
    QCOMPARE(w->AdoItem->fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("橙子"));   // position kept

    WorkbookReader r(target + QStringLiteral(".xlsx"));
    QCOMPARE(r.sheetNames(), QStringList{Caption});
    // Five rows: a header of display titles, then the four records, with ID left out.
    QCOMPARE(r.rows().size(), 5);
    QCOMPARE(r.rows().at(0), (QVariantList{QStringLiteral("名称"), QStringLiteral("数量"), QStringLiteral("日期"), QStringLiteral("备注")}));
    // cell(row, column) counts from the header at row 0, so row 1 is 苹果.
    QCOMPARE(r.cell(1, 0).toString(), QStringLiteral("苹果"));
    // Qty reads back as a number, compared as a double.
    QCOMPARE(r.cell(1, 1).toDouble(), 5.0);
    QCOMPARE(r.cell(1, 2).toDateTime(), QDateTime(QDate(2011, 4, 7), QTime(0, 0)));
    // Row 4 is the last record, 梨, with Memo 'c'.
    QCOMPARE(r.cell(4, 3).toString(), QStringLiteral("c"));
}

void TestListForms::exportAsksBeforeOverwriting()
{
    auto *w = open<TfrmItems>(QStringLiteral("111111"));
    const QString target = m_folder->path() + QStringLiteral("Temp/old.xlsx");
    // A three-byte file makes any overwrite visible through the file size.
    QFile f(target);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("old");
    f.close();
    Prompt::ScriptedSaveName saveName([&](const QString &) { return target; });
    ScriptedShellOpen shell;
    ScriptedDialogs sd;
    // The first export is refused, so the old three bytes must remain.
    sd.enqueue(Dialogs::No);
    w->bbSaveAsClick();
    QCOMPARE(sd.shown().size(), 1);
    QCOMPARE(sd.shown().at(0).text, QStringLiteral("文件已存在，是否覆盖原文件？"));
    QCOMPARE(QFileInfo(target).size(), 3);
    // The second export gets Yes and writes a workbook that reads back with five rows.
    sd.enqueue(Dialogs::Yes);
    w->bbSaveAsClick();
    QCOMPARE(WorkbookReader(target).rows().size(), 5);
}

void TestListForms::previewFlagFollowsButton()
{
    auto *w = open<TfrmItems>(QStringLiteral("111111"));
    // With no stored value the preview button starts checked.
    QVERIFY(w->bbIsPrintPreview->isChecked());   // missing means on
    w->bbIsPrintPreview->trigger();
    // The unchecked state is written to UserConfigFile as "0", under the preview section with the
    // caption as key.
    QCOMPARE(IniFile(UserConfigFile).readString(QStringLiteral("打印预览"), Caption), QStringLiteral("0"));
    w->close();
    // A new window reads the "0" and starts unchecked.
    QVERIFY(!open<TfrmItems>(QStringLiteral("111111"))->bbIsPrintPreview->isChecked());
}

void TestListForms::printRestoresListAfterFailure()
{
    auto *w = open<TfrmItems>(QStringLiteral("111111"));
    w->AdoItem->locate(QStringLiteral("Name"), {QStringLiteral("香蕉")});
    bool preview = false;
    // The hook records the preview flag, moves the records to the last row and then throws, so
    // only a restore after failure can bring back the position.
    ListPrinting::setPrintList([&](DataGrid &, bool p) {
        preview = p;
        w->AdoItem->last();
        throw DbError(QStringLiteral("printer gone"));
    });
    // The printer error passes out of the click unchanged.
    QVERIFY_THROWS_EXCEPTION(DbError, w->bbPrintClick());
    // The preview button was checked by default, so the hook was asked for a preview.
    QVERIFY(preview);
    // After the failure the current row is back on 香蕉, record controls are enabled again and print
    // stays available.
    QCOMPARE(w->AdoItem->fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("香蕉"));
    QVERIFY(!w->AdoItem->controlsDisabled());
    QVERIFY(w->bbPrint->isEnabled());
}

void TestListForms::browseWindowLogsEveryLook()
{
    auto *w = open<TfrmItemsView>(QStringLiteral("1111"));
    w->bbRefresh->trigger();
    w->bbRefresh->trigger();
    // One log entry for the look at opening and one for each of the two refreshes gives three.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM OperationLog WHERE Operation = '查看 [测试清单]模块'")), 3);
    QVERIFY(w->DBGrid1->isReadOnly());
}

void TestListForms::browseWindowClosesWithoutQuestion()
{
    QPointer<TfrmItemsView> w = open<TfrmItemsView>(QStringLiteral("1111"));
    // No answer is queued, so any question would show up in shown().
    ScriptedDialogs sd;
    // close() returns true at once: a browse window has nothing to ask about.
    QVERIFY(w->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(w.isNull());
    QVERIFY(sd.shown().isEmpty());
}

void TestListForms::pageWindowSwitchesPages()
{
    auto *w = open<TfrmItemsPage>(QStringLiteral("111111"));
    // The window starts on the list page, index 0.
    QCOMPARE(w->RzPageControl1->currentIndex(), 0);
    w->bbAddClick();
    // Add switches to the detail page and inserts a record.
    QCOMPARE(w->RzPageControl1->currentIndex(), 1);
    QCOMPARE(w->AdoItem->state(), DataSet::Insert);
    w->bbCancelClick();
    // Cancel returns to the list page with the four rows unchanged.
    QCOMPARE(w->RzPageControl1->currentIndex(), 0);
    QCOMPARE(w->AdoItem->recordCount(), 4);
    // A double-click on a row shows its detail without starting an edit, and refresh stays
    // available.
    w->DBGrid1DblClick();
    QCOMPARE(w->RzPageControl1->currentIndex(), 1);
    QCOMPARE(w->AdoItem->state(), DataSet::Browse);
    QVERIFY(w->bbRefresh->isEnabled());
    w->RefreshData();
    // Refreshing data goes back to the list page; with full rights the detail stays writable.
    QCOMPARE(w->RzPageControl1->currentIndex(), 0);
    QVERIFY(!w->Name->isReadOnly());
}

void TestListForms::pageWindowReadOnlyDetailWithoutEditRight()
{
    auto *w = open<TfrmItemsPage>(QStringLiteral("011111"));
    // Without the first right the detail page still opens, but its editor, the grid and the edit
    // command are all locked.
    w->DBGrid1DblClick();
    QCOMPARE(w->RzPageControl1->currentIndex(), 1);
    QVERIFY(w->Name->isReadOnly());
    QVERIFY(w->DBGrid1->isReadOnly());
    QVERIFY(!w->bbEdit->isEnabled());
}

void TestListForms::pageWindowSavesTypedDetail()
{
    // Text typed into a detail control and not yet left belongs to the row: save
    // writes it, closing asks about it.
    QPointer<TfrmItemsPage> w = open<TfrmItemsPage>(QStringLiteral("111111"));
    // Binds Name to the Name field so typing in it feeds the current row.
    FieldBinding::bind(w->Name, w->AdoItem, QStringLiteral("Name"));
    QApplication::setActiveWindow(w);
    w->bbEditClick();
    w->Name->setFocus();
    w->Name->selectAll();
    // Replaces the name with 'abc' while the editor still has focus; save must still write it.
    QTest::keyClicks(w->Name, QStringLiteral("abc"));
    w->bbSave->trigger();
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM TestItem WHERE Name = 'abc'")), 1);

    // The double-click shows the detail without bbEditClick; typing 'xyz' is expected to become a
    // pending change.
    w->DBGrid1DblClick();
    w->Name->setFocus();
    w->Name->selectAll();
    QTest::keyClicks(w->Name, QStringLiteral("xyz"));
    ScriptedDialogs sd;
    // The single question is answered Yes, so closing saves 'xyz' and the window deletes itself.
    sd.enqueue(Dialogs::Yes);
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(sd.shown().size(), 1);
    QVERIFY(w.isNull());
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM TestItem WHERE Name = 'xyz'")), 1);
}

void TestListForms::pageWindowBoundDetailStaysReadOnly()
{
    // Without the edit right, bound detail controls stay read-only on every row.
    struct Bound : TfrmItemsPage {
        // Binding in the constructor ties Name to the field before open writes the rights and
        // activates the window.
        Bound() { FieldBinding::bind(Name, AdoItem, QStringLiteral("Name")); }
    };
    auto *w = open<Bound>(QStringLiteral("011111"));
    w->DBGrid1DblClick();
    // Read-only holds on the first row, after moving to the next row and after a data refresh.
    QVERIFY(w->Name->isReadOnly());
    w->AdoItem->next();
    QVERIFY(w->Name->isReadOnly());
    w->RefreshData();
    QVERIFY(w->Name->isReadOnly());
}

// QTEST_MAIN creates the application object the widgets need and runs every private slot.
QTEST_MAIN(TestListForms)
#include "tst_listforms.moc"
