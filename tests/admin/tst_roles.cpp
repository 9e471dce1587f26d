/*
 * Qt Test cases for the role-rights window TfrmRole, the user-rights window TfrmPopedom and the
 * AdminRights helpers behind them. Each test gets a new WindowFixture in init and drops it in
 * cleanup. Tests seed rows through exec, open windows through the fixture, drive them by calling
 * their click handlers or changing check states and dataset fields, and then read the database
 * back with scalar. ScriptedDialogs records the dialogs shown and answers them from a queue, so
 * refusals and confirmations are checked without a user.
 */
#include "admin/AdminRights.h"
#include "admin/Popedom.h"
#include "admin/Role.h"
#include "foundation/DataModule.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/UiError.h"
#include "tests/support/WindowFixture.h"
#include <QLineEdit>
#include <QListWidget>
#include <QTabBar>
#include <QTreeWidget>
#include <QtTest>

using TestUsers::Right;

// The role and user-rights windows on the shipped database: the administrator
// "system" holds role 1 with every right.
class TestRoles : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    // Data-driven pair: each row of operationList_data becomes one run of operationList;
    // tabCaptions_data and tabCaptions work the same way.
    void operationList_data();
    void operationList();
    void operationListInTheWindow();
    void userRightsRowSaysWhatItGrants();
    void grantAndRevokeAllFollowTheTabsMainModules();
    void syncMakesRowsForModulesAndReports();
    void refreshShowsReportsAddedSince();
    void addEditAndDeleteRoles();
    void emptyRoleNameIsRefused();
    void rolesOfAUserAddUpAtLogin();
    void lastAdministratorIsKept();
    void roleFormIsReadOnlyWithoutTheRight();
    void tabCaptions_data();
    void tabCaptions();
    void tabsKeepKeysOfTheirOwn();

private:
    // Returns the first value of a query run on DM's connection.
    QVariant scalar(const QString &sql) { return DM->ADOConnection1.scalar(sql); }
    // Selects the role node of that name (the form follows it).
    static void selectRole(TfrmRole *w, const QString &name);
    // Matches the tab's data, which holds the module name, not its caption, because captions are
    // rewritten by AdminRights::tabCaption; for example the data 系统(&S) is shown as 系统(&1).
    static void selectTab(TfrmRole *w, const QString &text);
    static QString ticks(const QListWidget *list);
    std::unique_ptr<WindowFixture> m_fx;
};

void TestRoles::init()
{
    m_fx = std::make_unique<WindowFixture>();
    // A failed check here fails the test before its body runs.
    QVERIFY(m_fx->isValid());
}

void TestRoles::cleanup()
{
    m_fx.reset();
}

void TestRoles::selectRole(TfrmRole *w, const QString &name)
{
    // MatchRecursive is needed because role nodes sit under a top-level node.
    const QList<QTreeWidgetItem *> found = w->TreeView1->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
    QVERIFY(!found.isEmpty());
    w->TreeView1->setCurrentItem(found.first());
}

void TestRoles::selectTab(TfrmRole *w, const QString &text)
{
    for (int i = 0; i < w->TabSet1->count(); ++i)
        if (w->TabSet1->tabData(i).toString() == text) {
            w->TabSet1->setCurrentIndex(i);
            return;
        }
    // Reached only when no tab carries that module name.
    QFAIL(qPrintable(QStringLiteral("no tab ") + text));
}

QString TestRoles::ticks(const QListWidget *list)
{
    QString s;
    for (int i = 0; i < list->count(); ++i)
        s += list->item(i)->checkState() == Qt::Checked ? QLatin1Char('1') : QLatin1Char('0');
    return s;
}

void TestRoles::operationList_data()
{
    // The first tick stands for browse, the rest for the module's operations.
    QTest::addColumn<QString>("toggled");   // the ticks right after the user's click
    QTest::addColumn<int>("clicked");
    QTest::addColumn<QString>("result");
    // popedom is the ticks without the browse tick: result 1010 gives popedom 010.
    QTest::addColumn<QString>("popedom");
    // The click on item 0 left browse unticked in 0101, so every operation is cleared as well,
    // giving 0000 and popedom 000.
    QTest::newRow("unticking browse clears every operation") << "0101" << 0 << "0000" << "000";
    // Item 2 was ticked while browse was off, so browse is ticked too: 0010 becomes 1010.
    QTest::newRow("ticking an operation ticks browse") << "0010" << 2 << "1010" << "010";
    QTest::newRow("ticking browse leaves the operations") << "1000" << 0 << "1000" << "000";
    QTest::newRow("unticking an operation keeps browse") << "1001" << 1 << "1001" << "001";
    // A module with no operations has only the browse item, so its popedom is empty.
    QTest::newRow("module without operations") << "1" << 0 << "1" << "";
    QTest::newRow("module without operations, off") << "0" << 0 << "0" << "";
}

