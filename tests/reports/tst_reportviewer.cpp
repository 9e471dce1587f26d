/*
 * Drives the report viewer form against a fixture database seeded with a Fee table and report
 * designs, logged in as a user who may run reports 2 and 4. Tests choose a report in the tree,
 * fill the condition controls the form builds from ReportConfig rows, and run the query with
 * bbFindClick or Ctrl+F. They then check ADOQuery, the grid and the SQL the form composed.
 * Printing is followed through ListPrinting: either a replaced print routine writes a PDF, or
 * printed() reads the preview's first page while it is open. Message boxes are answered through
 * ScriptedDialogs, and modal dialogs through whenModal callbacks registered before the key that
 * opens them.
 */
#include "foundation/DataModule.h"
#include "foundation/ListPrint.h"
#include "foundation/forms/ListPrintRun.h"
#include "foundation/forms/ListPrinting.h"
#include "foundation/forms/PrintSetup.h"
#include "platform/report/ui/ReportPreview.h"
#include "tests/support/PageImage.h"
#include "tests/support/WhenModal.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportRenderer.h"
#include "platform/text/Gbk.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/Dialogs.h"
#include "reports/Report.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WindowFixture.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTreeWidget>
#include <QToolBar>
#include <QtTest>
#include <memory>

// The report viewer on an expenses report: a day, an amount list and a type
// chosen from the data; two groups, the user may run the expenses report only.
class TestReportViewer : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void showsWhatTheRolesGrant();
    void noRightsNoReports();
    void panelFromTheConditionRows();
    void queryFindsTheDayFromMidnight();
    void conditionsNarrowTheResult();
    void nonNumberRunsNothing();
    void refusedStatementRunsNothing();
    void badDefaultsAreNamed();
    void printsTheResult();
    void refreshShowsReportsAddedSince();
    void editedReportPrintsItsOwnColumns_data();
    void editedReportPrintsItsOwnColumns();
    void resultShowsAndPrintsWhatItHolds_data();
    void resultShowsAndPrintsWhatItHolds();

private:
    // Ctrl+P with the preview on: the first page as the preview shows it, read
    // while it is up (its cells point into the run's design), and what each
    // shown column of the grid holds, row by row.
    struct Cell {
        // source has the form of the keys printed() builds for grid columns, such as
        // [frxDBDetail."Money"], so each data cell can be matched to its column.
        QString source, text;   // the object's text, the text printed
        // Vertical position on the page; cells with the same top make up one printed row.
        double top;
        // Set for framed cells, which are the list's titles, rows and totals; other text on the
        // page has no frame.
        bool frame;
    };
    struct Page {
        QList<Cell> cells;
        QVector<int> rows;       // record numbers of its rows
        QStringList unreadable;  // cells the rendered page does not show whole
    };
    // When shown is given, it is filled from the grid before printing, keyed the way the report
    // objects name their fields.
    Page printed(QHash<QString, QStringList> *shown = nullptr);
    void select(int id);
    QTreeWidgetItem *node(int id) const;
    std::unique_ptr<WindowFixture> m_fixture;
    TfrmReport *m_form = nullptr;
    // First day of the current month: the day the seeded rows fall on and the date default 0
    // selects.
    QDate m_first;
};

