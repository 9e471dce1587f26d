/*
 * Exercises the rule designer window TfrmCJRule against a fresh database and program folder from
 * WindowFixture. It covers building the tree from CJRule, adding, renaming and deleting nodes,
 * filling field rows in CJRuleConfig from a table's columns, saving, and exporting and importing
 * rule archives. Most tests seed rows with seedRules, open the window through openForm, and then
 * drive it either by calling its handlers or by simulated mouse and key input. They compare the
 * tables through dump or direct queries. Dialogs and name prompts are answered by scripted objects
 * that answer only while they are alive. Archive tests also check that TempPath is left empty.
 */
#include "foundation/DataModule.h"
#include "foundation/Prompt.h"
#include "foundation/RarCompress.h"
#include "orders/rules/forms/CJRule.h"
#include "platform/db/DbError.h"
#include "platform/db/RecordsetFile.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/Dialogs.h"
#include "tests/support/Archivers.h"
#include "tests/support/Bounded.h"
#include "tests/support/MadeFiles.h"
#include "tests/support/TestArchives.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TypeText.h"
#include "tests/support/WindowFixture.h"
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QSqlRecord>
#include <QTreeWidget>
#include <QtTest>
#include <memory>

// The rule designer on a fresh program folder: the tree, names, deleting,
// field rows, saving, and the archive with the real archiver programs.
class TestCJRule : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void treeOfAnyDepth();
    void firstRuleMadeByHand();
    void duplicateNamesAreRefused();
    void deletingRemovesTheWholeSubtree();
    void refreshAddsOnlyMissingFields();
    void refreshRefusesBadTableNames_data();
    void refreshRefusesBadTableNames();
    void saveWritesSettingsAndRowsTogether();
    void archiveRoundTripRestoresEveryColumn();
    void importOfNamesOnlyKeepsDefaults();
    void badArchiveChangesNothing_data();
    void badArchiveChangesNothing();
    void hostileArchivesStoreNothing_data();
    void hostileArchivesStoreNothing();
    void windowOpensWhateverTheTableHolds();
    void tickCellsToggleOnceAClick();
    void pasteGoesIntoTheCell();

private:
    // Opens the designer through the fixture; every test gets its window this way.
    TfrmCJRule *openForm();
    // Renders a whole table as text lines, so two snapshots can be compared with one QCOMPARE.
    static QStringList dump(const QString &table);
    QString tempFile(const QString &name) const { return m_fixture->folder().filePath(name); }
    // Creates the four rules and two field rows that most tests start from.
    void seedRules();
    // Created anew in init and released in cleanup, so no table row or file carries over from one
    // test to the next.
    std::unique_ptr<WindowFixture> m_fixture;
};

void TestCJRule::init()
{
    m_fixture = std::make_unique<WindowFixture>();
    // An invalid fixture stops init here, before any table, window or archiver is used.
    QVERIFY(m_fixture->isValid());
    // The archive tests compress and extract through these programs, so they are placed in the
    // program folder before each test.
    Archivers::installInto(AppPath);
}

void TestCJRule::cleanup()
{
    // Releasing the fixture ends this test's folder and database; the next init builds new ones.
    m_fixture.reset();
}

TfrmCJRule *TestCJRule::openForm()
{
    return m_fixture->open<TfrmCJRule>();
}

QStringList TestCJRule::dump(const QString &table)
{
    QStringList rows;
    for (const QSqlRecord &r : DM->ADOConnection1.rows(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" ORDER BY ID"))) {
        QStringList values;
        for (int i = 0; i < r.count(); ++i)
            values << (r.isNull(i) ? QStringLiteral("<null>") : r.value(i).toString());
        rows << values.join(QLatin1Char('|'));
    }
    return rows;
}

// Group 1 "订单" > rule 2 "列表" (every column set) > rule 3 "明细"; group 4 "商品".
void TestCJRule::seedRules()
{
    // Rows 1 and 4 have FatherId 0 and so are top-level. Row 2 hangs under 1, and row 3 under 2.
    // Row 2 fills every column, and its last value 'done''' stores done' through SQL quote
    // doubling. Field row 10 belongs to rule 2 and field row 11 to rule 3, so deleting group 1
    // must remove both.
    m_fixture->exec({
        "INSERT INTO CJRule VALUES (1, '订单', 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 0, 0, 0, NULL)",
        "INSERT INTO CJRule VALUES (2, '列表', 1, 'list.htm', 'Order', 0, 'OrderNO', 'K1', 'c1', 'c2', 'c3', 'c4', 'cyc', "
        "'td', 'td1', 1, 1, 0, 'done''')",
        "INSERT INTO CJRule (ID, Name, FatherId, URL) VALUES (3, '明细', 2, 'detail.htm')",
        "INSERT INTO CJRule (ID, Name, FatherId) VALUES (4, '商品', 0)",
        "INSERT INTO CJRuleConfig VALUES (10, 2, 1, 'OrderNO', 1, 1, 1, '<b>', '</b>', 9, 'b2', 'e2', 7, 'Plus-2', '旗子', "
        "'x', 'def', 1, 1, 1, 1)",
        "INSERT INTO CJRuleConfig (ID, GroupID, OrderID, FieldName) VALUES (11, 3, 1, 'Memo')",
    });
}