void TestRoles::operationList()
{
    QFETCH(QString, toggled);
    QFETCH(int, clicked);
    QFETCH(QString, result);
    QFETCH(QString, popedom);
    QList<bool> in;
    for (const QChar c : toggled)
        in << (c == QLatin1Char('1'));
    // afterClick gets the ticks as they stand after the click plus the index clicked, and returns
    // the ticks the rule leaves.
    const QList<bool> out = AdminRights::afterClick(in, clicked);
    QString outText;
    for (bool b : out)
        outText += b ? QLatin1Char('1') : QLatin1Char('0');
    QCOMPARE(outText, result);
    QCOMPARE(AdminRights::popedomOf(out), popedom);
}

void TestRoles::operationListInTheWindow()
{
    // Another administrator, so that the rights of role 1 may change.
    m_fx->exec(TestUsers::roleRows(2, {{102, 1, true, QStringLiteral("11")}, {103, 1, true, QStringLiteral("1")}})
               + TestUsers::userRows(QStringLiteral("boss"), QStringLiteral("老板"), QStringLiteral("pw"), {2}));
    auto *w = m_fx->open<TfrmRole>();
    selectRole(w, QStringLiteral("系统管理员"));
    selectTab(w, QStringLiteral("系统(&S)"));
    DataSet &rows = w->AdoListData;
    // Moving the dataset to module 103 makes the check list show that module's operations.
    QVERIFY(rows.locate(QStringLiteral("ModuleNO"), {103}));
    QCOMPARE(w->CheckListBox1->item(0)->text(), QStringLiteral("浏览"));
    QCOMPARE(w->CheckListBox1->item(2)->text(), QStringLiteral("删除"));
    // Seven items: browse and six operations, matching the six-character Popedom checked below.
    QCOMPARE(ticks(w->CheckListBox1), QStringLiteral("1111111"));

    // Unticking "浏览" clears every operation and writes "0" for each.
    w->CheckListBox1->item(0)->setCheckState(Qt::Unchecked);
    QCOMPARE(ticks(w->CheckListBox1), QStringLiteral("0000000"));
    QCOMPARE(rows.fieldByName(QStringLiteral("Popedom")).asString(), QStringLiteral("000000"));
    QVERIFY(!rows.fieldByName(QStringLiteral("IsBrowse")).asBoolean());
    // A pending change enables saving and disables refreshing until it is saved or cancelled.
    QVERIFY(w->bbSave->isEnabled());
    QVERIFY(!w->bbRefresh->isEnabled());
    // Ticking an operation enables the module with it.
    w->CheckListBox1->item(2)->setCheckState(Qt::Checked);
    // Ticking item 2 ticked browse as well, and Popedom follows the operations only: 010000.
    QCOMPARE(ticks(w->CheckListBox1), QStringLiteral("1010000"));
    QCOMPARE(rows.fieldByName(QStringLiteral("Popedom")).asString(), QStringLiteral("010000"));

    // A module without operation characters: one item, Popedom stays empty.
    QVERIFY(rows.locate(QStringLiteral("ModuleNO"), {101}));
    QCOMPARE(w->CheckListBox1->count(), 1);
    QCOMPARE(w->CheckListBox1->item(0)->text(), QStringLiteral("启用此功能模块"));
    w->CheckListBox1->item(0)->setCheckState(Qt::Unchecked);
    QCOMPARE(rows.fieldByName(QStringLiteral("Popedom")).asString(), QString());

    // Enabling from the grid grants every operation, disabling clears them.
    QVERIFY(rows.locate(QStringLiteral("ModuleNO"), {106}));
    rows.edit();
    // Changing IsBrowse in the dataset, as the grid would, rewrites Popedom and the ticks: off
    // gives 0000, on gives 1111 with five ticks.
    rows.fieldByName(QStringLiteral("IsBrowse")).setValue(false);
    QCOMPARE(rows.fieldByName(QStringLiteral("Popedom")).asString(), QStringLiteral("0000"));
    rows.fieldByName(QStringLiteral("IsBrowse")).setValue(true);
    QCOMPARE(rows.fieldByName(QStringLiteral("Popedom")).asString(), QStringLiteral("1111"));
    QCOMPARE(ticks(w->CheckListBox1), QStringLiteral("11111"));

    // Saving writes the pending rows to RolePopedomSet; the queries below read them back.
    w->bbSaveClick();
    QCOMPARE(scalar(QStringLiteral("SELECT Popedom FROM RolePopedomSet WHERE RoleID=1 AND ModuleNO=103")).toString(), QStringLiteral("010000"));
    QCOMPARE(scalar(QStringLiteral("SELECT IsBrowse FROM RolePopedomSet WHERE RoleID=1 AND ModuleNO=101")).toInt(), 0);
    // With nothing pending, refresh is enabled again and save is not.
    QVERIFY(w->bbRefresh->isEnabled());
    QVERIFY(!w->bbSave->isEnabled());
}

