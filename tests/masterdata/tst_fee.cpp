/*
 * Tests the expenses window, TfrmFee. Its two static helpers are checked directly from data
 * tables: FeeSql builds the query, and TypeFromTyped turns a typed number into an expense type.
 * Window tests run on the shipped database, which init() seeds with four expense types and five
 * Fee rows placed around the current month. They cover the month listing with its footer total,
 * type and memo filters, numbers typed into the type column, adding and saving with its log entry,
 * an impossible date being refused on each of six ways of leaving the cell, and export naming and
 * messages.
 */
#include "foundation/DataModule.h"
#include "foundation/Prompt.h"
#include "foundation/forms/WidgetPrompt.h"
#include "masterdata/Fee.h"
#include "platform/db/Dialect.h"
#include "platform/widgets/DataGrid.h"
#include "platform/os/ShellOpen.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/ListToolBar.h"
#include "tests/support/ProgramFolder.h"
#include "tests/support/WhenModal.h"
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QtTest>
#include <memory>

// The expenses window on the shipped database with a few expenses of this month.
class TestFee : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void feeSql_data();
    void feeSql();
    void typedType_data();
    void typedType();
    void listsTheMonthWithTotals();
    void typeFilterOfOneCharacter();
    void typedTypeGoesWithItsList();
    void typingANumberPicksTheType();
    void addAndSave();
    void refusedDateStaysInItsCell_data();
    void refusedDateStaysInItsCell();
    void exportProposesTheModuleName();
    void exportNobodyOpensSaysWhereItIs();

private:
    TfrmFee *open();
    std::unique_ptr<ProgramFolder> m_folder;
    QPointer<TfrmFee> m_window;
    // The first day of the current month. The window's date range should start here.
    QDate m_first;
};

void TestFee::init()
{
    installWidgetPrompt();
    m_folder = std::make_unique<ProgramFolder>();
    QVERIFY(m_folder->connect());
    CurrentUserId = QStringLiteral("system");
    UserConfigFile = m_folder->path() + QStringLiteral("UserConfig/system.qzv");
    auto &c = DM->ADOConnection1;
    // The Memo values give the type list its order: 电费 with '1' comes first, then 房租 '2', 平台费 '3'
    // and 房产税 '4'. A typed "2" therefore means 房租 and "3" means 平台费.
    for (const char *row : {"('01', '房租', '经营费用类型', '2')", "('02', '电费', '经营费用类型', '1')",
                            "('03', '平台费', '经营费用类型', '3')", "('04', '房产税', '经营费用类型', '4')"})
        c.exec(QStringLiteral("INSERT INTO T_System (SystemNO, SystemName, SystemType, Memo) VALUES ") + QString::fromUtf8(row));
    const QDate today = QDate::currentDate();
    m_first = QDate(today.year(), today.month(), 1);
    const QString first = m_first.toString(QStringLiteral("yyyy-MM-dd"));
    const QString last = today.toString(QStringLiteral("yyyy-MM-dd"));
    const QString before = m_first.addDays(-1).toString(QStringLiteral("yyyy-MM-dd"));
    // The five rows are: rent at 00:00 on the first, electricity at 23:59:59 today, electricity
    // with no date, rent on the last day of the previous month, and 平台费 at 08:00 on the first.
    // Only three fall in the default range: 1500 + 120.5 + 30 = 1650.5.
    c.exec(QStringLiteral("INSERT INTO Fee (Create_Date, [Type], [Money], Memo) VALUES "
                          "('%1 00:00:00', '房租', 1500, '三月'), ('%2 23:59:59', '电费', 120.5, NULL), "
                          "(NULL, '电费', 99, 'no date'), ('%3 12:00:00', '房租', 1500, 'last month'), "
                          "('%1 08:00:00', '平台费', 30, 'x')")
               .arg(first, last, before));
}

void TestFee::cleanup()
{
    // m_window is a QPointer, so this is harmless when no window was opened.
    delete m_window.data();
    delete DM;
    DM = nullptr;
    m_folder.reset();
}

TfrmFee *TestFee::open()
{
    m_window = new TfrmFee;
    m_window->show();
    m_window->FormActivate();
    return m_window;
}