void TestReportViewer::init()
{
    m_fixture = std::make_unique<WindowFixture>();
    QVERIFY(m_fixture->isValid());
    // The dates are built from the current month, so the date picker's default 0, the first of the
    // month, finds the seeded rows whenever the test runs.
    const QDate today = QDate::currentDate();
    m_first = QDate(today.year(), today.month(), 1);
    const QString first = m_first.toString(QStringLiteral("yyyy-MM-dd"));
    const QString before = m_first.addDays(-1).toString(QStringLiteral("yyyy-MM-dd"));
    // Three Fee rows fall on the first day and one on the last second of the day before, which the
    // day range must leave out. Report 4 has report 2's name but a two-statement front SQL, and
    // report 5 is granted to no one.
    m_fixture->exec({
        QStringLiteral("INSERT INTO Fee (Create_Date, [Type], [Money], Memo) VALUES ('%1 00:00:00', '房租', 1500, 'a'), "
                       "('%1 12:30:00', '电费', 120.5, 'b'), ('%2 23:59:59', '房租', 1500, 'c'), ('%1 08:00:00', '平台费', 30, 'd')")
            .arg(first, before),
        QStringLiteral("INSERT INTO ReportInfo (ID, Name, FatherId, frontSQL, lastSQL) VALUES (1, '财务', 0, NULL, NULL), "
                       "(2, '费用', 1, 'SELECT [Type], [Money], Create_Date FROM Fee', 'ORDER BY [Money]'), "
                       "(3, '库存', 0, NULL, NULL), (4, '费用', 3, 'SELECT 1; DELETE FROM Fee', ''), "
                       "(5, '隐藏', 1, 'SELECT * FROM Fee', '')"),
        QStringLiteral("INSERT INTO ReportConfig (GroupID, KindID, [Number], KJName, KJLeft, KJTop, KJWidth, KJHeight, CS, "
                       "IsNum, OperSign, [Default]) VALUES "
                       "(2, 0, 1, 'Label001', 10, 10, 60, 20, '日期', 0, NULL, NULL), "
                       "(2, 2, 1, 'DtPicker001', 80, 10, 120, 22, 'Create_Date', 0, '=', '0'), "
                       "(2, 1, 1, 'Edit001', 80, 40, 120, 22, 'Money', 1, NULL, NULL), "
                       "(2, 3, 1, 'Combo001', 80, 70, 120, 22, '[Type]=', 0, NULL, 'SELECT [Type] FROM Fee GROUP BY [Type]'), "
                       "(2, 1, 2, 'Edit002', 80, 100, 120, 22, '', 0, NULL, 'year')"),
    });
    // The clerk gets rights on modules 2 and 4 only, so report 5 stays out of the tree.
    m_fixture->logInWith(QStringLiteral("clerk"), {{2, 88, true, QStringLiteral("111")}, {4, 88, true, QStringLiteral("111")}});
    // Opened after the login, so the tree reflects the clerk's rights.
    m_form = m_fixture->open<TfrmReport>();
}

void TestReportViewer::cleanup()
{
    m_fixture.reset();
}

QTreeWidgetItem *TestReportViewer::node(int id) const
{
    // Depth-first search by the ID in UserRole data; returns null when no item has it.
    for (QTreeWidgetItemIterator it(m_form->TreeView1); *it; ++it)
        if ((*it)->data(0, Qt::UserRole).toInt() == id)
            return *it;
    return nullptr;
}

void TestReportViewer::select(int id)
{
    QTreeWidgetItem *n = node(id);
    // A failed check returns from select only, and the calling test carries on with the failure
    // recorded.
    QVERIFY(n);
    // Changing the current item is enough to load the report; no double click is needed.
    m_form->TreeView1->setCurrentItem(n);
}

void TestReportViewer::showsWhatTheRolesGrant()
{
    // Groups 1 and 3 show because each holds a granted report.
    QCOMPARE(m_form->TreeView1->topLevelItemCount(), 2);
    QVERIFY(node(2) && node(4));
    // The clerk has no right on report 5.
    QVERIFY(!node(5));
    // The first report is chosen at once; two of the same name each run their own.
    QCOMPARE(m_form->FReportId, 2);
    select(4);
    QCOMPARE(m_form->FReportId, 4);
    // Selecting a report only loads its statement; the two-statement text is held but not run.
    QCOMPARE(m_form->FFrontSQL, QStringLiteral("SELECT 1; DELETE FROM Fee"));
    // Report 4 has no condition rows, so the condition panel is hidden.
    QVERIFY(m_form->Panel2->isHidden());
}

void TestReportViewer::noRightsNoReports()
{
    // A second login whose only right grants none of the seeded reports.
    m_fixture->logInWith(QStringLiteral("nobody"), {{1, 5, true, QString()}});
    auto *form = m_fixture->open<TfrmReport>();
    QCOMPARE(form->TreeView1->topLevelItemCount(), 0);
    // With no report chosen, the query button runs nothing and the query stays closed.
    form->bbFindClick();
    QVERIFY(!form->ADOQuery.isActive());
}