// 用户权限 offers no right beyond opening it, and whoever opens it can give
// himself every role: its row says so, whole, where the administrator ticks it.
void TestRoles::userRightsRowSaysWhatItGrants()
{
    auto *w = m_fx->open<TfrmRole>();
    // A real size and exposure let the grid lay out its column widths before they are measured.
    w->resize(1000, 600);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    selectRole(w, QStringLiteral("系统管理员"));
    selectTab(w, QStringLiteral("系统(&S)"));
    DataGrid *g = w->DBGrid1;
    const int column = g->column(QStringLiteral("ModuleName")).section();
    QStringList shown;
    for (int row = 0; row < g->model()->rowCount(); ++row)
        shown << g->model()->index(row, column).data().toString();
    const QString text = QStringLiteral("用户权限（打开者可给任何用户授予全部权限，包括自己）");
    QVERIFY2(shown.contains(text), qPrintable(shown.join(QLatin1Char('|'))));
    // The column must be wider than the full text in the grid's font, otherwise the text is cut.
    QVERIFY2(g->columnWidth(column) > g->fontMetrics().horizontalAdvance(text), "the row's text is cut");
    QVERIFY(shown.contains(QStringLiteral("用户管理")));
}

void TestRoles::grantAndRevokeAllFollowTheTabsMainModules()
{
    // A main module numbered 12 after 1 to 8, and a report under a group: the
    // tabs are not numbered by their position.
    m_fx->exec({QStringLiteral("INSERT INTO [Module] (ModuleNO, ModuleName, Operation) VALUES (12, '测试组', '0')"),
                QStringLiteral("INSERT INTO [Module] (ModuleNO, ModuleName, Operation) VALUES (1205, '测试模块', 'AB')"),
                QStringLiteral("INSERT INTO ReportInfo (ID, [Name], FatherId) VALUES (1, '销售报表', 0)"),
                QStringLiteral("INSERT INTO ReportInfo (ID, [Name], FatherId) VALUES (2, '日报', 1)"),
                QStringLiteral("INSERT INTO Role (RoleID, RoleName) VALUES (2, '店员')")});
    auto *w = m_fx->open<TfrmRole>();
    // The new main module 12 takes the tab just before 报表查询, which stays last.
    QCOMPARE(w->TabSet1->tabData(w->TabSet1->count() - 2).toString(), QStringLiteral("测试组"));
    QCOMPARE(w->TabSet1->tabData(w->TabSet1->count() - 1).toString(), QStringLiteral("报表查询"));
    // Refresh creates rights rows for the new role 2 before it is selected.
    w->bbRefreshClick();
    selectRole(w, QStringLiteral("店员"));
    const int rows = scalar(QStringLiteral("SELECT COUNT(*) FROM RolePopedomSet WHERE RoleID=2")).toInt();
    // One row per module above 99 plus one for report 2; report group 1 gets none.
    QCOMPARE(rows, scalar(QStringLiteral("SELECT COUNT(*) FROM [Module] WHERE ModuleNO>99")).toInt() + 1);

    const QString roleOne = QStringLiteral("SELECT COUNT(*) FROM RolePopedomSet WHERE RoleID=1 AND IsBrowse<>0");
    const int roleOneEnabled = scalar(roleOne).toInt();
    // Granting all for the current role 2 writes at once: every row enabled and Popedom full for
    // each module's operations, 11 for module 1205 with operations AB, 111 for the report, 111111
    // for module 103.
    w->SelectAllClick(1);
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM RolePopedomSet WHERE RoleID=2 AND IsBrowse<>0")).toInt(), rows);
    QCOMPARE(scalar(QStringLiteral("SELECT Popedom FROM RolePopedomSet WHERE RoleID=2 AND ModuleNO=1205")).toString(), QStringLiteral("11"));
    QCOMPARE(scalar(QStringLiteral("SELECT Popedom FROM RolePopedomSet WHERE RoleID=2 AND MainID=88")).toString(), QStringLiteral("111"));
    QCOMPARE(scalar(QStringLiteral("SELECT Popedom FROM RolePopedomSet WHERE RoleID=2 AND ModuleNO=103")).toString(), QStringLiteral("111111"));
    // Refresh stays enabled, so nothing is left pending.
    QVERIFY(w->bbRefresh->isEnabled());

    // Revoking clears every row and sets Popedom to zeros of the same length.
    w->SelectAllClick(0);
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM RolePopedomSet WHERE RoleID=2 AND IsBrowse<>0")).toInt(), 0);
    QCOMPARE(scalar(QStringLiteral("SELECT Popedom FROM RolePopedomSet WHERE RoleID=2 AND ModuleNO=1205")).toString(), QStringLiteral("00"));
    // The other role is untouched.
    QCOMPARE(scalar(roleOne).toInt(), roleOneEnabled);
}