void TestFee::feeSql_data()
{
    QTest::addColumn<QString>("dbType");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("memo");
    QTest::addColumn<QString>("sql");
    // The date range always widens to whole days, from 00:00:00 on the first date to 23:59:59 on
    // the last.
    const QString range = QStringLiteral("SELECT * FROM Fee WHERE 1=1 AND (Create_Date BETWEEN '2011-04-01 00:00:00' AND '2011-04-30 23:59:59')");
    for (const QString &db : {QStringLiteral("ACCESS"), QStringLiteral("MSSQL")}) {
        // An empty type and a memo of blanks add no condition. " 房 " is trimmed to 房, and the
        // quote in it's is doubled to 'it''s'. Both dialects expect the same text here.
        QTest::newRow(qPrintable(db + QStringLiteral(" range only"))) << db << "" << "  " << range + QStringLiteral(" ORDER BY ID");
        QTest::newRow(qPrintable(db + QStringLiteral(" type and note"))) << db << " 房 " << "it's"
            << range + QStringLiteral(" AND ([Type] like '%房%') AND (Memo like '%it''s%') ORDER BY ID");
    }
}

void TestFee::feeSql()
{
    QFETCH(QString, dbType);
    QFETCH(QString, type);
    QFETCH(QString, memo);
    QFETCH(QString, sql);
    QCOMPARE(TfrmFee::FeeSql(Dialect::forDatabaseType(dbType), QDate(2011, 4, 1), QDate(2011, 4, 30), type, memo), sql);
}

void TestFee::typedType_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    // A number from 1 to the list size picks that entry counting from 1, so "2" gives "B". Numbers
    // out of range (5, 0, -1) and non-numbers are kept exactly as typed.
    QTest::newRow("second") << "2" << "B";
    QTest::newRow("last") << "4" << "D";
    QTest::newRow("beyond") << "5" << "5";
    QTest::newRow("zero") << "0" << "0";
    QTest::newRow("negative") << "-1" << "-1";
    QTest::newRow("text") << "房租" << "房租";
}

void TestFee::typedType()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QCOMPARE(TfrmFee::TypeFromTyped(typed, {"A", "B", "C", "D"}), stored);
}

void TestFee::listsTheMonthWithTotals()
{
    TfrmFee &w = *open();
    QCOMPARE(w.DateEdit1->date(), m_first);
    QCOMPARE(w.DateEdit2->date(), QDate::currentDate());
    // The first and the last moment of the range count; no date and last month do not.
    QCOMPARE(w.AdoItem->recordCount(), 3);
    QVERIFY(w.DBGrid1->footerVisible());
    QCOMPARE(w.DBGrid1->footerValue(w.DBGrid1->columnIndex(QStringLiteral("Type"))), QStringLiteral("合计"));
    // 1500 + 120.5 + 30, the three rows inside this month.
    QCOMPARE(w.DBGrid1->footerValue(w.DBGrid1->columnIndex(QStringLiteral("Money"))).toDouble(), 1650.5);
    QCOMPARE(w.DBGrid1->column(QStringLiteral("Money")).color(), DataGrid::MoneyGreen);
    QCOMPARE(w.cbType->count(), 4);
    // 电费 comes first because its Memo is '1'.
    QCOMPARE(w.cbType->itemText(0), QStringLiteral("电费"));   // by Memo, then name
    QCOMPARE(w.DBGrid1->column(QStringLiteral("Type")).pickList().size(), 4);
    // The ID column must either be missing from the grid or be hidden.
    QVERIFY(!w.DBGrid1->findColumn(QStringLiteral("ID")) || !w.DBGrid1->column(QStringLiteral("ID")).isVisible());
}

void TestFee::typeFilterOfOneCharacter()
{
    TfrmFee &w = *open();
    // The range is widened back to the first day of last month, so last month's rent is included.
    w.DateEdit1->setDate(m_first.addMonths(-1));
    w.cbType->setCurrentText(QStringLiteral("房"));
    w.bbFindClick();
    QCOMPARE(w.AdoItem->recordCount(), 2);   // both rents, this month's and last month's
    w.cbType->setCurrentText(QString());
    // An upper-case X finds the row whose memo is x.
    w.edMemo->setText(QStringLiteral("X"));
    w.bbFindClick();
    QCOMPARE(w.AdoItem->recordCount(), 1);
    w.RefreshData();                          // F5: the same query again
    QCOMPARE(w.AdoItem->recordCount(), 1);
}

void TestFee::typedTypeGoesWithItsList()
{
    // The type box is emptied and refilled whenever the list is read.
    TfrmFee &w = *open();
    QVERIFY(w.cbType->currentText().isEmpty());
    w.cbType->setCurrentText(QStringLiteral("房"));
    w.bbFindClick();
    // Only this month's rent matches, because the range is still the default one.
    QCOMPARE(w.AdoItem->recordCount(), 1);
    QVERIFY(w.cbType->currentText().isEmpty());
    QCOMPARE(w.cbType->count(), 4);
    w.bbFindClick();                          // no type now: the whole month
    QCOMPARE(w.AdoItem->recordCount(), 3);
}

