/*
 * Tests the lookup dictionary window, TfrmBaseInfo, against the shipped database. The tree has one
 * root with a child node for each list. Choosing a list node filters the grid to that list's
 * entries and makes them editable. Choosing the root leaves the last filter in place but locks the
 * grid. Entries added while a list is chosen are saved into that list, and a new list only shows
 * up the next time a window opens. Every test builds its windows through open(), which writes the
 * rights for module 501 first; cleanup() then deletes the windows, DM and the folder, in that
 * order.
 */
#include "foundation/DataModule.h"
#include "masterdata/BaseInfo.h"
#include "platform/widgets/DataGrid.h"
#include "tests/support/ProgramFolder.h"
#include <QLabel>
#include <QTreeWidget>
#include <QtTest>
#include <memory>

// The lookup dictionary on the shipped database.
class TestBaseInfo : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void treeListsTheLists();
    void gridShowsTheSelectedList();
    void rootCannotBeEdited();
    void editingFromTheRootMovesNothing();
    void newEntryLandsInTheSelectedList();
    void newListAppearsAtNextShowing();
    void listNodeKeepsTheRights();

private:
    TfrmBaseInfo *open(const QString &rights = QStringLiteral("111111"));
    QStringList shownNames(TfrmBaseInfo &w);
    QTreeWidgetItem *node(TfrmBaseInfo &w, const QString &text);

    std::unique_ptr<ProgramFolder> m_folder;
    // Every window that open() builds is kept here so cleanup() can delete it. A QPointer turns
    // null if its window is deleted some other way, and deleting null does nothing.
    QList<QPointer<TfrmBaseInfo>> m_windows;
};

void TestBaseInfo::init()
{
    // Each test gets a new ProgramFolder, and cleanup() resets it again.
    m_folder = std::make_unique<ProgramFolder>();
    QVERIFY(m_folder->connect());
    CurrentUserId = QStringLiteral("system");
    UserConfigFile = m_folder->path() + QStringLiteral("UserConfig/system.qzv");
}

void TestBaseInfo::cleanup()
{
    // The windows are deleted while DM still exists. DM is then deleted and set to nullptr so
    // nothing dangles into the next test.
    for (const auto &w : std::as_const(m_windows))
        delete w.data();
    m_windows.clear();
    delete DM;
    DM = nullptr;
    m_folder.reset();
}

TfrmBaseInfo *TestBaseInfo::open(const QString &rights)
{
    // The rights are written before the window is constructed so that the window sees the value
    // this test asked for. listNodeKeepsTheRights depends on this.
    DM->ADOConnection1.exec(QStringLiteral("UPDATE RolePopedomSet SET Popedom = :p WHERE ModuleNO = 501"),
                            {{QStringLiteral("p"), rights}});
    auto *w = new TfrmBaseInfo;
    m_windows << w;
    w->show();
    // FormActivate is called directly, so the test does not depend on the window actually becoming
    // active.
    w->FormActivate();
    return w;
}

QStringList TestBaseInfo::shownNames(TfrmBaseInfo &w)
{
    QStringList names;
    // Reads SystemName from every record of AdoItem by row index. The result therefore follows the
    // dataset's current filter and order.
    const int f = w.AdoItem->fieldByName(QStringLiteral("SystemName")).index();
    for (int r = 0; r < w.AdoItem->recordCount(); ++r)
        names << w.AdoItem->valueAt(r, f).toString();
    return names;
}