void TestRoles::syncMakesRowsForModulesAndReports()
{
    // Adds module 905, removes module 807, and adds report group 701 with report 702; 701 is also
    // the number of a module in tab 7.
    m_fx->exec({QStringLiteral("INSERT INTO [Module] (ModuleNO, ModuleName, Operation) VALUES (905, '新模块', 'C')"),
                QStringLiteral("DELETE FROM [Module] WHERE ModuleNO=807"),
                QStringLiteral("INSERT INTO ReportInfo (ID, [Name], FatherId) VALUES (701, '报表组', 0)"),
                QStringLiteral("INSERT INTO ReportInfo (ID, [Name], FatherId) VALUES (702, '月报', 701)")});
    auto *w = m_fx->open<TfrmRole>();
    // Opening alone changes no rows.
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM RolePopedomSet WHERE ModuleNO=905")).toInt(), 0);
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM RolePopedomSet WHERE ModuleNO=807")).toInt(), 1);

    // Refresh adds disabled rows for new modules under their main number, 9 for 905, and removes
    // the rows of deleted modules.
    w->bbRefreshClick();
    QCOMPARE(scalar(QStringLiteral("SELECT MainID FROM RolePopedomSet WHERE RoleID=1 AND ModuleNO=905")).toInt(), 9);
    QCOMPARE(scalar(QStringLiteral("SELECT IsBrowse FROM RolePopedomSet WHERE RoleID=1 AND ModuleNO=905")).toInt(), 0);
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM RolePopedomSet WHERE ModuleNO=807")).toInt(), 0);
    // A group gets no row; a report does, even when its number is a module's too.
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM RolePopedomSet WHERE MainID=88 AND ModuleNO=701")).toInt(), 0);
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM RolePopedomSet WHERE MainID=88 AND ModuleNO=702")).toInt(), 1);
    // The row of module 701 under main 7 stays, while the report group of the same number got none
    // under 88.
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM RolePopedomSet WHERE MainID=7 AND ModuleNO=701")).toInt(), 1);
    // A second run adds nothing.
    const int before = scalar(QStringLiteral("SELECT COUNT(*) FROM RolePopedomSet")).toInt();
    w->bbRefreshClick();
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM RolePopedomSet")).toInt(), before);

    // The report tab shows the report by name with its three operations.
    selectTab(w, QStringLiteral("报表查询"));
    // 88 is the main number the report tab shows.
    QCOMPARE(w->FMainID, 88);
    QCOMPARE(w->AdoListData.recordCount(), 1);
    QCOMPARE(w->AdoListData.fieldByName(QStringLiteral("ModuleName")).asString(), QStringLiteral("月报"));
    // Four items: browse and the report's three operations.
    QCOMPARE(w->CheckListBox1->count(), 4);
    QCOMPARE(w->CheckListBox1->item(1)->text(), QStringLiteral("查询"));
}