void TestFee::typingANumberPicksTheType()
{
    TfrmFee &w = *open();
    // Editing the current record. Text typed into Type is converted through the window's type
    // order.
    w.bbEditClick();
    w.AdoItem->fieldByName(QStringLiteral("Type")).setText(QStringLiteral("2"));
    QCOMPARE(w.AdoItem->fieldByName(QStringLiteral("Type")).asString(), QStringLiteral("房租"));
    // With only four types, 5 is out of range and is stored as typed.
    w.AdoItem->fieldByName(QStringLiteral("Type")).setText(QStringLiteral("5"));
    QCOMPARE(w.AdoItem->fieldByName(QStringLiteral("Type")).asString(), QStringLiteral("5"));
}

void TestFee::addAndSave()
{
    TfrmFee &w = *open();
    DataSet &ds = *w.AdoItem;
    w.bbAddClick();
    ds.fieldByName(QStringLiteral("Create_Date")).setValue(QDateTime(QDate::currentDate(), QTime(0, 0)));
    // "3" becomes 平台费, the third type in Memo order, as the query below confirms.
    ds.fieldByName(QStringLiteral("Type")).setText(QStringLiteral("3"));
    ds.fieldByName(QStringLiteral("Money")).setValue(42.5);
    ds.fieldByName(QStringLiteral("Memo")).setValue(QStringLiteral("快递袋"));
    w.bbSaveClick();
    auto &c = DM->ADOConnection1;
    QCOMPARE(c.scalar(QStringLiteral("SELECT [Type] FROM Fee WHERE Memo = '快递袋'")).toString(), QStringLiteral("平台费"));
    QCOMPARE(c.scalar(QStringLiteral("SELECT [Money] FROM Fee WHERE Memo = '快递袋'")).toDouble(), 42.5);
    QCOMPARE(w.AdoItem->recordCount(), 4);
    // 1650.5 + 42.5 = 1693.0. The footer includes the new row.
    QCOMPARE(w.DBGrid1->footerValue(w.DBGrid1->columnIndex(QStringLiteral("Money"))).toDouble(), 1693.0);
    // Exactly one log row is written for this save.
    QCOMPARE(c.scalar(QStringLiteral("SELECT COUNT(*) FROM OperationLog WHERE ModuleName = '经营费用登记' AND Operation = '保存数据'")).toInt(), 1);
}

void TestFee::refusedDateStaysInItsCell_data()
{
    QTest::addColumn<QString>("route");
    // Each row names one way of leaving the cell or saving the record while the refused date is
    // still in the editor.
    QTest::newRow("Tab") << "tab";
    QTest::newRow("Enter") << "enter";
    QTest::newRow("Down") << "down";
    QTest::newRow("a click on the next cell") << "click";
    QTest::newRow("保存 clicked") << "button";
    QTest::newRow("Ctrl+S") << "key";
}