void TestCJRule::treeOfAnyDepth()
{
    seedRules();
    TfrmCJRule *f = openForm();
    // Two or more nodes: the second in tree order is selected.
    QCOMPARE(f->TreeView1->currentItem()->text(0), QStringLiteral("列表"));
    QCOMPARE(f->FCurrentNodeId, QStringLiteral("2"));

    // "新增规则" on the nested rule makes a rule one level deeper.
    f->TreeView1->setCurrentItem(f->findNode(QStringLiteral("明细")));
    {
        Prompt::ScriptedText answer([](const QString &prompt, QString *text) {
            // QCOMPARE returns from the function it is in, which would not compile inside a lambda
            // that returns bool. The checks are therefore wrapped in a void lambda that is called
            // at once.
            [&] { QCOMPARE(prompt, QStringLiteral("请输入采集规则名称：")); QCOMPARE(*text, QStringLiteral("NewName")); }();
            *text = QStringLiteral("第四层");
            return true;
        });
        f->NewRExecute();
    }
    QTreeWidgetItem *deep = f->findNode(QStringLiteral("第四层"));
    QVERIFY(deep);
    QCOMPARE(deep->parent()->text(0), QStringLiteral("明细"));
    QCOMPARE(deep->parent()->parent()->parent()->text(0), QStringLiteral("订单"));
    // The parent is the node that was current (明细, ID 3). The new ID 5 is the next one after the
    // seeded IDs 1 to 4.
    QCOMPARE(DM->ADOConnection1.scalar("SELECT FatherId FROM CJRule WHERE Name='第四层'").toInt(), 3);
    QCOMPARE(DM->ADOConnection1.scalar("SELECT ID FROM CJRule WHERE Name='第四层'").toInt(), 5);

    // The pop-up menu follows the node's level; an empty answer adds nothing.
    QVERIFY(!f->prepareContextMenu(nullptr));
    // 商品 is a top-level group. It can take a new rule or a new group, but the menu offers no
    // delete for it.
    QVERIFY(f->prepareContextMenu(f->findNode(QStringLiteral("商品"))));
    QVERIFY(f->NewReport->isEnabled() && f->AddGroup1->isEnabled() && !f->DelReport->isEnabled());
    // The nested rule reverses this: no new rule, but delete and rename are offered.
    QVERIFY(f->prepareContextMenu(deep));
    QVERIFY(!f->NewReport->isEnabled() && f->DelReport->isEnabled() && f->RenameReport->isEnabled());
    // The prompt is confirmed with an empty name. The count stays at 5: four seeded rules plus
    // 第四层.
    Prompt::ScriptedText empty([](const QString &, QString *text) { text->clear(); return true; });
    f->AddGroup1Click();
    QCOMPARE(DM->ADOConnection1.scalar("SELECT COUNT(*) FROM CJRule").toInt(), 5);
}

