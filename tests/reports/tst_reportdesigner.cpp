/*
 * Drives the report designer form through its slots and checks the database behind it, with a
 * fresh fixture for each test function and each data row. init seeds two groups (IDs 1 and 3),
 * each holding a report with the same name (IDs 2 and 4), one config row per report and a right
 * for each report under role 1, then opens the form. Tests set the form's askName, chooseKind,
 * chooseExportFile and chooseImportFile hooks and answer message boxes through ScriptedDialogs.
 * They then read ReportInfo, ReportConfig and RolePopedomSet by SQL, and find tree items by the ID
 * each item keeps in its UserRole data.
 */
#include "foundation/DataModule.h"
#include "platform/db/Query.h"
#include "platform/ini/IniFile.h"
#include "platform/widgets/Dialogs.h"
#include "reports/CType.h"
#include "reports/CustomUnit.h"
#include "reports/ReportEdit.h"
#include "tests/support/Archivers.h"
#include "tests/support/WindowFixture.h"
#include <QFile>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTreeWidget>
#include <QtTest>
#include <memory>

// The report designer on a small tree: two groups, each with a report named
// "日报", one with a control, and a right to run each report.
class TestReportDesigner : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void opensWithTheFirstReportSelected();
    void addsGroupsAndReportsByName();
    void sameNamedReportsActOnTheirOwnId();
    void deletingAGroupTakesItsReports();
    void renameQuotesTheName();
    void designSavedAndCancelled();
    void exportThenImportRestores();
    void badImportsLeaveTheDesigns_data();
    void badImportsLeaveTheDesigns();
    void firstGroupOfAnEmptyDatabase();

private:
    QTreeWidgetItem *node(int id) const;
    int count(const QString &sql) const;
    QString exportTo(const QString &name);
    // Created in init and reset in cleanup, so no test sees the rows or windows of another.
    std::unique_ptr<WindowFixture> m_fixture;
    // The designer opened by init; firstGroupOfAnEmptyDatabase points it at a form opened after
    // the tables were emptied.
    TfrmReportEdit *m_form = nullptr;
};

void TestReportDesigner::init()
{
    m_fixture = std::make_unique<WindowFixture>();
    // A failed check here ends init, and the test function does not run on a broken fixture.
    QVERIFY(m_fixture->isValid());
    Archivers::installInto(m_fixture->folder().path());
    // Same-named reports under different groups let the tests tell actions on an ID from actions
    // on a name; report 2's frontSQL and lastSQL are what the open-report and import checks
    // compare against.
    m_fixture->exec({
        QStringLiteral("INSERT INTO ReportInfo (ID, Name, FatherId, frontSQL, lastSQL) VALUES (1, '销售', 0, NULL, NULL), "
                       "(2, '日报', 1, 'SELECT * FROM [Order]', 'ORDER BY ID'), (3, '库存', 0, NULL, NULL), "
                       "(4, '日报', 3, 'SELECT * FROM Product', '')"),
        QStringLiteral("INSERT INTO ReportConfig (GroupID, KindID, [Number], KJName, KJLeft, KJTop, KJWidth, KJHeight, CS) "
                       "VALUES (2, 1, 1, 'Edit001', 20, 10, 120, 22, 'TaobaoName'), "
                       "(4, 1, 1, 'Edit001', 20, 10, 120, 22, 'ProductName')"),
        QStringLiteral("INSERT INTO RolePopedomSet (RoleID, ModuleNO, MainID, IsBrowse, Popedom) VALUES "
                       "(1, 2, 88, 1, ''), (1, 4, 88, 1, '')"),
    });
    // Opened after the rows exist, so the tree it loads holds both groups and selects report 2 at
    // once.
    m_form = m_fixture->open<TfrmReportEdit>();
}

void TestReportDesigner::cleanup()
{
    // Dropping the fixture here rather than at the end of the run gives every data row its own
    // database.
    m_fixture.reset();
}

QTreeWidgetItem *TestReportDesigner::node(int id) const
{
    // Walks every item depth first, groups and reports alike, and matches the ID in column 0's
    // UserRole data; returns null when no item has it, which the tests use to show that a node was
    // removed.
    for (QTreeWidgetItemIterator it(m_form->TreeView1); *it; ++it)
        if ((*it)->data(0, Qt::UserRole).toInt() == id)
            return *it;
    return nullptr;
}