QTreeWidgetItem *TestBaseInfo::node(TfrmBaseInfo &w, const QString &text)
{
    // MatchRecursive is needed because the list nodes are children of the root. The function
    // returns the first exact match, or nullptr when nothing matches.
    const auto found = w.TreeView1->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

void TestBaseInfo::treeListsTheLists()
{
    TfrmBaseInfo &w = *open();
    QCOMPARE(w.TreeView1->topLevelItemCount(), 1);
    QTreeWidgetItem *root = w.TreeView1->topLevelItem(0);
    QCOMPARE(root->text(0), QStringLiteral("设置基础资料"));
    // The shipped database holds nine lists.
    QCOMPARE(root->childCount(), 9);
    QStringList lists;
    for (int i = 0; i < root->childCount(); ++i)
        lists << root->child(i)->text(0);
    QStringList sorted = lists;
    // Sorts a copy case-insensitively. If it equals the tree's own order, the children came out
    // sorted by name.
    std::sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    QCOMPARE(lists, sorted);   // in the database's order of the names
    QVERIFY(root->isExpanded());
    // On opening, the first list is already chosen, not the root.
    QCOMPARE(w.TreeView1->currentItem(), root->child(0));
}

void TestBaseInfo::gridShowsTheSelectedList()
{
    TfrmBaseInfo &w = *open();
    w.TreeView1->setCurrentItem(node(w, QStringLiteral("问题处理状态")));
    QCOMPARE(shownNames(w), (QStringList{"未处理", "处理中", "已处理"}));   // by SystemNO
    QCOMPARE(w.StatusPanel0->text(), QStringLiteral("  记录数：3"));
    QVERIFY(w.bbAdd->isEnabled());
    QVERIFY(!w.DBGrid1->isReadOnly());
    QStringList titles;
    for (const DataGridColumn *c : w.DBGrid1->visualColumns())
        titles << c->title();
    QCOMPARE(titles, (QStringList{"项目编号", "项目名称", "备注"}));
}

void TestBaseInfo::rootCannotBeEdited()
{
    TfrmBaseInfo &w = *open();
    w.TreeView1->setCurrentItem(node(w, QStringLiteral("计量单位")));
    const QStringList before = shownNames(w);
    // Going from a list to the root locks the grid and disables adding, while the previous list's
    // rows stay shown.
    w.TreeView1->setCurrentItem(w.TreeView1->topLevelItem(0));
    QVERIFY(!w.bbAdd->isEnabled());
    QVERIFY(w.DBGrid1->isReadOnly());
    QVERIFY(!w.DBGrid1->appendAllowed());
    QCOMPARE(shownNames(w), before);   // the filter stays
}

void TestBaseInfo::editingFromTheRootMovesNothing()
{
    TfrmBaseInfo &w = *open();
    w.TreeView1->setCurrentItem(node(w, QStringLiteral("问题处理状态")));
    w.TreeView1->setCurrentItem(w.TreeView1->topLevelItem(0));
    // Edit and save pressed while the root is chosen. The counts below show that no row moved to
    // the root's name and none left 问题处理状态.
    w.bbEditClick();
    w.bbSaveClick();
    auto &c = DM->ADOConnection1;
    QCOMPARE(c.scalar(QStringLiteral("SELECT COUNT(*) FROM T_System WHERE SystemType = '问题处理状态'")).toInt(), 3);
    QCOMPARE(c.scalar(QStringLiteral("SELECT COUNT(*) FROM T_System WHERE SystemType = '设置基础资料'")).toInt(), 0);
    w.TreeView1->setCurrentItem(node(w, QStringLiteral("问题处理状态")));
    QCOMPARE(shownNames(w), (QStringList{"未处理", "处理中", "已处理"}));
}

void TestBaseInfo::newEntryLandsInTheSelectedList()
{
    TfrmBaseInfo &w = *open();
    w.TreeView1->setCurrentItem(node(w, QStringLiteral("颜色")));
    DataSet &ds = *w.AdoItem;
    w.bbAddClick();
    ds.fieldByName(QStringLiteral("SystemNO")).setValue(QStringLiteral("01"));
    ds.fieldByName(QStringLiteral("SystemName")).setValue(QStringLiteral("红"));
    ds.post();
    w.bbAddClick();
    ds.fieldByName(QStringLiteral("SystemNO")).setValue(QStringLiteral("02"));
    // Both rows have the same name but different SystemNO values, and both reach the table with
    // the single save that follows.
    ds.fieldByName(QStringLiteral("SystemName")).setValue(QStringLiteral("红"));   // names may repeat
    ds.post();
    w.bbSaveClick();
    QCOMPARE(DM->ADOConnection1.scalar(QStringLiteral("SELECT COUNT(*) FROM T_System WHERE SystemType = '颜色' AND SystemName = '红'")).toInt(), 2);
    QCOMPARE(shownNames(w), (QStringList{"红", "红"}));
}

void TestBaseInfo::newListAppearsAtNextShowing()
{
    // A row whose name equals its own SystemType, so the tree shows 基础类型 as a list.
    DM->ADOConnection1.exec(QStringLiteral("INSERT INTO T_System (SystemNO, SystemName, SystemType) VALUES ('00', '基础类型', '基础类型')"));
    {
        TfrmBaseInfo &w = *open();
        w.TreeView1->setCurrentItem(node(w, QStringLiteral("基础类型")));
        w.bbAddClick();
        w.AdoItem->fieldByName(QStringLiteral("SystemNO")).setValue(QStringLiteral("10"));
        w.AdoItem->fieldByName(QStringLiteral("SystemName")).setValue(QStringLiteral("包装方式"));
        w.bbSaveClick();
        // The entry just saved names a new list, but this window's tree was built earlier, so that
        // list is missing until another window is opened.
        QVERIFY(!node(w, QStringLiteral("包装方式")));   // not before the next showing
    }
    TfrmBaseInfo &again = *open();
    QVERIFY(node(again, QStringLiteral("包装方式")));
}

void TestBaseInfo::listNodeKeepsTheRights()
{
    // Only the first character of the rights differs from the default "111111".
    TfrmBaseInfo &w = *open(QStringLiteral("011111"));
    // Passing through the root first checks that moving back to a list node does not re-enable
    // adding when the rights deny it.
    w.TreeView1->setCurrentItem(w.TreeView1->topLevelItem(0));
    w.TreeView1->setCurrentItem(node(w, QStringLiteral("颜色")));
    QVERIFY(!w.bbAdd->isEnabled());
    QVERIFY(w.DBGrid1->isReadOnly());
}

QTEST_MAIN(TestBaseInfo)
#include "tst_baseinfo.moc"