// A fresh database has no rules: 新增规则 asks for the name and puts the first
// node (a group) at the top level, the next one under it; a rule's settings
// take input only once it is opened.
void TestCJRule::firstRuleMadeByHand()
{
    ScriptedDialogs dialogs(Dialogs::No);
    TfrmCJRule *f = openForm();
    QCOMPARE(f->TreeView1->topLevelItemCount(), 0);
    QLineEdit *url = f->RzEdit1;
    // With no rule open, the settings edit takes no typing; the test types into it before any rule
    // exists.
    QTest::mouseClick(url, Qt::LeftButton);
    QTest::keyClicks(url, QStringLiteral("list.htm"));
    QVERIFY2(url->text().isEmpty(), "typed into the settings of no rule");

    QStringList prompts;
    QStringList names{QStringLiteral("订单"), QStringLiteral("订单列表")};
    // Each prompt is recorded with its default text, and names are handed out in order: the first
    // click gets 订单, the second 订单列表.
    Prompt::ScriptedText answer([&](const QString &prompt, QString *text) {
        prompts << prompt + QLatin1Char('|') + *text;
        *text = names.takeFirst();
        return true;
    });
    // The toolbar button for NewR is clicked as a user would, rather than calling the handler.
    QWidget *newRule = f->dxBarManager1->widgetForAction(f->NewR);
    QTest::mouseClick(newRule, Qt::LeftButton);
    // QTRY polls, because the click may be handled after events are processed.
    QTRY_VERIFY(f->findNode(QStringLiteral("订单")));
    QCOMPARE(DM->ADOConnection1.scalar("SELECT FatherId FROM CJRule WHERE Name='订单'").toInt(), 0);
    // The new node is the current one: the next rule goes under it.
    QCOMPARE(f->TreeView1->currentItem()->text(0), QStringLiteral("订单"));
    QTest::mouseClick(newRule, Qt::LeftButton);
    QTRY_VERIFY(f->findNode(QStringLiteral("订单列表")));
    // Both prompts show the same question and the default text NewName.
    QCOMPARE(prompts, QStringList(2, QStringLiteral("请输入采集规则名称：|NewName")));
    QTreeWidgetItem *rule = f->findNode(QStringLiteral("订单列表"));
    QCOMPARE(rule->parent()->text(0), QStringLiteral("订单"));

    // Opened by double click, the rule takes its address and keeps it on 保存.
    f->TreeView1->expandAll();
    const QPoint at = f->TreeView1->visualItemRect(rule).center();
    QTest::mouseClick(f->TreeView1->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(f->TreeView1->viewport(), Qt::LeftButton, {}, at);
    // The settings edit becomes enabled only once the rule is open.
    QTRY_VERIFY(url->isEnabled());
    QTest::mouseClick(url, Qt::LeftButton);
    QTest::keyClicks(url, QStringLiteral("list.htm"));
    QTest::mouseClick(f->dxBarManager1->widgetForAction(f->Save), Qt::LeftButton);
    // The typed address reaches the database only through 保存.
    QTRY_COMPARE(DM->ADOConnection1.scalar("SELECT URL FROM CJRule WHERE Name='订单列表'").toString(), QStringLiteral("list.htm"));
    QVERIFY(dialogs.shown().isEmpty());
}

void TestCJRule::duplicateNamesAreRefused()
{
    seedRules();
    ScriptedDialogs dialogs;
    TfrmCJRule *f = openForm();
    // The name 明细 already belongs to rule 3, so AddGroup1Click must refuse it: one row stays, and
    // one dialog names the clash.
    Prompt::ScriptedText answer([](const QString &, QString *text) { *text = QStringLiteral("明细"); return true; });
    f->AddGroup1Click();
    QCOMPARE(DM->ADOConnection1.scalar("SELECT COUNT(*) FROM CJRule WHERE Name='明细'").toInt(), 1);
    QCOMPARE(dialogs.shown().size(), 1);
    QVERIFY(dialogs.lastText().contains(QStringLiteral("明细")));

    // Renaming onto another node's name: refused, the tree shows the stored name again.
    QTreeWidgetItem *goods = f->findNode(QStringLiteral("商品"));
    // Setting the text alone runs the rename check: the dialog count rises to 2, and the node
    // shows its stored name again.
    goods->setText(0, QStringLiteral("订单"));
    QCOMPARE(dialogs.shown().size(), 2);
    QCOMPARE(goods->text(0), QStringLiteral("商品"));
    QCOMPARE(DM->ADOConnection1.scalar("SELECT Name FROM CJRule WHERE ID=4").toString(), QStringLiteral("商品"));
    // A name with a quote is a name like any other; renaming a node to its own name is fine.
    goods->setText(0, QStringLiteral("O'Neil"));
    QCOMPARE(DM->ADOConnection1.scalar("SELECT Name FROM CJRule WHERE ID=4").toString(), QStringLiteral("O'Neil"));
    // Confirming a node's own current name shows no dialog; the count stays at 2.
    f->TreeView1Edited(goods, QStringLiteral("O'Neil"));
    QCOMPARE(dialogs.shown().size(), 2);
}

void TestCJRule::deletingRemovesTheWholeSubtree()
{
    seedRules();
    // Before deletion, an address of rule 3 is matched by FindCollectRule; after deletion, neither
    // rule 3's nor rule 2's address is matched.
    QVERIFY(DM->FindCollectRule(QStringLiteral("http://shop/detail.htm?id=1 <html>")));
    ScriptedDialogs dialogs(Dialogs::Yes);
    TfrmCJRule *f = openForm();
    // Opening rule 3 sets FRuleId to 3, so the test can check that deleting its ancestor clears
    // it.
    f->TreeView1DblClick(f->findNode(QStringLiteral("明细")));
    QCOMPARE(f->FRuleId, qint64(3));
    f->TreeView1->setCurrentItem(f->findNode(QStringLiteral("订单")));
    // The Yes answer confirms the question checked next. Rules 1, 2 and 3 and field rows 10 and 11
    // go, leaving only group 4.
    f->DelRExecute();
    QCOMPARE(dialogs.shown().first().text, QStringLiteral("确实要删除当前组及其包括的采集规则吗？"));
    QCOMPARE(dump("CJRule").size(), 1);
    QVERIFY(dump("CJRuleConfig").isEmpty());
    QVERIFY(!DM->FindCollectRule(QStringLiteral("http://shop/detail.htm?id=1 <html>")));
    QVERIFY(!DM->FindCollectRule(QStringLiteral("http://shop/list.htm <html>")));
    QCOMPARE(f->TreeView1->topLevelItemCount(), 1);
    // The opened rule went with it: nothing is saved to it any more.
    QCOMPARE(f->FRuleId, qint64(0));
    QVERIFY(!f->ADOQuery1.isActive());
    f->SaveExecute();
    QVERIFY(dump("CJRuleConfig").isEmpty());
}

void TestCJRule::refreshAddsOnlyMissingFields()
{
    seedRules();
    // Ok answers every question except those queued with enqueue.
    ScriptedDialogs dialogs(Dialogs::Ok);
    TfrmCJRule *f = openForm();
    // Opening rule 2 loads its settings: table name Order, CheckBox1 from the seeded flags, and
    // the quote kept in done'.
    f->TreeView1DblClick(f->findNode(QStringLiteral("列表")));
    QCOMPARE(f->RzEdit8->text(), QStringLiteral("Order"));
    QVERIFY(f->CheckBox1->isChecked());
    QCOMPARE(f->RzEdit11->text(), QStringLiteral("done'"));

    // First the answer Cancel: the list rule's own fields only.
    dialogs.enqueue(Dialogs::Cancel);
    f->AddRecExecute();
    QCOMPARE(dialogs.lastText(), QStringLiteral("是否继续添加数据表的字段？"));
    QCOMPARE(DM->ADOConnection1.column("SELECT FieldName FROM CJRuleConfig WHERE GroupID=2 ORDER BY OrderID"),
             (QStringList{"OrderNO", "SellTag", "Detail_URL"}));
    QCOMPARE(DM->ADOConnection1.column("SELECT OrderID FROM CJRuleConfig WHERE GroupID=2 ORDER BY OrderID"),
             (QStringList{"1", "2", "3"}));

    f->AddRecExecute();
    QStringList names = DM->ADOConnection1.column("SELECT FieldName FROM CJRuleConfig WHERE GroupID=2 ORDER BY OrderID");
    QVERIFY(names.size() > 10);
    QCOMPARE(names.mid(0, 3), (QStringList{"OrderNO", "SellTag", "Detail_URL"}));
    for (const char *left : {"OrderID", "ProductID", "Sheng", "ProductTextAll", "PostCode", "CostPrice"})
        QVERIFY2(!names.contains(QString::fromLatin1(left)), left);
    QVERIFY(names.contains(QStringLiteral("TaobaoName")));
    QCOMPARE(names.removeDuplicates(), 0);
    // Every row added after the first three carries isSaveM=1. With 40 names, for example, 37 rows
    // must match.
    QCOMPARE(DM->ADOConnection1.scalar("SELECT COUNT(*) FROM CJRuleConfig WHERE GroupID=2 AND isSaveM=1 AND OrderID>3").toInt(),
             names.size() - 3);
    // The panel shows the number of field rows of the open rule.
    QCOMPARE(f->Panel1->text(), QString::number(names.size()));

    // Twice: nothing more.
    const QStringList before = dump("CJRuleConfig");
    f->AddRecExecute();
    QCOMPARE(dump("CJRuleConfig"), before);
}

void TestCJRule::refreshRefusesBadTableNames_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("message");
    // A blank name is refused before any lookup. The other two are reported as missing, with the
    // name shown exactly as typed.
    QTest::newRow("blank") << "  " << "数据表名不能为空，请先填入！";
    QTest::newRow("unknown") << "NoSuchTable" << "数据表“NoSuchTable”不存在，请核对！";
    QTest::newRow("injection") << "Order; DROP TABLE CJRule" << "数据表“Order; DROP TABLE CJRule”不存在，请核对！";
}