int TestReportDesigner::count(const QString &sql) const
{
    // Returns the single value of the query as an int; used for COUNT(*) queries and once to read
    // the FatherId of one row.
    return DM->ADOConnection1.scalar(sql).toInt();
}

void TestReportDesigner::opensWithTheFirstReportSelected()
{
    // The two top-level items are groups 1 and 3; the selected node and the open report are both
    // report 2, the first report in the tree.
    QCOMPARE(m_form->TreeView1->topLevelItemCount(), 2);
    QCOMPARE(m_form->FSelectedNodeId, 2);
    // The selected report is the open one: what is typed goes into it.
    QCOMPARE(m_form->FCurrentReportId, 2);
    QCOMPARE(m_form->Memo1->toPlainText(), QStringLiteral("SELECT * FROM [Order]"));
    // Only group 1 is left, with no report under it: the reopened form shows that group but
    // selects nothing.
    m_fixture->exec({QStringLiteral("DELETE FROM ReportInfo WHERE ID<>1")});
    auto *one = m_fixture->open<TfrmReportEdit>();
    QCOMPARE(one->TreeView1->topLevelItemCount(), 1);
    QVERIFY(one->TreeView1->selectedItems().isEmpty());
}

void TestReportDesigner::addsGroupsAndReportsByName()
{
    // askName hands out these answers in order: the empty one must add nothing, the second names
    // the new group, the third the new report.
    QStringList answers{QString(), QStringLiteral("财务"), QStringLiteral("月报")};
    m_form->askName = [&](const QString &) { return answers.takeFirst(); };
    m_form->AddGroup1Click();   // empty answer: nothing
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM ReportInfo")), 4);
    m_form->AddGroup1Click();
    // The new group gets ID 5, after the seeded IDs 1 to 4, and sits at the top level with
    // FatherId 0.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM ReportInfo WHERE ID=5 AND Name='财务' AND FatherId=0")), 1);
    QVERIFY(node(5));
    // A new report goes under the current item, here group 3, so its row has FatherId 3 and its
    // tree node is a child of node 3.
    m_form->TreeView1->setCurrentItem(node(3));
    m_form->NewRExecute();
    QCOMPARE(count(QStringLiteral("SELECT FatherId FROM ReportInfo WHERE ID=6 AND Name='月报'")), 3);
    QCOMPARE(node(6)->parent(), node(3));
}

void TestReportDesigner::sameNamedReportsActOnTheirOwnId()
{
    // Double-clicking report 4 opens that report and not report 2 of the same name: its own
    // statement appears in Memo1.
    m_form->TreeView1DblClick(node(4));
    QCOMPARE(m_form->FCurrentReportId, 4);
    QCOMPARE(m_form->Memo1->toPlainText(), QStringLiteral("SELECT * FROM Product"));
    m_form->TreeView1->setCurrentItem(node(4));
    ScriptedDialogs dialogs(Dialogs::Yes);
    // Answered Yes, the delete removes only report 4's config row and its right on ModuleNO 4.
    // Report 2 and group 3 stay, and because report 4 was the open report, the form falls back to
    // no open report with an empty Memo1.
    m_form->DelRExecute();
    QCOMPARE(dialogs.lastText(), QStringLiteral("确实要删除当前组及其包括的报表吗？"));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM ReportConfig WHERE GroupID=2")), 1);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM ReportConfig WHERE GroupID=4")), 0);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM ReportInfo WHERE ID IN (2, 3)")), 2);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM RolePopedomSet WHERE MainID=88 AND ModuleNO=2")), 1);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM RolePopedomSet WHERE MainID=88 AND ModuleNO=4")), 0);
    QCOMPARE(m_form->FCurrentReportId, 0);
    QVERIFY(m_form->Memo1->toPlainText().isEmpty());
    QVERIFY(!node(4));
}

void TestReportDesigner::deletingAGroupTakesItsReports()
{
    // Group 1 holds report 2. The first delete is answered No and changes nothing. The second is
    // answered Yes and removes the group and its report (4 rows to 2), report 2's config row (2 to
    // 1) and its right (2 to 1).
    m_form->TreeView1->setCurrentItem(node(1));
    ScriptedDialogs no(Dialogs::No);
    m_form->DelRExecute();
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM ReportInfo")), 4);
    ScriptedDialogs yes(Dialogs::Yes);
    m_form->DelRExecute();
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM ReportInfo")), 2);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM ReportConfig")), 1);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM RolePopedomSet WHERE MainID=88")), 1);
}