// With the 报表查询 tab shown, a report added since the window opened shows
// there after 刷新 (F5).
void TestRoles::refreshShowsReportsAddedSince()
{
    auto *w = m_fx->open<TfrmRole>();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // Looks the tab up by its data; the loop keeps the last match.
    int tab = -1;
    for (int i = 0; i < w->TabSet1->count(); ++i)
        if (w->TabSet1->tabData(i).toString() == QStringLiteral("报表查询"))
            tab = i;
    QVERIFY(tab >= 0);
    // A real mouse click, so the tab change arrives as a user's would; QTRY_COMPARE then waits for
    // it to be handled.
    QTest::mouseClick(w->TabSet1, Qt::LeftButton, {}, w->TabSet1->tabRect(tab).center());
    QTRY_COMPARE(w->FMainID, 88);
    QCOMPARE(w->AdoListData.recordCount(), 0);
    // The report is added after the window has loaded its rows, so only a refresh can show it.
    m_fx->exec({QStringLiteral("INSERT INTO ReportInfo (ID, [Name], FatherId) VALUES (701, '报表组', 0)"),
                QStringLiteral("INSERT INTO ReportInfo (ID, [Name], FatherId) VALUES (702, '月报', 701)")});
    w->DBGrid1->setFocus();
    // F5 on the grid is the refresh key.
    QTest::keyClick(w->DBGrid1, Qt::Key_F5);
    QTRY_COMPARE(w->AdoListData.recordCount(), 1);
    QCOMPARE(w->AdoListData.fieldByName(QStringLiteral("ModuleName")).asString(), QStringLiteral("月报"));
    // Refreshing keeps the report tab selected.
    QCOMPARE(w->TabSet1->currentIndex(), tab);
}

void TestRoles::addEditAndDeleteRoles()
{
    auto *w = m_fx->open<TfrmRole>();
    // A quote and a double quote in the name check that both reach the database unchanged.
    QString typed = QStringLiteral("店员 'A\"");
    // Replaces the edit dialog's modal run: the lambda fills in the name and applies. typed is
    // captured by reference, so reassigning it before the edit changes what the edit dialog gets.
    w->runEditDialog = [&typed](TfrmEditRole &d) {
        d.DBEdit1->setText(typed);
        d.Btn_ApplyClick();
        return d.result();
    };
    w->bbAddClick();
    QCOMPARE(scalar(QStringLiteral("SELECT RoleName FROM Role WHERE RoleID=2")).toString(), typed);
    QCOMPARE(w->TreeView1->currentItem()->text(0), typed);
    QCOMPARE(w->currentRoleID(), 2);
    // The new role has a rights row per module, none enabled.
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM RolePopedomSet WHERE RoleID=2")).toInt(),
             scalar(QStringLiteral("SELECT COUNT(*) FROM [Module] WHERE ModuleNO>99")).toInt());
    QVERIFY(w->AdoListData.recordCount() > 0);

    typed = QStringLiteral("仓库");
    w->bbEditClick();
    QCOMPARE(scalar(QStringLiteral("SELECT RoleName FROM Role WHERE RoleID=2")).toString(), QStringLiteral("仓库"));
    QCOMPARE(w->TreeView1->currentItem()->text(0), QStringLiteral("仓库"));

    // User system now holds role 2, so deleting the role must also remove that Popedom row.
    m_fx->exec({QStringLiteral("INSERT INTO Popedom (UserId, RoleID, IsHave) VALUES ('system', 2, 1)")});
    // The first confirmation is answered Cancel, so nothing is deleted.
    ScriptedDialogs sd(Dialogs::Cancel);
    w->bbDelClick();
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM Role WHERE RoleID=2")).toInt(), 1);
    QCOMPARE(sd.shown().size(), 1);
    // The text is compared exactly, spaces and carriage return included.
    QCOMPARE(sd.shown().first().text, QStringLiteral("用户将会失去与该角关联的权限，       \r确定要删除\"仓库\"角色吗？"));
    QCOMPARE(sd.shown().first().caption, QStringLiteral("系统提示"));
    // Queues Ok for the next confirmation, so the second delete goes through and removes the role,
    // its rights rows and its user rows.
    sd.enqueue(Dialogs::Ok);
    w->bbDelClick();
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM Role WHERE RoleID=2")).toInt(), 0);
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM RolePopedomSet WHERE RoleID=2")).toInt(), 0);
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM Popedom WHERE RoleID=2")).toInt(), 0);
    // Only the administrator role is left under the top-level node.
    QCOMPARE(w->TreeView1->topLevelItem(0)->childCount(), 1);
}