void TestReportViewer::panelFromTheConditionRows()
{
    QVERIFY(!m_form->Panel2->isHidden());
    // The panel is as tall as the lowest control's top, 100 for Edit002, plus 55.
    QCOMPARE(m_form->Panel2->height(), 100 + 55);
    // Default 0 puts the date picker on the first of the month.
    QCOMPARE(qobject_cast<QDateEdit *>(m_form->conditionControl(QStringLiteral("DtPicker001")))->date(), m_first);
    // Default year fills Edit002 with the current year.
    QCOMPARE(qobject_cast<QLineEdit *>(m_form->conditionControl(QStringLiteral("Edit002")))->text(),
             QString::number(QDate::currentDate().year()));
    auto *combo = qobject_cast<QComboBox *>(m_form->conditionControl(QStringLiteral("Combo001")));
    // The combo's list comes from its Default statement: the three distinct types. Nothing is
    // chosen at first.
    QCOMPARE(combo->count(), 3);
    QVERIFY(combo->currentText().isEmpty());
    // Each control takes its geometry from KJLeft, KJTop, KJWidth and KJHeight in its row.
    QCOMPARE(m_form->conditionControl(QStringLiteral("Edit001"))->geometry(), QRect(80, 40, 120, 22));
    QCOMPARE(m_form->statusText(2), QStringLiteral("    状态：未执行"));
}