void TestReportDesigner::renameQuotesTheName()
{
    QTreeWidgetItem *item = node(4);
    // The name with a single quote must be stored exactly as typed, and only row 4 changes
    // although row 2 had the same old name.
    item->setText(0, QStringLiteral("O'Neil"));   // what a confirmed in-place edit does
    QCOMPARE(DM->ADOConnection1.scalar(QStringLiteral("SELECT Name FROM ReportInfo WHERE ID=4")).toString(),
             QStringLiteral("O'Neil"));
    QCOMPARE(DM->ADOConnection1.scalar(QStringLiteral("SELECT Name FROM ReportInfo WHERE ID=2")).toString(),
             QStringLiteral("日报"));
}

void TestReportDesigner::designSavedAndCancelled()
{
    // Answers every message box and records its text, which is read after the save.
    ScriptedDialogs dialogs;
    m_form->TreeView1->setCurrentItem(node(2));
    m_form->TreeView1DblClick(node(1));   // a double click on a group changes nothing
    QCOMPARE(m_form->FCurrentReportId, 2);
    m_form->TreeView1DblClick(node(2));
    // Report 2's design holds one control, the Edit001 row seeded in init.
    QCOMPARE(m_form->customClass()->controls().size(), 1);
    // chooseKind sets the global ChosenKind to 0 and returns true to confirm the choice;
    // AddCExecute then adds a row for the new control, two in all.
    m_form->chooseKind = [] {
        ChosenKind = 0;
        return true;
    };
    m_form->AddCExecute();
    QCOMPARE(m_form->ADOQuery1.recordCount(), 2);
    // Attributes typed into the grid, a moved control and both statements, saved together.
    QVERIFY(m_form->ADOQuery1.locate(QStringLiteral("KJName"), {QStringLiteral("Edit001")}));
    m_form->ADOQuery1.edit();
    m_form->ADOQuery1.fieldByName(QStringLiteral("Default")).setValue(QStringLiteral("MONTH"));
    m_form->ADOQuery1.post();
    QWidget *edit = m_form->surface()->findChild<QWidget *>(QStringLiteral("Edit001"));
    // Moving the widget on the design surface is what SaveExecute must write back as KJLeft and
    // KJTop.
    edit->move(70, 80);
    m_form->Memo1->setPlainText(QStringLiteral("SELECT * FROM [Order] WHERE Name='x'"));
    m_form->SaveExecute();
    // What was saved, and who may run it (the fixture's role 1).
    QVERIFY2(dialogs.lastText().startsWith(QStringLiteral("报表“日报”已保存：前段SQL、后段SQL和2个条件组件。"))
                 && dialogs.lastText().contains(QStringLiteral("系统管理员")),
             qPrintable(dialogs.lastText()));
    // Read straight from the table, so these values show what the save wrote and not what the form
    // holds.
    const auto rows = DM->ADOConnection1.rows(QStringLiteral("SELECT KJLeft, KJTop, [Default] FROM ReportConfig WHERE GroupID=2 AND KJName='Edit001'"));
    QCOMPARE(rows.first().value(0).toInt(), 70);
    QCOMPARE(rows.first().value(1).toInt(), 80);
    QCOMPARE(rows.first().value(2).toString(), QStringLiteral("MONTH"));
    QCOMPARE(DM->ADOConnection1.scalar(QStringLiteral("SELECT frontSQL FROM ReportInfo WHERE ID=2")).toString(),
             QStringLiteral("SELECT * FROM [Order] WHERE Name='x'"));
    // The control added with kind 0 is named Label001 on the surface.
    QCOMPARE(m_form->surface()->findChild<QWidget *>(QStringLiteral("Label001"))->y(), 15);
    // Cancel drops what the grid holds and what was moved since.
    m_form->ADOQuery1.edit();
    // This grid edit and the move below come after the save; UndelBtnExecute must discard both, so
    // Edit001 returns to the saved 70,80 and no row holds CS 'lost'.
    m_form->ADOQuery1.fieldByName(QStringLiteral("CS")).setValue(QStringLiteral("lost"));
    m_form->ADOQuery1.post();
    m_form->surface()->findChild<QWidget *>(QStringLiteral("Edit001"))->move(5, 5);
    m_form->UndelBtnExecute();
    QCOMPARE(m_form->surface()->findChild<QWidget *>(QStringLiteral("Edit001"))->pos(), QPoint(70, 80));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM ReportConfig WHERE CS='lost'")), 0);
}