void TestCJRule::refreshRefusesBadTableNames()
{
    QFETCH(QString, table);
    QFETCH(QString, message);
    seedRules();
    ScriptedDialogs dialogs(Dialogs::Ok);
    TfrmCJRule *f = openForm();
    // Rule 3 is opened so that the refused refresh can be checked against its single seeded field
    // row.
    f->TreeView1DblClick(f->findNode(QStringLiteral("明细")));
    f->RzEdit8->setText(table);
    f->AddRecExecute();
    QCOMPARE(dialogs.shown().size(), 1);
    QCOMPARE(dialogs.shown().first().text, message);
    // Each refusal is one dialog with caption 提示.
    QCOMPARE(dialogs.shown().first().caption, QStringLiteral("提示"));
    QCOMPARE(DM->ADOConnection1.scalar("SELECT COUNT(*) FROM CJRuleConfig WHERE GroupID=3").toInt(), 1);
}

void TestCJRule::saveWritesSettingsAndRowsTogether()
{
    seedRules();
    TfrmCJRule *f = openForm();
    f->TreeView1DblClick(f->findNode(QStringLiteral("明细")));
    f->RzEdit1->setText(QStringLiteral("it's.htm"));
    f->RzComboBox1->setCurrentIndex(1);
    f->CheckBox3->setChecked(true);
    // The field row lives only in the query until 保存.
    f->ADOQuery1.append();
    f->ADOQuery1.fieldByName("OrderID").setValue(2);
    f->ADOQuery1.fieldByName("FieldName").setValue("Qty");
    f->ADOQuery1.post();
    // Not written before "保存".
    QCOMPARE(DM->ADOConnection1.scalar("SELECT COUNT(*) FROM CJRuleConfig WHERE GroupID=3").toInt(), 1);

    // A failing field row leaves the settings unwritten too.
    m_fixture->exec({"CREATE TRIGGER refuse BEFORE INSERT ON CJRuleConfig WHEN NEW.FieldName = 'Dup' "
                     "BEGIN SELECT RAISE(ABORT, 'refused'); END"});
    f->ADOQuery1.append();
    f->ADOQuery1.fieldByName("FieldName").setValue("Dup");
    f->ADOQuery1.post();
    // After the thrown DbError, neither the URL nor the field rows have changed: settings and rows
    // are written together or not at all.
    QVERIFY_THROWS_EXCEPTION(DbError, f->SaveExecute());
    QCOMPARE(DM->ADOConnection1.scalar("SELECT URL FROM CJRule WHERE ID=3").toString(), QStringLiteral("detail.htm"));
    QCOMPARE(DM->ADOConnection1.scalar("SELECT COUNT(*) FROM CJRuleConfig WHERE GroupID=3").toInt(), 1);

    // Removing the refused row lets the same save succeed.
    f->ADOQuery1.last();
    f->ADOQuery1.deleteRecord();
    f->SaveExecute();
    QCOMPARE(DM->ADOConnection1.scalar("SELECT URL FROM CJRule WHERE ID=3").toString(), QStringLiteral("it's.htm"));
    QCOMPARE(DM->ADOConnection1.scalar("SELECT TableType FROM CJRule WHERE ID=3").toInt(), 1);
    QCOMPARE(DM->ADOConnection1.scalar("SELECT isCjHuoHao FROM CJRule WHERE ID=3").toInt(), 1);
    QCOMPARE(DM->ADOConnection1.column("SELECT FieldName FROM CJRuleConfig WHERE GroupID=3 ORDER BY OrderID"),
             (QStringList{"Memo", "Qty"}));
    // After saving, the query holds exactly the two stored rows, Memo and Qty.
    QCOMPARE(f->ADOQuery1.recordCount(), 2);
}