void TestRoles::emptyRoleNameIsRefused()
{
    auto *w = m_fx->open<TfrmRole>();
    ScriptedDialogs sd;
    w->runEditDialog = [](TfrmEditRole &d) {
        // Types three spaces; a name of blanks counts as empty.
        QTest::keyClicks(d.DBEdit1, QStringLiteral("   "));
        d.Btn_ApplyClick();
        return d.result();
    };
    w->bbAddClick();
    QCOMPARE(sd.lastText(), QStringLiteral("角色名称不能为空！"));
    QCOMPARE(sd.shown().last().caption, QStringLiteral("系统提示信息"));
    // The shipped role is still the only one, in the database and in the tree.
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM Role")).toInt(), 1);
    QCOMPARE(w->TreeView1->topLevelItem(0)->childCount(), 1);
}

void TestRoles::rolesOfAUserAddUpAtLogin()
{
    // Role 2 grants 100001 on module 103; role 3 grants 010 on 103 and has 106 disabled with 1111;
    // clerk starts without roles.
    m_fx->exec(TestUsers::roleRows(2, {{103, 1, true, QStringLiteral("100001")}})
               + TestUsers::roleRows(3, {{103, 1, true, QStringLiteral("010")}, {106, 1, false, QStringLiteral("1111")}})
               + TestUsers::userRows(QStringLiteral("clerk"), QStringLiteral("小王"), QStringLiteral("pw"), {}));
    auto *w = m_fx->open<TfrmPopedom>();
    // The new user has one row per role, none held.
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM Popedom WHERE UserId='clerk' AND IsHave=0")).toInt(), 3);
    const QList<QTreeWidgetItem *> node = w->TreeView1->findItems(QStringLiteral("[clerk] 小王"), Qt::MatchExactly | Qt::MatchRecursive);
    QCOMPARE(node.size(), 1);
    w->TreeView1->setCurrentItem(node.first());
    QCOMPARE(w->AdoListData.recordCount(), 3);
    for (const int role : {2, 3}) {
        QVERIFY(w->AdoListData.locate(QStringLiteral("RoleID"), {role}));
        QCOMPARE(w->AdoListData.fieldByName(QStringLiteral("RoleName")).asString(), QStringLiteral("R%1").arg(role));
        w->AdoListData.edit();
        w->AdoListData.fieldByName(QStringLiteral("IsHave")).setValue(true);
        w->AdoListData.post();
    }
    QVERIFY(w->bbSave->isEnabled());
    // Saving stores both grants; refresh enabled afterwards shows nothing is pending.
    w->bbSaveClick();
    QVERIFY(w->bbRefresh->isEnabled());

    QString stored;
    // The user id is given upper-case and still matches; the stored value it returns is what logIn
    // takes.
    QVERIFY(DM->CheckUserPassword(QStringLiteral("CLERK"), QStringLiteral("pw"), &stored));
    m_fx->logIn(stored);
    // The held roles' rights are combined: 100001 with 010 gives 110001.
    QCOMPARE(DM->GetModuleRights(QStringLiteral("103")), QStringLiteral("110001"));
    // A disabled module grants nothing, whatever its operations say.
    QCOMPARE(DM->GetModuleRights(QStringLiteral("106")), QStringLiteral("000000000000000000"));
}