void TestReportViewer::queryFindsTheDayFromMidnight()
{
    // The = date condition covers the first day from 00:00:00 to 23:59:59. The three rows of that
    // day match and the 23:59:59 row of the day before does not; ORDER BY [Money] puts 30 first.
    m_form->bbFindClick();
    QVERIFY(m_form->ADOQuery.isActive());
    QCOMPARE(m_form->ADOQuery.recordCount(), 3);
    m_form->ADOQuery.first();
    QCOMPARE(m_form->ADOQuery.fieldByName(QStringLiteral("Money")).asFloat(), 30.0);
    QCOMPARE(m_form->statusText(2), QStringLiteral("  记录数：3"));
    // The composed SQL is also written to SQLTemp.txt in GBK, and it must equal FReportSQL.
    QFile f(TempPath + QStringLiteral("SQLTemp.txt"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(Gbk::toUnicode(f.readAll()).trimmed(), m_form->FReportSQL);
    QVERIFY(m_form->Panel8->isHidden());
    // The column menu lists the result's columns.
    QCOMPARE(m_form->PopupMenu1->actions().size(), 3);
}

void TestReportViewer::conditionsNarrowTheResult()
{
    // Money in (1500, 30) together with [Type]='房租' leaves one row of the first day: the 1500 at
    // midnight.
    qobject_cast<QLineEdit *>(m_form->conditionControl(QStringLiteral("Edit001")))->setText(QStringLiteral("1500, 30"));
    auto *combo = qobject_cast<QComboBox *>(m_form->conditionControl(QStringLiteral("Combo001")));
    combo->setEditText(QStringLiteral("房租"));
    m_form->bbFindClick();
    QCOMPARE(m_form->ADOQuery.recordCount(), 1);
    QCOMPARE(m_form->ADOQuery.fieldByName(QStringLiteral("Money")).asFloat(), 1500.0);
    // A value longer than 20 characters is compared whole.
    const QString longText = QStringLiteral("一二三四五六七八九十一二三四五六七八九十一二三");
    // The combo's text reaches the SQL whole and is stored whole in the condition data, although
    // no row matches.
    combo->setEditText(longText);
    m_form->bbFindClick();
    QVERIFY(m_form->FReportSQL.contains(QStringLiteral("[Type]='") + longText + QLatin1Char('\'')));
    QCOMPARE(m_form->ADOQuery.recordCount(), 0);
    QCOMPARE(m_form->FConditionData->fieldByName(QStringLiteral("Combo001")).asString(), longText);
}

void TestReportViewer::nonNumberRunsNothing()
{
    // A first run opens the query, so the refusal below must also close it.
    m_form->bbFindClick();
    QVERIFY(m_form->ADOQuery.isActive());
    // Text that would widen the number list is refused before anything runs.
    qobject_cast<QLineEdit *>(m_form->conditionControl(QStringLiteral("Edit001")))->setText(QStringLiteral("1) OR (1=1"));
    ScriptedDialogs dialogs;
    m_form->bbFindClick();
    QCOMPARE(dialogs.lastText(), QStringLiteral("查询值必须是数字，请重新输入！"));
    QVERIFY(!m_form->ADOQuery.isActive());
}

void TestReportViewer::refusedStatementRunsNothing()
{
    // The button is found by its toolbar action's text and clicked as a widget, so the whole click
    // path runs.
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
    QToolBar *bar = m_form->findChild<QToolBar *>();
    QWidget *find = nullptr;
    for (QAction *a : bar->actions())
        if (a->text() == QStringLiteral("查询"))
            find = bar->widgetForAction(a);
    QVERIFY(find);
    // First a report that runs: its columns are shown.
    QTest::mouseClick(find, Qt::LeftButton);
    QTRY_VERIFY(m_form->ADOQuery.isActive());
    QTRY_VERIFY(m_form->DBGrid1->model()->columnCount() > 0);
    // Report 4's front SQL has a DELETE after its SELECT.
    select(4);
    ScriptedDialogs dialogs;
    QTest::mouseClick(find, Qt::LeftButton);
    QTRY_COMPARE(dialogs.lastText(), QStringLiteral("报表只能执行查询语句，已拒绝！"));
    QVERIFY(!m_form->ADOQuery.isActive());
    // Fee still holds its four rows, so no part of the statement ran.
    QCOMPARE(DM->ADOConnection1.scalar(QStringLiteral("SELECT COUNT(*) FROM Fee")).toInt(), 4);
    // Nothing of the earlier report stays on the screen.
    QCOMPARE(m_form->DBGrid1->model()->columnCount(), 0);
    QCOMPARE(m_form->DBGrid1->model()->rowCount(), 0);
}

void TestReportViewer::badDefaultsAreNamed()
{
    // Both defaults are broken: a date default that is not a number, and a combo statement that
    // reads a table that does not exist.
    m_fixture->exec({QStringLiteral("UPDATE ReportConfig SET [Default]='x1' WHERE KJName='DtPicker001'"),
                     QStringLiteral("UPDATE ReportConfig SET [Default]='SELECT nothing FROM nowhere' WHERE KJName='Combo001'")});
    ScriptedDialogs dialogs;
    // Moving to report 4 and back rebuilds report 2's panel from the broken rows.
    select(4);
    select(2);
    // There is one message per broken control, in row order, each naming its control.
    QCOMPARE(dialogs.shown().size(), 2);
    QVERIFY(dialogs.shown().at(0).text.contains(QStringLiteral("DtPicker001")));
    QVERIFY(dialogs.shown().at(1).text.contains(QStringLiteral("Combo001")));
    // The other controls are still built; the date falls back to today and the combo stays empty.
    QVERIFY(m_form->conditionControl(QStringLiteral("Edit002")));
    QCOMPARE(qobject_cast<QDateEdit *>(m_form->conditionControl(QStringLiteral("DtPicker001")))->date(),
             QDate::currentDate());
    QCOMPARE(qobject_cast<QComboBox *>(m_form->conditionControl(QStringLiteral("Combo001")))->count(), 0);
}

void TestReportViewer::printsTheResult()
{
    ScriptedDialogs dialogs;
    // Before any query there is nothing to print or export; only the export says so.
    m_form->bbPrintClick();   // nothing to print yet
    m_form->bbSaveAsClick();
    QCOMPARE(dialogs.lastText(), QStringLiteral("无数据需要导出！"));
    m_form->bbFindClick();
    const QString pdf = AppPath + QStringLiteral("report.pdf");
    bool previewed = false;
    // The print routine is replaced for this call: it builds the list report from the grid and
    // writes it as a PDF instead of showing it.
    ListPrinting::setPrintList([&](DataGrid &grid, bool preview) {
        previewed = preview;
        FillPrintFields(grid);
        const ListPrintSource source = prepareListReport(CurrentModuleName, DM->dsPrintItem, &DM->cdsPrintField);
        ReportEngine engine(source.design);
        engine.addDataSet(QStringLiteral("frxDBDetail"), DM->dsPrintItem);
        QVERIFY(ReportRenderer::writePdf(engine.prepare(), pdf).written());
    });
    m_form->bbPrintClick();
    // Reset at once, so nothing after this call uses the PDF routine.
    ListPrinting::setPrintList({});
    QVERIFY(previewed);
    QCOMPARE(CurrentModuleName, QStringLiteral("费用"));
    // The form's condition data is what the print data module reads as its master data set.
    QCOMPARE(DM->dsMaster.data(), m_form->FConditionData.get());
    // pdftotext -layout turns the PDF into text, in which two types of the first day must appear.
    const QString text = TestSupport::runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    QVERIFY2(text.contains(QStringLiteral("平台费")) && text.contains(QStringLiteral("电费")), qPrintable(text));
}

// A report added and granted while the viewer is open shows in its tree after
// 刷新 (F5); the chosen report stays chosen.
void TestReportViewer::refreshShowsReportsAddedSince()
{
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
    // The clerk's role is read from the database so that the new right goes to that same role.
    const QString role = DM->ADOConnection1.scalar(QStringLiteral("SELECT RoleID FROM Popedom WHERE UserID='clerk'")).toString();
    m_fixture->exec({QStringLiteral("INSERT INTO ReportInfo (ID, Name, FatherId, frontSQL, lastSQL) VALUES "
                                    "(6, '月度费用', 1, 'SELECT * FROM Fee', '')"),
                     QStringLiteral("INSERT INTO RolePopedomSet (RoleID, ModuleNO, MainID, IsBrowse, Popedom) VALUES (%1, 6, 88, 1, '111')")
                         .arg(role)});
    // The new report is not in the tree until a refresh.
    QVERIFY(!node(6));
    m_form->TreeView1->setFocus();
    // F5 on the tree reloads it from the database.
    QTest::keyClick(m_form->TreeView1, Qt::Key_F5);
    QTRY_VERIFY(node(6));
    QCOMPARE(node(6)->parent(), node(1));
    // Report 2 stays current and loaded after the reload.
    QCOMPARE(m_form->TreeView1->currentItem(), node(2));
    QCOMPARE(m_form->FReportId, 2);
}

TestReportViewer::Page TestReportViewer::printed(QHash<QString, QStringList> *shown)
{
    DataGrid *grid = m_form->DBGrid1;
    // The grid's texts are read before printing, one list per column in the grid's order, keyed as
    // the report objects name their fields.
    if (shown) {
        for (int c = 0; c < grid->model()->columnCount(); ++c) {
            const QString field = grid->dataSet()->field(c).fieldName();
            QStringList texts;
            for (int row = 0; row < grid->model()->rowCount(); ++row)
                texts << grid->model()->index(row, c).data().toString();
            shown->insert(QStringLiteral("[frxDBDetail.\"%1\"]").arg(field), texts);
        }
    }
    Page page;
    bool seen = false;
    // Registered before Ctrl+P. The callback runs while the preview is modal, the only time its
    // cells can be read, and then sets seen.
    whenModal<ReportPreview>([&](ReportPreview *p) {
        const PreparedReport &r = p->report();
        // An empty prepared report leaves page empty, which callers check.
        if (r.pages.isEmpty())
            return;
        for (const PreparedItem &item : r.pages.at(0).items)
            page.cells.append({item.object->text, item.text, item.top.value, item.object->frame});
        page.rows = r.pages.at(0).rows;
        page.unreadable = PageImage::unreadable(r, 0);
    }, &seen);
    m_form->activateWindow();
    // QTRY_VERIFY returns on failure, which a function returning Page cannot do, so each wait runs
    // inside a lambda that returns void.
    [&] { QTRY_VERIFY(m_form->isActiveWindow()); }();
    // With the preview option checked, Ctrl+P opens the preview instead of printing.
    m_form->bbIsPrintPreview->setChecked(true);
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_P, Qt::ControlModifier);
    [&] { QTRY_VERIFY(seen); }();
    return page;
}

void TestReportViewer::editedReportPrintsItsOwnColumns_data()
{
    QTest::addColumn<QString>("frontSql");      // as 报表设计 saved it after the print settings were stored
    QTest::addColumn<QStringList>("titles");    // printed, and listed in 列设置 afterwards
    QTest::addColumn<QStringList>("totals");    // the total row
    QTest::addColumn<QStringList>("dropped");   // the stored columns named as gone
    // Every stored column is renamed, so none of the stored settings apply: all three are named as
    // gone and no total is printed.
    QTest::newRow("every column named anew")
        << "SELECT [Type] AS 类型, [Money] AS 金额, Create_Date AS 日期 FROM Fee"
        << QStringList{"类型", "金额", "日期"} << QStringList{"", "", ""}
        << QStringList{"Type", "Money", "Create_Date"};
    // Type and Create_Date keep their formulas and print 合计 and 3, the COUNT of three rows. Money
    // is now 金额 and loses SUM/2. Kept columns come first, then the new ones in statement order.
    QTest::newRow("one renamed, one added, the others kept with their formulas")
        << "SELECT [Type], [Money] AS 金额, Create_Date, Memo AS 备注 FROM Fee"
        << QStringList{"Type", "Create_Date", "金额", "备注"} << QStringList{"合计", "3", "", ""}
        << QStringList{"Money"};
}

// 费用 run, its print settings stored by F12 → 确定 with totals (合计, SUM/2,
// COUNT), then its statement changed in 报表设计: Ctrl+F and Ctrl+P print the
// columns the report holds now, each cell what the list shows, no error text
// on the page as rendered; the stored columns that are gone are named in one
// message; 列设置 lists the report's columns with the kept formulas.
void TestReportViewer::editedReportPrintsItsOwnColumns()
{
    QFETCH(QString, frontSql);
    QFETCH(QStringList, titles);
    QFETCH(QStringList, totals);
    QFETCH(QStringList, dropped);
    installListPrinting();
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
    m_form->TreeView1->setFocus();
    // Ctrl+F on the tree runs the report: the three rows of the first day.
    QTest::keyClick(m_form->TreeView1, Qt::Key_F, Qt::ControlModifier);
    QTRY_VERIFY(m_form->ADOQuery.isActive());
    QCOMPARE(m_form->ADOQuery.recordCount(), 3);

    // Keyed by field name; the Type formula [合计] prints as the text 合计 in the total row.
    const QHash<QString, QString> formulas{{"Type", "[合计]"}, {"Money", "SUM/2"}, {"Create_Date", "COUNT"}};
    bool stored = false;
    // Sets Expr for each listed field, checks CheckBox1 and clicks BitBtn2 to store the settings;
    // registered before the F12 that opens the dialog.
    whenModal<TfrmPrintSetup>([&](TfrmPrintSetup *d) {
        MemTable &t = d->ClientDataSet1;
        for (t.first(); !t.eof(); t.next()) {
            t.edit();
            t.fieldByName(QStringLiteral("Expr")).setValue(formulas.value(t.fieldByName(QStringLiteral("FieldName")).asString()));
            t.post();
        }
        d->CheckBox1->setChecked(true);   // 启用末页统计
        QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("BitBtn2")), Qt::LeftButton);
    }, &stored);
    QTest::keyClick(m_form->DBGrid1, Qt::Key_F12);
    QTRY_VERIFY(stored);

    // The statement is changed behind the form, as the designer would save it.
    m_fixture->exec({QStringLiteral("UPDATE ReportInfo SET frontSQL = '%1' WHERE ID = 2").arg(frontSql)});
    // Back in the window once the dialog is gone (the offscreen platform leaves it inactive).
    m_form->activateWindow();
    QTRY_VERIFY(m_form->isActiveWindow());
    // A second run: the grid now shows the new statement's columns.
    QTest::keyClick(m_form->DBGrid1, Qt::Key_F, Qt::ControlModifier);
    QTRY_COMPARE(m_form->DBGrid1->model()->columnCount(), titles.size());

    ScriptedDialogs dialogs;
    QHash<QString, QStringList> shown;
    const Page r = printed(&shown);
    QVERIFY(!r.cells.isEmpty());
    // The framed cells row by row from the top: titles, the rows, the totals.
    QMap<double, QStringList> rows;
    QStringList errors, mismatched;
    QHash<QString, int> rowOfColumn;
    // Any cell text containing 未知 counts as an error shown on the page.
    for (const Cell &item : r.cells) {
        if (item.text.contains(QStringLiteral("未知")))
            errors << item.text;
        if (!item.frame)
            continue;
        rows[item.top] << item.text;
        // Only data cells match a grid column; titles and totals do not.
        const auto it = shown.constFind(item.source);
        if (it == shown.constEnd())
            continue;
        // rowOfColumn counts the cells seen so far in each column. The n-th cell's record number
        // comes from page.rows and is 1-based, so record 1 is entry 0 of the grid's texts.
        const int recNo = r.rows.value(rowOfColumn[item.source]++);
        if (item.text != it->value(recNo - 1))
            mismatched << QStringLiteral("%1 row %2: printed \"%3\", shown \"%4\"")
                              .arg(item.source).arg(recNo).arg(item.text, it->value(recNo - 1));
    }
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
    QCOMPARE(rows.size(), 5);
    QCOMPARE(rows.first(), titles);
    QCOMPARE(rows.last(), totals);
    // One entry per column shows that every column printed data cells.
    QCOMPARE(rowOfColumn.size(), titles.size());   // every column printed its cells
    QVERIFY2(mismatched.isEmpty(), qPrintable(mismatched.join(QLatin1Char('\n'))));
    QVERIFY2(r.unreadable.isEmpty(), qPrintable(r.unreadable.join(QLatin1Char('\n'))));
    // Named once, in one message.
    QStringList told;
    for (const auto &s : dialogs.shown())
        told << s.text;
    // The columns that are gone are named in exactly one message.
    QCOMPARE(told.size(), 1);
    for (const QString &gone : dropped)
        QVERIFY2(told.first().contains(gone), qPrintable(told.first()));

    // 列设置 lists what the report holds, the kept formulas where their field is.
    QStringList listed, kept;
    bool opened = false;
    // F12 opens the settings again; this callback only reads DispName and Expr.
    whenModal<TfrmPrintSetup>([&](TfrmPrintSetup *d) {
        MemTable &t = d->ClientDataSet1;
        for (t.first(); !t.eof(); t.next()) {
            listed << t.fieldByName(QStringLiteral("DispName")).asString();
            kept << t.fieldByName(QStringLiteral("Expr")).asString();
        }
    }, &opened);
    m_form->activateWindow();
    QTRY_VERIFY(m_form->isActiveWindow());
    QTest::keyClick(m_form->DBGrid1, Qt::Key_F12);
    QTRY_VERIFY(opened);
    QCOMPARE(listed, titles);
    QStringList keptFormulas;
    // A formula is expected only where its field is listed under the same name: Type keeps [合计],
    // and 金额 gets none.
    for (const QString &title : titles)
        keptFormulas << formulas.value(title);
    QCOMPARE(kept, keptFormulas);
}