void TestCJRule::archiveRoundTripRestoresEveryColumn()
{
    seedRules();
    ScriptedDialogs dialogs(Dialogs::Yes);
    // Snapshots of both tables, which the import must restore exactly.
    const QStringList rules = dump("CJRule"), fields = dump("CJRuleConfig");
    TfrmCJRule *f = openForm();
    // The dialog is replaced. The returned path has no extension, and the export adds .qzv
    // (checked on the next line).
    f->askSaveFile = [this](const QString &) { return tempFile(QStringLiteral("rules")); };
    f->dxBarLargeButton4Click();
    // On failure, the message shows the text of the last dialog.
    QVERIFY2(QFileInfo::exists(tempFile("rules.qzv")), qPrintable(dialogs.lastText()));
    QVERIFY(dialogs.shown().isEmpty());
    // The export leaves nothing behind in TempPath.
    QVERIFY(QDir(TempPath).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());

    // Every table is changed so that the import has something to undo: the field rows are deleted,
    // the URL and isMaster of each rule are altered, and an extra rule 9 is added.
    m_fixture->exec({"DELETE FROM CJRuleConfig", "UPDATE CJRule SET URL='changed', isMaster=0",
                     "INSERT INTO CJRule (ID, Name, FatherId) VALUES (9, '多余', 0)"});
    f->askOpenFile = [this](const QString &) { return tempFile(QStringLiteral("rules.qzv")); };
    f->dxBarLargeButton5Click();
    QCOMPARE(dialogs.shown().last().text, QStringLiteral("采集规则设计信息导入成功！"));
    // Exact equality: the import replaces both tables, so rule 9 is gone as well.
    QCOMPARE(dump("CJRule"), rules);
    QCOMPARE(dump("CJRuleConfig"), fields);
    // The tree is rebuilt from the imported rows, with the parent of 明细 expanded.
    QVERIFY(f->findNode(QStringLiteral("明细"))->parent()->isExpanded());
    QVERIFY(!f->findNode(QStringLiteral("多余")));
    QVERIFY(QDir(TempPath).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
}

namespace {
// Packs recordset files under their names into an archive with the design password.
bool pack(const QString &archive, const QMap<QString, RecordsetFile::Content> &files, const QString &dir)
{
    // dir is joined to each file name without a separator, so callers pass it ending in '/'.
    TOBRARCompress rar;
    for (auto it = files.begin(); it != files.end(); ++it) {
        RecordsetFile::write(dir + it.key(), it.value());
        rar.SourceFiles << dir + it.key();
    }
    // The password that the import expects; the password test packs with a different one.
    rar.RARFileName = archive;
    rar.Password = DesignArchivePassword();
    return rar.Compress();
}

RecordsetFile::Content content(const QList<RecordsetFile::Column> &columns, const QList<QVariantList> &rows)
{
    RecordsetFile::Content c;
    c.columns = columns;
    for (const QVariantList &r : rows)
        c.records.push_back({QVector<QVariant>(r.begin(), r.end()), {}, DataSet::Unmodified});
    return c;
}

// Only four of CJRule's columns and three of CJRuleConfig's, so import must cope with files that
// lack columns.
const QList<RecordsetFile::Column> NameColumns{{"ID", Field::Integer}, {"Name", Field::String, 50},
                                               {"FatherId", Field::Integer}, {"URL", Field::String, 255}};
const QList<RecordsetFile::Column> FieldColumns{{"GroupID", Field::Integer}, {"OrderID", Field::Integer},
                                                {"FieldName", Field::String, 20}};
} // namespace

void TestCJRule::importOfNamesOnlyKeepsDefaults()
{
    QDir().mkpath(tempFile("src"));
    // Two rules and two field rows, written with the short column sets.
    QVERIFY(pack(tempFile("names.qzv"),
                 {{"CJRule.qzv", content(NameColumns, {{1, "组", 0, QVariant()}, {2, "规则", 1, "a.htm"}})},
                  {"CJRuleConfig.qzv", content(FieldColumns, {{2, 1, "OrderNO"}, {2, 2, "Qty"}})}},
                 tempFile("src/")));
    ScriptedDialogs dialogs(Dialogs::Yes);
    TfrmCJRule *f = openForm();
    f->askOpenFile = [this](const QString &) { return tempFile(QStringLiteral("names.qzv")); };
    f->dxBarLargeButton5Click();
    // Columns missing from the file are filled by the table: the three flags get 0, and the other
    // columns stay NULL.
    QCOMPARE(dump("CJRule").last(),
             QStringLiteral("2|规则|1|a.htm|<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>|0|0|0|<null>"));
    // isCyc, absent from the file, comes out as 0 for both rows.
    QCOMPARE(DM->ADOConnection1.column("SELECT FieldName || ':' || isCyc FROM CJRuleConfig WHERE GroupID=2 ORDER BY OrderID"),
             (QStringList{"OrderNO:0", "Qty:0"}));
}

void TestCJRule::badArchiveChangesNothing_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("wrong password") << "password";
    QTest::newRow("corrupt archive") << "corrupt";
    QTest::newRow("field file missing") << "missing";
    QTest::newRow("row does not copy") << "copy";
    QTest::newRow("damaged recordset") << "damaged";
}