void TestRoles::lastAdministratorIsKept()
{
    auto *w = m_fx->open<TfrmRole>();
    ScriptedDialogs sd;
    selectRole(w, QStringLiteral("系统管理员"));
    // guard returns false when the call raised a UI error; here revoking every right of the only
    // administrator role is refused.
    QVERIFY(!UiError::guard([w] { w->SelectAllClick(0); }));
    QVERIFY(sd.lastText().contains(AdminRights::noAdministratorMessage()));
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM RolePopedomSet WHERE RoleID=1 AND IsBrowse=0")).toInt(), 0);
    // Nothing half-written, and the changes wait to be cancelled.
    QVERIFY(w->bbCancel->isEnabled());
    w->bbCancelClick();
    QVERIFY(!w->AdoListData.hasPendingUpdates());

    // Ok confirms the delete, which is then refused for the same reason.
    sd.enqueue(Dialogs::Ok);
    QVERIFY(!UiError::guard([w] { w->bbDelClick(); }));
    QVERIFY(sd.lastText().contains(AdminRights::noAdministratorMessage()));
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM Role WHERE RoleID=1")).toInt(), 1);
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM Popedom WHERE RoleID=1")).toInt(), 1);

    // Another administrator makes the same change possible.
    m_fx->exec(TestUsers::roleRows(2, {{102, 1, true, QStringLiteral("11")}, {103, 1, true, QStringLiteral("1")}})
               + TestUsers::userRows(QStringLiteral("boss"), QStringLiteral("老板"), QStringLiteral("pw"), {2}));
    // With boss holding role 2 the count is 2.
    QCOMPARE(AdminRights::administratorCount(DM->ADOConnection1), 2);
    auto *p = m_fx->open<TfrmPopedom>();
    p->TreeView1->setCurrentItem(p->TreeView1->findItems(QStringLiteral("[system] 管理员"), Qt::MatchExactly | Qt::MatchRecursive).first());
    // locate on two fields takes a semicolon-separated field list and one value per field.
    QVERIFY(p->AdoListData.locate(QStringLiteral("UserId;RoleID"), {QStringLiteral("system"), 1}));
    p->AdoListData.edit();
    p->AdoListData.fieldByName(QStringLiteral("IsHave")).setValue(false);
    // Taking role 1 from system is now allowed because boss still holds administrator rights
    // through role 2.
    p->bbSaveClick();
    QCOMPARE(scalar(QStringLiteral("SELECT IsHave FROM Popedom WHERE UserId='system' AND RoleID=1")).toInt(), 0);

    // Now boss is the last one: taking his role is refused.
    const int shown = sd.shown().size();
    p->TreeView1->setCurrentItem(p->TreeView1->findItems(QStringLiteral("[boss] 老板"), Qt::MatchExactly | Qt::MatchRecursive).first());
    QVERIFY(p->AdoListData.locate(QStringLiteral("RoleID"), {2}));
    p->AdoListData.edit();
    p->AdoListData.fieldByName(QStringLiteral("IsHave")).setValue(false);
    p->AdoListData.post();
    QVERIFY(!UiError::guard([p] { p->bbSaveClick(); }));
    QCOMPARE(sd.shown().size(), shown + 1);
    QCOMPARE(scalar(QStringLiteral("SELECT IsHave FROM Popedom WHERE UserId='boss' AND RoleID=2")).toInt(), 1);
    // The refused change stays pending rather than being discarded.
    QVERIFY(p->AdoListData.hasPendingUpdates());
}

void TestRoles::roleFormIsReadOnlyWithoutTheRight()
{
    // With 01 on module 102, adding and editing roles are off and deleting is on; the 10 case
    // below shows the reverse.
    m_fx->logInWith(QStringLiteral("clerk"), {{102, 1, true, QStringLiteral("01")}});
    auto *w = m_fx->open<TfrmRole>();
    QVERIFY(!w->bbAdd->isEnabled());
    QVERIFY(!w->bbEdit->isEnabled());
    QVERIFY(w->bbDel->isEnabled());
    QVERIFY(w->DBGrid1->isReadOnly());
    QVERIFY(!w->CheckListBox1->isEnabled());
    QVERIFY(!w->TreeView1->property("menus").toBool());
    // The pop-up commands refuse however they are reached.
    const QString rights = QStringLiteral("SELECT COUNT(*) FROM RolePopedomSet WHERE IsBrowse<>0");
    const int before = scalar(rights).toInt();
    selectRole(w, QStringLiteral("系统管理员"));
    for (QAction *a : {w->SelectAll, w->DeleteAll, w->N1, w->N2}) {
        QVERIFY2(!a->isEnabled(), qPrintable(a->text()));
        // Triggering the disabled actions directly must still change nothing.
        a->trigger();
    }
    // The handlers called directly refuse as well.
    w->SelectAllClick(0);
    w->N1Click(0);
    QVERIFY(w->bbRefresh->isEnabled());   // nothing pending either
    QCOMPARE(scalar(rights).toInt(), before);

    m_fx->logInWith(QStringLiteral("clerk2"), {{102, 1, true, QStringLiteral("10")}});
    auto *w2 = m_fx->open<TfrmRole>();
    QVERIFY(w2->bbAdd->isEnabled());
    QVERIFY(!w2->bbDel->isEnabled());
    QVERIFY(!w2->DBGrid1->isReadOnly());
}