QString TestReportDesigner::exportTo(const QString &name)
{
    // The name is appended to the folder path as given. The hook is read inside the click below,
    // while path still exists.
    const QString path = m_fixture->folder().path() + name;
    m_form->chooseExportFile = [&] { return path; };
    // Exports all designs to the path the hook returns.
    m_form->dxBarLargeButton4Click();
    return path;
}

void TestReportDesigner::exportThenImportRestores()
{
    ScriptedDialogs dialogs(Dialogs::Yes);
    // A name with no extension gets .qzv added, and exporting shows no message box at all.
    const QString path = exportTo(QStringLiteral("designs"));
    QVERIFY(QFile::exists(path + QStringLiteral(".qzv")));
    QVERIFY(dialogs.shown().isEmpty());
    // A name that already has another ending is written exactly as given.
    exportTo(QStringLiteral("all.QZV.bak"));
    QVERIFY(QFile::exists(m_fixture->folder().path() + QStringLiteral("all.QZV.bak")));

    // Another design in between: the import replaces it, and a right of an ID
    // now naming another report goes.
    m_fixture->exec({QStringLiteral("DELETE FROM ReportInfo WHERE ID=4"),
                     QStringLiteral("INSERT INTO ReportInfo (ID, Name, FatherId) VALUES (4, '别的', 3), (9, 'x', 0)"),
                     QStringLiteral("DELETE FROM ReportConfig")});
    // The import reads the first export; the Yes answer confirms the overwrite question, which is
    // shown first.
    m_form->chooseImportFile = [&] { return path + QStringLiteral(".qzv"); };
    m_form->dxBarLargeButton5Click();
    QCOMPARE(dialogs.shown().first().text, QStringLiteral("此操作将会覆盖已有所有的设计信息，是否继续导入？"));
    QCOMPARE(dialogs.lastText(), QStringLiteral("报表设计信息导入成功！"));
    // After the import only the exported rows remain: report 9 is gone, ID 4 is again the report
    // under group 3, and report 2's lastSQL and report 4's config row are back.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM ReportInfo")), 4);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM ReportInfo WHERE ID=4 AND Name='日报' AND FatherId=3")), 1);
    QCOMPARE(DM->ADOConnection1.scalar(QStringLiteral("SELECT lastSQL FROM ReportInfo WHERE ID=2")).toString(),
             QStringLiteral("ORDER BY ID"));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM ReportConfig WHERE GroupID=4 AND CS='ProductName'")), 1);
    // Report 2's right stays. The right on ModuleNO 4 is dropped because just before the import,
    // ID 4 named a different report.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM RolePopedomSet WHERE MainID=88 AND ModuleNO=2")), 1);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM RolePopedomSet WHERE MainID=88 AND ModuleNO=4")), 0);
    // The imported report is visible, with its group expanded.
    QVERIFY(node(4) && node(4)->parent()->isExpanded());
}

void TestReportDesigner::badImportsLeaveTheDesigns_data()
{
    // Each row names one way the import must fail; the test body applies it before or after the
    // export.
    QTest::addColumn<QString>("fault");
    QTest::newRow("wrong password") << "password";
    QTest::newRow("damaged file") << "damaged";
    QTest::newRow("hostile statement") << "hostile";
    QTest::newRow("hostile combo list") << "combo";
}

void TestReportDesigner::badImportsLeaveTheDesigns()
{
    QFETCH(QString, fault);
    // A lastSQL with a second statement is exported with the designs, so the import meets a
    // statement that is not a single query.
    if (fault == QLatin1String("hostile"))
        m_fixture->exec({QStringLiteral("UPDATE ReportInfo SET lastSQL='; DELETE FROM UserInfo' WHERE ID=4")});
    // A combo whose Default, the statement that fills its list, is not a query.
    if (fault == QLatin1String("combo"))
        m_fixture->exec({QStringLiteral("INSERT INTO ReportConfig (GroupID, KindID, [Number], KJName, [Default]) "
                                        "VALUES (4, 3, 1, 'Combo001', 'DROP TABLE UserInfo')")});
    QString path = exportTo(QStringLiteral("designs.qzv"));
    // Overwrites 64 bytes from the middle of the archive on, for example from byte 500 in a
    // 1000-byte file.
    if (fault == QLatin1String("damaged")) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        f.seek(f.size() / 2);
        f.write(QByteArray(64, 'x'));
    }
    // Changes the archive password in the settings after the export, so the import uses a
    // different password from the one the file was written with.
    if (fault == QLatin1String("password"))
        IniFile(SettingFilePath()).writeString(SettingKeys::UserSection, QStringLiteral("DesignArchivePassword"),
                                               QStringLiteral("other"));
    // A change made after the export. A failed import must leave it in place, which shows that
    // nothing from the file was written.
    m_fixture->exec({QStringLiteral("UPDATE ReportInfo SET Name='现在' WHERE ID=2")});
    ScriptedDialogs dialogs(Dialogs::Yes);
    m_form->chooseImportFile = [&] { return path; };
    m_form->dxBarLargeButton5Click();
    // Every fault ends in the failure message. For the two statement faults, the message also
    // names the report whose content was refused.
    QVERIFY2(dialogs.lastText().startsWith(QStringLiteral("报表设计信息导入失败！")), qPrintable(dialogs.lastText()));
    if (fault == QLatin1String("hostile") || fault == QLatin1String("combo"))
        QVERIFY(dialogs.lastText().contains(QStringLiteral("日报")));
    QCOMPARE(DM->ADOConnection1.scalar(QStringLiteral("SELECT Name FROM ReportInfo WHERE ID=2")).toString(),
             QStringLiteral("现在"));
    // Both rights of MainID 88 remain, so the failed import removed no right either.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM RolePopedomSet WHERE MainID=88")), 2);
}