void TestCJRule::badArchiveChangesNothing()
{
    QFETCH(QString, kind);
    seedRules();
    const QStringList rules = dump("CJRule"), fields = dump("CJRuleConfig");
    const QString archive = tempFile("bad.qzv");
    QDir().mkpath(tempFile("src"));
    const RecordsetFile::Content goodRules = content(NameColumns, {{1, "组", 0, QVariant()}});
    const RecordsetFile::Content goodFields = content(FieldColumns, {{1, 1, "OrderNO"}});
    // The files are valid, but the password is not the design password, so extraction fails.
    if (kind == "password") {
        TOBRARCompress rar;
        RecordsetFile::write(tempFile("src/CJRule.qzv"), goodRules);
        RecordsetFile::write(tempFile("src/CJRuleConfig.qzv"), goodFields);
        rar.SourceFiles = {tempFile("src/CJRule.qzv"), tempFile("src/CJRuleConfig.qzv")};
        rar.RARFileName = archive;
        rar.Password = QStringLiteral("other");
        QVERIFY(rar.Compress());
    } else if (kind == "corrupt") {
        // The bytes start like a zip file but are not an archive.
        TestFiles::write(archive, QByteArray("PK\x03\x04 not really an archive", 30));
    } else if (kind == "missing") {
        // The field file is left out, so only CJRule.qzv can be read.
        QVERIFY(pack(archive, {{"CJRule.qzv", goodRules}}, tempFile("src/")));
    } else if (kind == "copy") {
        // Two rules with one key: the second row fails after the tables were emptied.
        QVERIFY(pack(archive, {{"CJRule.qzv", content(NameColumns, {{1, "组", 0, QVariant()}, {1, "又一组", 0, QVariant()}})},
                               {"CJRuleConfig.qzv", goodFields}},
                     tempFile("src/")));
    } else {
        // pack writes both files into src. The field file is then cut to 10 bytes and packed
        // again, so the archive opens but the recordset inside cannot be read.
        QVERIFY(pack(archive, {{"CJRule.qzv", goodRules}, {"CJRuleConfig.qzv", goodFields}}, tempFile("src/")));
        QVERIFY(QFile::resize(tempFile("src/CJRuleConfig.qzv"), 10));
        TOBRARCompress rar;
        rar.SourceFiles = {tempFile("src/CJRule.qzv"), tempFile("src/CJRuleConfig.qzv")};
        rar.RARFileName = archive;
        rar.Password = DesignArchivePassword();
        QFile::remove(archive);
        QVERIFY(rar.Compress());
    }
    ScriptedDialogs dialogs(Dialogs::Yes);
    TfrmCJRule *f = openForm();
    f->askOpenFile = [&](const QString &) { return archive; };
    // Goes through the action, so that a thrown failure is shown in a dialog.
    f->dxBarLargeButton5->trigger();   // as the button does: a thrown failure is reported
    // In every case, both tables match the snapshots, a dialog other than the success message
    // appears, the tree still shows 明细, and TempPath is empty.
    QCOMPARE(dump("CJRule"), rules);
    QCOMPARE(dump("CJRuleConfig"), fields);
    QVERIFY(!dialogs.shown().isEmpty());
    QVERIFY(dialogs.lastText() != QStringLiteral("采集规则设计信息导入成功！"));
    QVERIFY(f->findNode(QStringLiteral("明细")));
    QVERIFY(QDir(TempPath).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
}

// Rule exports that cost more than any rule set: refused within the bounds, and
// nothing of them stored; the window then opens on the rules as they were.
void TestCJRule::hostileArchivesStoreNothing_data()
{
    QTest::addColumn<QString>("file");   // empty: made here
    QTest::addColumn<QString>("error");
    // 4,096 NULL columns by 10,000 rows in 67 KB: 1.3 GB held for 21.6 s.
    QTest::newRow("q30s-rules-nulls-41m.qzv") << "q30s-rules-nulls-41m.qzv" << "读取后要占用的内存超过 320 MB";
    // A chain of a million rules in 6.8 MB: committed, then the window crashed building its tree.
    QTest::newRow("1,000,000 rules in one chain") << QString() << "已拒绝读取";
}

void TestCJRule::hostileArchivesStoreNothing()
{
    QFETCH(QString, file);
    QFETCH(QString, error);
    seedRules();
    const QStringList rules = dump("CJRule"), fields = dump("CJRuleConfig");
    // The files come from the source tree named by QN_SOURCE_DIR. An empty name means the archive
    // is built below instead.
    QString archive = qEnvironmentVariable("QN_SOURCE_DIR") + QStringLiteral("/tests/data/hostile/recordset/") + file;
    if (file.isEmpty()) {
        // The field file is written as a recordset first, then read back as bytes so it can sit
        // next to the chain in a zip archive.
        const QByteArray chain = MadeFiles::chainOfRules(1'000'000);
        RecordsetFile::write(tempFile("CJRuleConfig.qzv"), content(FieldColumns, {{1, 1, "OrderNO"}}));
        archive = tempFile("chain.qzv");
        TestArchives::write(archive, {{"CJRule.qzv", chain}, {"CJRuleConfig.qzv", TestFiles::read(tempFile("CJRuleConfig.qzv"))}},
                            TestArchives::Format::Zip);
        // 10 << 20 bytes is 10 MB, so the chain must be small on disk.
        QVERIFY(QFileInfo(archive).size() < (10 << 20));
    }
    // A window's threads reserve address space by the arena: what it holds is judged.
    const Bounded::Outcome run = Bounded::run(
        [&] {
            ScriptedDialogs dialogs(Dialogs::Yes);
            TfrmCJRule *f = openForm();
            f->askOpenFile = [&](const QString &) { return archive; };
            f->dxBarLargeButton5->trigger();
            // The message must report the failed import and the reason expected for this file.
            QVERIFY2(dialogs.lastText().contains(QStringLiteral("采集规则设计信息导入失败！")) && dialogs.lastText().contains(error),
                     qPrintable(dialogs.lastText()));
            QCOMPARE(dump("CJRule"), rules);
            QCOMPARE(dump("CJRuleConfig"), fields);
            // A second window opened on the same database must still build the seeded tree.
            f->close();
            TfrmCJRule *again = openForm();
            QVERIFY(again->findNode(QStringLiteral("明细")));
        },
        Bounded::Seconds, 1 << 20);
    // run.why explains a failed or overrun body, and the second check compares the peak with the
    // limit.
    QVERIFY2(run.passed(), qPrintable(run.why));
    QVERIFY2(run.peakMegaBytes <= Bounded::MegaBytes, qPrintable(QString::number(run.peakMegaBytes)));
}

// Whatever the rule table holds (here a chain of 3,000,000 rules, as an import
// once left it), the window opens at once and says it shows part of it.
void TestCJRule::windowOpensWhateverTheTableHolds()
{
    // The recursive query inserts r1 to r3000000, each with FatherId i - 1. r1 is thus top-level
    // and each rule hangs under the previous one in a single chain.
    m_fixture->exec({"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000000) "
                     "INSERT INTO CJRule (ID, Name, FatherId) SELECT i, 'r' || i, i - 1 FROM n"});
    QString why;
    QVERIFY2(Bounded::passes(
                 [&] {
                     ScriptedDialogs dialogs;
                     TfrmCJRule *f = openForm();
                     QVERIFY(f->isVisible());
                     // The dialog must mention how many rules the table holds.
                     QVERIFY2(dialogs.lastText().contains(QStringLiteral("3000000")), qPrintable(dialogs.lastText()));
                     // Only the first 5000 rules of the chain are built into the tree: r5000 is
                     // found, r5001 is not.
                     QVERIFY(f->findNode(QStringLiteral("r1")));
                     QVERIFY(f->findNode(QStringLiteral("r5000")));
                     QVERIFY(!f->findNode(QStringLiteral("r5001")));
                 },
                 &why),
             qPrintable(why));
}

namespace {

// The rule "明细" opened by double click, with its field rows from 刷新字段.
TfrmCJRule *openWithFieldRows(TfrmCJRule *f)
{
    // Simulated input reaches only the active window, so each wait that fails returns nullptr,
    // which the caller's QVERIFY reports.
    f->activateWindow();
    if (!QTest::qWaitForWindowActive(f))
        return nullptr;
    f->TreeView1->expandAll();
    const QPoint at = f->TreeView1->visualItemRect(f->findNode(QStringLiteral("明细"))).center();
    QTest::mouseClick(f->TreeView1->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(f->TreeView1->viewport(), Qt::LeftButton, {}, at);
    // The table name edit becomes enabled once the rule is open.
    if (!QTest::qWaitFor([f] { return f->RzEdit8->isEnabled(); }))
        return nullptr;
    // With the table name Order, 刷新字段 adds the table's columns, which gives more than ten rows to
    // click on.
    f->RzEdit8->setText(QStringLiteral("Order"));
    QTest::mouseClick(f->dxBarManager1->widgetForAction(f->AddRec), Qt::LeftButton);
    if (!QTest::qWaitFor([f] { return f->ADOQuery1.recordCount() > 10; }))
        return nullptr;
    return f;
}

QPoint cellCenter(DataGrid *g, int row, const QString &field)
{
    // The field name is turned into its grid section, and the row and section into a cell whose
    // centre is clicked.
    return g->visualRect(g->model()->index(row, g->column(field).section())).center();
}

bool flagAt(TfrmCJRule *f, int row, const QString &field)
{
    // Reads the flag straight from the query, so it checks what is stored rather than what is
    // painted.
    return f->ADOQuery1.valueAt(row, f->ADOQuery1.fieldByName(field).index()).toBool();
}

} // namespace

// A click on a tick cell (循环, 只赋值给首行) ticks it or takes the tick away,
// once, in any row and whatever the row was doing; so does Space.
void TestCJRule::tickCellsToggleOnceAClick()
{
    seedRules();
    TfrmCJRule *f = openWithFieldRows(openForm());
    QVERIFY(f);
    DataGrid *g = f->DBGridEh1;
    g->scrollToTop();
    // Each tick column is scrolled into view first, so the clicks land on visible cells.
    for (const QString field : {QStringLiteral("isCyc"), QStringLiteral("OneTimes")}) {
        g->scrollTo(g->model()->index(0, g->column(field).section()));
        // Row 2 comes twice in a row, so the second click must take away the tick set by the
        // first.
        for (int row : {1, 4, 2, 2, 5, 1}) {
            const bool before = flagAt(f, row, field);
            // A hand's click: the events run between pressing and letting go.
            QTest::mousePress(g->viewport(), Qt::LeftButton, {}, cellCenter(g, row, field));
            // The pause lets the events between press and release run, as they would under a hand.
            QTest::qWait(30);
            QTest::mouseRelease(g->viewport(), Qt::LeftButton, {}, cellCenter(g, row, field));
            QTRY_COMPARE_WITH_TIMEOUT(flagAt(f, row, field), !before, 1000);
            // The flag must hold after a further pause: one click toggles once, not twice.
            QTest::qWait(50);
            QCOMPARE(flagAt(f, row, field), !before);
        }
    }
    // With a cell of the row being typed into: a click on a tick cell of the
    // same row or of another, and Space on the tick cell Tab leads to.
    auto typeInto = [&](int row, const QString &field, const QString &text) {
        g->scrollTo(g->model()->index(row, g->column(field).section()));
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cellCenter(g, row, field));
        typeAtFocus(g, text);
        QVERIFY(qobject_cast<QLineEdit *>(QApplication::focusWidget()));   // the cell's editor
    };
    // Row 3 is the row being typed into, and row 6 is another row; the click must toggle in both
    // cases and not be swallowed by the open editor.
    for (int other : {3, 6}) {
        typeInto(3, "Begin1", QStringLiteral("<TD>"));
        g->scrollTo(g->model()->index(other, g->column("isCyc").section()));
        const bool before = flagAt(f, other, "isCyc");
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cellCenter(g, other, "isCyc"));
        QTRY_COMPARE_WITH_TIMEOUT(flagAt(f, other, "isCyc"), !before, 1000);
    }
    typeInto(4, "DefaultValue", QStringLiteral("1"));
    for (int i = 0; i < 4; ++i)   // to 累进, 可计算, 遗传 and 只赋值给首行
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // Four Tabs from DefaultValue reach OneTimes, where Space must toggle.
    QCOMPARE(g->currentIndex().column(), g->column("OneTimes").section());
    const bool before = flagAt(f, 4, "OneTimes");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QTRY_COMPARE_WITH_TIMEOUT(flagAt(f, 4, "OneTimes"), !before, 1000);

    // A row half in sight at the bottom: two clicks on the same spot tick it and
    // take the tick away; the view does not move another row under the pointer.
    {
        // The window is made small enough that a row is cut off at the bottom of the view.
        f->resize(900, 420);
        g->scrollToTop();
        QTest::qWait(100);
        const int bottom = g->viewport()->height();
        const int section = g->column("isCyc").section();
        int row = 0;
        // Stops at the first row whose cell reaches past the bottom of the view.
        while (row < f->ADOQuery1.recordCount() && g->visualRect(g->model()->index(row, section)).bottom() <= bottom)
            ++row;
        const QRect cell = g->visualRect(g->model()->index(row, section));
        QVERIFY2(cell.top() < bottom, "a row half in sight");
        // The point lies between the top of the cell and the bottom of the view, inside the
        // visible part.
        const QPoint at(cell.center().x(), (cell.top() + bottom) / 2);
        QStringList before;
        for (int r = 0; r < f->ADOQuery1.recordCount(); ++r)
            before << QString::number(flagAt(f, r, "isCyc"));
        // After the first click the flag is the reverse of its starting value, and after the
        // second it is back. For example, starting from "0", click 1 gives true and click 2 gives
        // false.
        for (int click = 1; click <= 2; ++click) {
            QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, at);
            // The wait runs past the view's delayed scroll, which could otherwise move another row
            // under the pointer.
            QTest::qWait(QApplication::doubleClickInterval() + 300);   // past the view's delayed scroll
            QCOMPARE(flagAt(f, row, "isCyc"), (before.at(row) == "1") != (click == 1));
        }
        QStringList after;
        for (int r = 0; r < f->ADOQuery1.recordCount(); ++r)
            after << QString::number(flagAt(f, r, "isCyc"));
        // No other row's tick changed.
        QCOMPARE(after, before);
    }
    // Clicked twice in a row, quickly: ticked and unticked.
    {
        const int row = 5;
        g->scrollTo(g->model()->index(row, g->column("isCyc").section()));
        const bool was = flagAt(f, row, "isCyc");
        // A quick double click counts as two clicks, so the tick ends where it started.
        QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, cellCenter(g, row, "isCyc"));
        QTest::qWait(50);
        QCOMPARE(flagAt(f, row, "isCyc"), was);
    }
    // A row added with Down on the last row: its tick cell ticks at the first click, Space unticks it.
    {
        const int rows = f->ADOQuery1.recordCount();
        g->scrollTo(g->model()->index(rows - 1, g->column("FieldName").section()));
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cellCenter(g, rows - 1, "FieldName"));
        // Down on the last row appends a row and makes it current.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QTRY_COMPARE(f->ADOQuery1.recordCount(), rows + 1);
        QCOMPARE(g->currentIndex().row(), rows);
        typeAtFocus(g, QStringLiteral("Memo"));
        g->scrollTo(g->model()->index(rows, g->column("isCyc").section()));
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cellCenter(g, rows, "isCyc"));
        QTRY_VERIFY(flagAt(f, rows, "isCyc"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QTRY_VERIFY(!flagAt(f, rows, "isCyc"));
    }

    // Row 3 was typed into twice with <TD>, so exactly one stored row carries it.
    QTest::mouseClick(f->dxBarManager1->widgetForAction(f->Save), Qt::LeftButton);
    QTRY_COMPARE(DM->ADOConnection1.scalar("SELECT COUNT(*) FROM CJRuleConfig WHERE GroupID=3 AND Begin1='<TD>'").toInt(), 1);
    // The row whose DefaultValue is 1 keeps the OneTimes value toggled by Space.
    QCOMPARE(DM->ADOConnection1.scalar("SELECT OneTimes FROM CJRuleConfig WHERE GroupID=3 AND DefaultValue='1'").toBool(), !before);
}