void TestReportViewer::resultShowsAndPrintsWhatItHolds_data()
{
    QTest::addColumn<QString>("frontSql");
    QTest::addColumn<QString>("lastSql");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QStringList>("expected");   // what the column shows and prints, row by row
    // The three first-day times, midnight included, shown with their seconds.
    QTest::newRow("a date at midnight among times")
        << "SELECT Create_Date, [Money] FROM Fee" << "" << "Create_Date"
        << QStringList{"%1 08:00:00", "%1 12:30:00", "%1 00:00:00"};
    // Grouped sums of the first day. The previous day's 1500 is outside the day range, so 房租 sums
    // to 1500.00, and the hundred amounts make up a fourth group.
    QTest::newRow("sums of amounts to the cent")
        << "SELECT [Type], SUM([Money]) AS 金额 FROM Fee" << "GROUP BY [Type] ORDER BY [Type]" << "金额"
        << QStringList{"30.00", "1500.00", "120.50", "9590318.16"};
}

// What a report's statement gives is shown and printed as the values it holds:
// a date-time column shows its times, midnight too; a sum of amounts to the
// cent shows and prints to the cent, not a binary fraction's last digits.
void TestReportViewer::resultShowsAndPrintsWhatItHolds()
{
    QFETCH(QString, frontSql);
    QFETCH(QString, lastSql);
    QFETCH(QString, field);
    QFETCH(QStringList, expected);
    installListPrinting();
    ScriptedDialogs dialogs;
    // A hundred more amounts of the first day, each to the cent, in one group.
    QStringList amounts;
    // Amounts with two decimals from a fixed formula: for i = 1, 107 × 7919 = 847333, which gives
    // 8473.33.
    for (int i = 1; i <= 100; ++i)
        amounts << QStringLiteral("('%1 09:00:00', '货款', %2, 'e')")
                       .arg(m_first.toString(QStringLiteral("yyyy-MM-dd")))
                       .arg(QString::number(qint64(i) * 107 * 7919 % 19999999 / 100.0, 'f', 2));
    // Only the sum case inserts them.
    if (field == QStringLiteral("金额"))
        m_fixture->exec({QStringLiteral("INSERT INTO Fee (Create_Date, [Type], [Money], Memo) VALUES ") + amounts.join(QLatin1Char(','))});
    // The sum as the database gives it has more digits than its cents.
    if (field == QStringLiteral("金额")) {
        // The database's own SUM, printed to 15 significant digits, shows more than two decimals,
        // so the cents the test expects are not the raw value.
        const QString sum = DM->ADOConnection1.scalar(QStringLiteral("SELECT SUM([Money]) FROM Fee WHERE [Type] = '货款'")).toString();
        QVERIFY2(QString::number(sum.toDouble(), 'g', 15).section(QLatin1Char('.'), 1).size() > 2, qPrintable(sum));
    }
    // The edit and combo rows (kinds 1 and 3) are deleted, leaving the label and the date picker,
    // so only the day range narrows the result.
    m_fixture->exec({QStringLiteral("UPDATE ReportInfo SET frontSQL = '%1', lastSQL = '%2' WHERE ID = 2").arg(frontSql, lastSql),
                     QStringLiteral("DELETE FROM ReportConfig WHERE GroupID = 2 AND KindID = 1"),
                     QStringLiteral("DELETE FROM ReportConfig WHERE GroupID = 2 AND KindID = 3")});
    // %1 in each expectation becomes the first day.
    for (QString &e : expected)
        e.replace(QStringLiteral("%1"), m_first.toString(QStringLiteral("yyyy-MM-dd")));
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
    m_form->TreeView1->setFocus();
    QTest::keyClick(m_form->TreeView1, Qt::Key_F, Qt::ControlModifier);
    QTRY_VERIFY(m_form->ADOQuery.isActive());
    DataGrid *grid = m_form->DBGrid1;
    const int column = grid->dataSet()->fieldByName(field).index();
    QStringList shownTexts;
    for (int row = 0; row < grid->model()->rowCount(); ++row)
        shownTexts << grid->model()->index(row, column).data().toString();
    // With no ORDER BY the rows come in no fixed order, so dates are compared sorted; the sums
    // keep ORDER BY [Type].
    if (field == QLatin1String("Create_Date"))
        shownTexts.sort();
    QStringList sortedExpected = expected;
    if (field == QLatin1String("Create_Date"))
        sortedExpected.sort();
    QVERIFY2(shownTexts == sortedExpected, qPrintable(shownTexts.join(QLatin1Char('|')) + QLatin1Char(' ') + m_form->FReportSQL));

    // No shown map is needed here: only the field's printed cells are compared.
    const Page r = printed();
    QStringList printedTexts;
    for (const Cell &item : r.cells)
        if (item.source == QStringLiteral("[frxDBDetail.\"%1\"]").arg(field))
            printedTexts << item.text;
    if (field == QLatin1String("Create_Date"))
        printedTexts.sort();
    QCOMPARE(printedTexts, sortedExpected);
    // Neither running nor printing showed a message box.
    QCOMPARE(dialogs.shown().size(), 0);
}

QTEST_MAIN(TestReportViewer)
#include "tst_reportviewer.moc"