// 新增, an impossible date typed into the date cell, then the cell left or the
// row saved: the message once, the text and the focus stay in the cell and
// nothing is saved. A date typed over it then goes on to 费用类型.
void TestFee::refusedDateStaysInItsCell()
{
    QFETCH(QString, route);
    TfrmFee &w = *open();
    // The window must be active so that the simulated keys reach the focused editor.
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // Collects the message boxes shown over w, so the test can count them and check their text.
    ModalMessages messages(&w);
    DataSet &ds = *w.AdoItem;
    auto &c = DM->ADOConnection1;
    const int stored = c.scalar(QStringLiteral("SELECT COUNT(*) FROM Fee")).toInt();
    DataGrid *grid = w.DBGrid1;
    // Clicks the toolbar button the way a user would. The insert state may only arrive after
    // events are processed, so QTRY polls for it.
    QTest::mouseClick(w.dxBarManager1->widgetForAction(w.bbAdd), Qt::LeftButton);
    QTRY_COMPARE(ds.state(), DataSet::Insert);
    const int dateColumn = grid->columnIndex(QStringLiteral("Create_Date"));
    const QModelIndex cell = grid->model()->index(grid->currentIndex().row(), dateColumn);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
    QTest::qWait(QApplication::doubleClickInterval() + 100);   // a click, not a double click
    QTest::keyClick(grid, Qt::Key_F2);
    QPointer<QLineEdit> editor;
    // The editor F2 opens is taken as the focused QLineEdit. Holding it in a QPointer means a
    // destroyed editor shows up as null.
    QTRY_VERIFY((editor = qobject_cast<QLineEdit *>(QApplication::focusWidget())));
    // 30 February does not exist.
    const QString typed = QStringLiteral("2026-02-30");
    QTest::keyClicks(editor, typed);
    QCOMPARE(editor->text(), typed);

    if (route == QLatin1String("tab"))
        QTest::keyClick(editor, Qt::Key_Tab);
    else if (route == QLatin1String("enter"))
        QTest::keyClick(editor, Qt::Key_Return);
    else if (route == QLatin1String("down"))
        QTest::keyClick(editor, Qt::Key_Down);
    else if (route == QLatin1String("click"))
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(cell.siblingAtColumn(grid->columnIndex(QStringLiteral("Type")))).center());
    else if (route == QLatin1String("button"))
        QTest::mouseClick(w.dxBarManager1->widgetForAction(w.bbSave), Qt::LeftButton);
    else
        QTest::keyClick(editor, Qt::Key_S, Qt::ControlModifier);

    // Checks that the refusal was told exactly once. If that check fails, the test stops, because
    // the checks below would read an editor that may be gone.
    messages.expectDateRefusedOnce(typed, &w, editor.data());
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(editor->text(), typed);
    QCOMPARE(grid->currentColumn(), dateColumn);
    QCOMPARE(ds.state(), DataSet::Insert);
    // The row count is unchanged, so nothing was saved on any route.
    QCOMPARE(c.scalar(QStringLiteral("SELECT COUNT(*) FROM Fee")).toInt(), stored);

    // selectAll makes the typed text replace the refused date rather than add to it.
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("2026-02-28"));
    QTest::keyClick(editor, Qt::Key_Tab);
    QTRY_COMPARE(grid->currentColumn(), grid->columnIndex(QStringLiteral("Type")));
    QCOMPARE(ds.fieldByName(QStringLiteral("Create_Date")).asDateTime().date(), QDate(2026, 2, 28));
    // Still one message: the corrected date raised no new one.
    QCOMPARE(messages.told.size(), 1);
}

void TestFee::exportProposesTheModuleName()
{
    TfrmFee &w = *open();
    QString proposed;
    // Answers the save-name prompt instead of a dialog. It records the proposed path, and
    // returning an empty string cancels, so no file is written.
    Prompt::ScriptedSaveName saveName([&](const QString &p) {
        proposed = p;
        return QString();   // cancelled
    });
    w.bbSaveAsClick();
    QCOMPARE(QFileInfo(proposed).fileName(), QStringLiteral("经营费用登记.xlsx"));
    // The proposed folder is the one TDM::GetSpecialFolder(0) returns.
    QCOMPARE(QFileInfo(proposed).absolutePath(), QFileInfo(TDM::GetSpecialFolder(0)).absoluteFilePath());
}

// 另存为 (Ctrl+E) writes the file; when no program on the desktop opens it, the
// clerk is told where it was written, then that nothing opens it.
void TestFee::exportNobodyOpensSaysWhereItIs()
{
    // The file is written in a temporary directory that is removed when the test ends.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("费用.xlsx"));
    Prompt::ScriptedSaveName saveName([&](const QString &) { return path; });
    // Makes every attempt to open a file fail. The handler is reset to nullptr after the key press
    // so it does not carry over into other tests.
    ShellOpen::setHandler([](const QUrl &) { return false; });
    ScriptedDialogs dialogs;
    TfrmFee &w = *open();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.DBGrid1->setFocus();
    // Ctrl+E is sent to the focused grid, so the export goes through the shortcut rather than a
    // direct call.
    QTest::keyClick(w.DBGrid1, Qt::Key_E, Qt::ControlModifier);
    ShellOpen::setHandler(nullptr);
    QVERIFY(QFileInfo(path).size() > 0);
    // The message may appear after the key event returns, so QTRY polls until one dialog has been
    // shown.
    QTRY_COMPARE(dialogs.shown().size(), 1);
    const QString told = dialogs.lastText();
    const qsizetype written = told.indexOf(QStringLiteral("已保存"));
    const qsizetype where = told.indexOf(QDir::toNativeSeparators(path));
    // The order is checked, not just the presence: 已保存 comes first, then the native form of the
    // path, then 没有可以打开.
    QVERIFY2(written >= 0 && where > written && told.indexOf(QStringLiteral("没有可以打开")) > where, qPrintable(told));
    QVERIFY2(!told.startsWith(QStringLiteral("无法打开")), qPrintable(told));
}

QTEST_MAIN(TestFee)
#include "tst_fee.moc"