// A text pasted on a cell goes into that cell, as typed text would.
void TestCJRule::pasteGoesIntoTheCell()
{
    seedRules();
    TfrmCJRule *f = openWithFieldRows(openForm());
    QVERIFY(f);
    DataGrid *g = f->DBGridEh1;
    // The same clipboard text serves both pastes.
    QApplication::clipboard()->setText(QStringLiteral("订单编号："));
    g->scrollTo(g->model()->index(2, g->column("Begin1").section()));
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cellCenter(g, 2, "Begin1"));
    // Ctrl+V on a cell that is not being edited, then Return, commits the text to that cell.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_COMPARE(f->ADOQuery1.valueAt(2, f->ADOQuery1.fieldByName("Begin1").index()).toString(), QStringLiteral("订单编号："));
    // Into a cell being edited, at the cursor.
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cellCenter(g, 3, "End1"));
    // F2 opens the editor. The typed "<" puts the cursor after it, so the paste lands behind it
    // and gives <订单编号：.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("<"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_COMPARE(f->ADOQuery1.valueAt(3, f->ADOQuery1.fieldByName("End1").index()).toString(), QStringLiteral("<订单编号："));
    QTest::mouseClick(f->dxBarManager1->widgetForAction(f->Save), Qt::LeftButton);
    // Saving writes the pasted Begin1 text into rule 3's field rows.
    QTRY_COMPARE(DM->ADOConnection1.scalar("SELECT COUNT(*) FROM CJRuleConfig WHERE GroupID=3 AND Begin1='订单编号：'").toInt(), 1);
}

// QTEST_MAIN creates the application object that the windows and the clipboard need.
QTEST_MAIN(TestCJRule)
#include "tst_cjrule.moc"