void TestRoles::tabCaptions_data()
{
    QTest::addColumn<QString>("moduleName");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("caption");
    // A tab's key is its index plus one: index 0 gets &1, and the module's own &S is removed.
    QTest::newRow("menu key replaced") << "系统(&S)" << 0 << "系统(&1)";
    QTest::newRow("another menu's same key") << "网店管理(&S)" << 6 << "网店管理(&7)";
    QTest::newRow("without a key") << "报表查询" << 8 << "报表查询(&9)";
    // Index 9 gets &0; index 10 gets no key and loses its own &Q.
    QTest::newRow("tenth tab") << "测试组" << 9 << "测试组(&0)";
    QTest::newRow("eleventh tab has none") << "其他(&Q)" << 10 << "其他";
    // A single & is dropped and a doubled one kept as a literal ampersand; index 2 adds &3.
    QTest::newRow("lone ampersand goes, a doubled one stays") << "库&存 R&&D" << 2 << "库存 R&&D(&3)";
}

void TestRoles::tabCaptions()
{
    QFETCH(QString, moduleName);
    QFETCH(int, index);
    QFETCH(QString, caption);
    QCOMPARE(AdminRights::tabCaption(moduleName, index), caption);
}

// Alt+S belongs to the main window's menus "系统(&S)" and "网店管理(&S)": a tab
// that claims it takes the key from the menu and switches tabs under the mouse.
void TestRoles::tabsKeepKeysOfTheirOwn()
{
    auto *w = m_fx->open<TfrmRole>();
    // Alt keys reach the window only while it is active.
    QVERIFY(QTest::qWaitForWindowActive(w));
    QSet<int> menuKeys;
    // Main modules, those with Operation 0, are the menus; their mnemonic keys are collected.
    for (const QString &menu : DM->ADOConnection1.column(QStringLiteral("SELECT ModuleName FROM [Module] WHERE Operation='0'")))
        menuKeys << QKeySequence::mnemonic(menu)[0].toCombined();
    QSet<int> tabKeys;
    for (int i = 0; i < w->TabSet1->count(); ++i) {
        const QKeySequence key = QKeySequence::mnemonic(w->TabSet1->tabText(i));
        // Each tab must have a key that is neither a menu's nor another tab's.
        QVERIFY2(!key.isEmpty(), qPrintable(w->TabSet1->tabText(i)));
        QVERIFY2(!menuKeys.contains(key[0].toCombined()), qPrintable(w->TabSet1->tabText(i)));
        QVERIFY2(!tabKeys.contains(key[0].toCombined()), qPrintable(w->TabSet1->tabText(i)));
        tabKeys << key[0].toCombined();
    }

    selectRole(w, QStringLiteral("系统管理员"));
    selectTab(w, QStringLiteral("工具(&T)"));
    w->DBGrid1->setFocus();
    // Alt+S belongs to no tab, so the tab and its main number 2 must stay.
    QTest::keyClick(w->DBGrid1, Qt::Key_S, Qt::AltModifier);
    // A short wait lets any shortcut the key press triggers be processed.
    QTest::qWait(20);
    QCOMPARE(w->TabSet1->tabData(w->TabSet1->currentIndex()).toString(), QStringLiteral("工具(&T)"));
    QCOMPARE(w->FMainID, 2);
    // Its own key: the seventh tab, 网店管理, with its modules.
    QTest::keyClick(w->DBGrid1, Qt::Key_7, Qt::AltModifier);
    QTRY_COMPARE(w->FMainID, 7);
    QCOMPARE(w->TabSet1->tabData(w->TabSet1->currentIndex()).toString(), QStringLiteral("网店管理(&S)"));
    // Module 701 is listed under the seventh tab.
    QVERIFY(w->AdoListData.locate(QStringLiteral("ModuleNO"), {701}));
}

QTEST_MAIN(TestRoles)
#include "tst_roles.moc"