// A new database has no report at all: right-clicking the empty tree offers
// 增加分组 (and nothing else), and the group it makes takes the first report.
void TestReportDesigner::firstGroupOfAnEmptyDatabase()
{
    // The windows are closed before the rows are deleted, so it is the new form, and not the one
    // from init, that loads the empty tree.
    m_fixture->closeWindows();
    m_fixture->exec({QStringLiteral("DELETE FROM ReportConfig"), QStringLiteral("DELETE FROM ReportInfo")});
    m_form = m_fixture->open<TfrmReportEdit>();
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
    QTreeWidget *tree = m_form->TreeView1;
    QCOMPARE(tree->topLevelItemCount(), 0);
    m_form->askName = [](const QString &) { return QStringLiteral("销售报表"); };

    // A right-click at the centre of the viewport hits no item on the empty tree.
    const QPoint at = tree->viewport()->rect().center();
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, tree->viewport()->mapToGlobal(at));
    QApplication::sendEvent(tree->viewport(), &click);
    QMenu *menu = m_form->PopupMenu1;
    QTRY_VERIFY(menu->isVisible());
    QStringList offered;
    // Only enabled actions that are not separators count as offered, so disabled report actions
    // may stay in the menu.
    for (QAction *a : menu->actions())
        if (!a->isSeparator() && a->isEnabled())
            offered << a->text();
    QCOMPARE(offered, QStringList{QStringLiteral("增加分组")});
    QAction *addGroup = nullptr;
    for (QAction *a : menu->actions())
        if (a->text() == QStringLiteral("增加分组"))
            addGroup = a;
    QVERIFY(addGroup);
    // Clicking the action inside the menu adds the group the way a user would; askName supplies
    // its name.
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(addGroup).center());
    QTRY_COMPARE(tree->topLevelItemCount(), 1);
    QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("销售报表"));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM ReportInfo WHERE FatherId = 0 AND Name = '销售报表'")), 1);

    // The group selected, 新增报表 now has a place to go.
    m_form->askName = [](const QString &) { return QStringLiteral("日报"); };
    // Clicking the new group selects it and sets FSelectedNodeId; the new report action needs that
    // selection.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(tree->topLevelItem(0)).center());
    QTRY_VERIFY(m_form->FSelectedNodeId != 0);
    QContextMenuEvent again(QContextMenuEvent::Mouse, tree->visualItemRect(tree->topLevelItem(0)).center(),
                            tree->viewport()->mapToGlobal(tree->visualItemRect(tree->topLevelItem(0)).center()));
    QApplication::sendEvent(tree->viewport(), &again);
    QTRY_VERIFY(menu->isVisible());
    // The new report action is expected first in the menu.
    QAction *newReport = menu->actions().first();
    QCOMPARE(newReport->text(), QStringLiteral("新增报表"));
    QVERIFY(newReport->isEnabled());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(newReport).center());
    // The report is stored under a group (FatherId not 0) once the click has been handled.
    QTRY_COMPARE(count(QStringLiteral("SELECT COUNT(*) FROM ReportInfo WHERE FatherId <> 0 AND Name = '日报'")), 1);
}

QTEST_MAIN(TestReportDesigner)
#include "tst_reportdesigner.moc"
