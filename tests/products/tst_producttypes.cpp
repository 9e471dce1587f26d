/*
 * Qt Test cases for the product type window TfrmProductType, its delete chooser TfrmChooseType,
 * and the data module's tree queries GetChildIds, GetIdWithChildren and GetFirstLeafTypeId. Each
 * function gets a fresh WindowFixture from init; most seed a four-type tree with one product in
 * each of the first three types, open the window and drive it through its click handlers. Deleting
 * a type opens a modal chooser, so answerDeleteWith must be called before bbDelClick: its queued
 * timer records what the dialog offers and then accepts or rejects it.
 */
#include "foundation/DataModule.h"
#include "products/ChooseType.h"
#include "products/ProductType.h"
#include "products/TypeTree.h"
#include "platform/widgets/Dialogs.h"
#include "tests/support/WindowFixture.h"
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QApplication>
#include <QtTest>
#include <memory>

// "产品类别": the type tree, its edits and the moves of a deleted type, and
// the data module's type services.
class TestProductTypes : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void treeSelectsTheFirstType();
    void noTypesSelectsNothingUntilTheRoot();
    void saveChecks_data();
    void saveChecks();
    void typeNumberKeysAreFiltered();
    void deleteMoves_data();
    void deleteMoves();
    void deletingTheOnlyTypeMovesItsProductsToNone();
    void deleteDialogPreselectsTheParent_data();
    void deleteDialogPreselectsTheParent();
    void childIdsAndFirstLeaf();

private:
    // A(1) > B(2) > C(3), D(4) top level; products 1 in A, 2 in B, 3 in C.
    void seedTree();
    // Returns what TypeTree::find gives; the tests treat a null result as the type being gone from
    // the tree.
    QTreeWidgetItem *node(TfrmProductType *w, int typeId);
    // Answers the delete dialog with the named target (empty: Cancel).
    void answerDeleteWith(const QString &target, QStringList *offered = nullptr, QString *preselected = nullptr);
    std::unique_ptr<WindowFixture> m_fixture;
};

void TestProductTypes::init()
{
    m_fixture = std::make_unique<WindowFixture>();
    QVERIFY(m_fixture->isValid());
}

void TestProductTypes::cleanup()
{
    m_fixture.reset();
}

void TestProductTypes::seedTree()
{
    m_fixture->exec({"INSERT INTO ProductType (TypeID, TypeNO, TypeName, ParentID) VALUES "
                     "(1, 'A', '服装', 0), (2, 'B', '上衣', 1), (3, 'C', 'T恤', 2), (4, 'D', '鞋', 0)",
                     "INSERT INTO Product (ProductID, ProductText, ProductNO, TypeID) VALUES "
                     "(1, 'a', 'p1', 1), (2, 'b', 'p2', 2), (3, 'c', 'p3', 3)"});
}

QTreeWidgetItem *TestProductTypes::node(TfrmProductType *w, int typeId)
{
    return TypeTree::find(w->TreeView1, typeId);
}

void TestProductTypes::answerDeleteWith(const QString &target, QStringList *offered, QString *preselected)
{
    // bbDelClick does not return while the modal chooser is open, so the answer runs from a
    // zero-delay timer inside the dialog's own event loop.
    QTimer::singleShot(0, [=] {
        auto *dlg = qobject_cast<TfrmChooseType *>(QApplication::activeModalWidget());
        // QVERIFY here only leaves the lambda, recording a failure if no chooser is active.
        QVERIFY(dlg);
        if (offered)
            for (int i = 0; i < dlg->ComboBox1->count(); ++i)
                offered->append(dlg->ComboBox1->itemText(i));
        if (preselected)
            *preselected = dlg->ComboBox1->currentText();
        // Only a null string rejects; QString("") is empty but not null, so it accepts, and with
        // no matching entry findText gives -1 and the dialog closes with nothing chosen.
        if (target.isNull()) {
            dlg->reject();
            return;
        }
        dlg->ComboBox1->setCurrentIndex(dlg->ComboBox1->findText(target));
        dlg->accept();
    });
}

void TestProductTypes::treeSelectsTheFirstType()
{
    seedTree();
    auto *w = m_fixture->open<TfrmProductType>();
    // This tree has one root item above the types; A and D hang under it, and C sits three levels
    // down through A and B.
    QTreeWidgetItem *root = w->TreeView1->topLevelItem(0);
    QCOMPARE(root->text(0), QString("产品类别"));
    QCOMPARE(root->childCount(), 2);
    QCOMPARE(root->child(0)->text(0), QString("[A] 服装"));
    QCOMPARE(root->child(0)->child(0)->child(0)->text(0), QString("[C] T恤"));
    // On open the first type, A, is selected and its fields are loaded.
    QCOMPARE(w->FTypeId, QString("1"));
    QCOMPARE(w->edTypeName->text(), QString("服装"));
    QVERIFY(w->bbEdit->isEnabled());
    // The root has no row to change or delete.
    w->TreeView1->setCurrentItem(root);
    // The root stands for id 0.
    QCOMPARE(w->FTypeId, QString("0"));
    QVERIFY(!w->bbEdit->isEnabled());
    QVERIFY(!w->bbDel->isEnabled());
    QVERIFY(w->bbAdd->isEnabled());
}

void TestProductTypes::noTypesSelectsNothingUntilTheRoot()
{
    auto *w = m_fixture->open<TfrmProductType>();
    // With no types nothing is selected and the data set stays closed until the root is picked.
    QVERIFY(!w->TreeView1->currentItem());
    QVERIFY(!w->AdoItem->isActive());
    w->TreeView1->setCurrentItem(w->TreeView1->topLevelItem(0));
    QVERIFY(w->AdoItem->isActive());
    QVERIFY(w->AdoItem->isEmpty());
    ScriptedDialogs dialogs;
    w->bbAddClick();
    w->edTypeNO->setText("X1");
    w->edTypeName->setText("新类");
    w->bbSaveClick();
    QVERIFY(dialogs.shown().isEmpty());
    // A type added under the root gets ParentID 0 and becomes the root's first child.
    QCOMPARE(DM->ADOConnection1.scalar("SELECT ParentID FROM ProductType WHERE TypeNO = 'X1'").toInt(), 0);
    QCOMPARE(w->TreeView1->topLevelItem(0)->child(0)->text(0), QString("[X1] 新类"));
}

void TestProductTypes::saveChecks_data()
{
    QTest::addColumn<bool>("adding");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    // ' ' counts as an empty number, so the value is trimmed before the check.
    QTest::newRow("empty number") << true << " " << "新" << "类别编号不能为空！";
    QTest::newRow("empty name") << true << "E" << "  " << "类别名称不能为空！";
    QTest::newRow("number taken") << true << "D" << "新" << "输入的类别已存在，类别的编号及名称都不能重复！";
    QTest::newRow("name taken") << true << "E" << "鞋" << "输入的类别已存在，类别的编号及名称都不能重复！";
    // Renaming A to D's name 鞋 is refused, while keeping A's own name 服装 is not counted as a
    // clash.
    QTest::newRow("rename to another's name") << false << "A" << "鞋" << "输入的类别已存在，类别的编号及名称都不能重复！";
    QTest::newRow("own name kept") << false << "A" << "服装" << "";
    // Set as text, the ']' never meets the key filter, so the save check must refuse it.
    QTest::newRow("pasted bracket refused") << true << "E]" << "新" << "“类别编号”只能由数字或字母构成";
    // Added while A is selected, so it gets ParentID 1.
    QTest::newRow("new under the selected type") << true << "A1" << "外套" << "";
}

void TestProductTypes::saveChecks()
{
    QFETCH(bool, adding);
    QFETCH(QString, number);
    QFETCH(QString, name);
    QFETCH(QString, message);
    seedTree();
    auto *w = m_fixture->open<TfrmProductType>();
    ScriptedDialogs dialogs;
    if (adding)
        w->bbAddClick();
    else
        w->bbEditClick();
    w->edTypeNO->setText(number);   // as pasted: no key filter
    w->edTypeName->setText(name);
    w->bbSaveClick();
    if (message.isEmpty()) {
        QVERIFY(dialogs.shown().isEmpty());
        QVERIFY(w->bbAdd->isEnabled());
        // New types go under the selected A (ParentID 1), while the edited A stays top level (0).
        QCOMPARE(DM->ADOConnection1.scalar("SELECT ParentID FROM ProductType WHERE TypeName = '" + name + "'").toInt(),
                 adding ? 1 : 0);
    } else {
        QCOMPARE(dialogs.lastText(), message);
        QCOMPARE(dialogs.shown().last().caption, QString("提示"));
        QVERIFY(w->bbSave->isEnabled());
        // Still the four seeded types.
        QCOMPARE(DM->ADOConnection1.scalar("SELECT COUNT(*) FROM ProductType").toInt(), 4);
    }
}

void TestProductTypes::typeNumberKeysAreFiltered()
{
    seedTree();
    auto *w = m_fixture->open<TfrmProductType>();
    w->bbAddClick();
    w->edTypeNO->setFocus();
    QTest::keyClicks(w->edTypeNO, "a-1");
    // The Chinese character is sent as a key press that carries only text, with no key code.
    QKeyEvent chinese(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString("中"));
    QApplication::sendEvent(w->edTypeNO, &chinese);
    QTest::keyClicks(w->edTypeNO, "Z");
    // The dash and 中 are dropped, while letters and digits pass in either case.
    QCOMPARE(w->edTypeNO->text(), QString("a1Z"));
}

void TestProductTypes::deleteMoves_data()
{
    QTest::addColumn<int>("deleted");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("parents");    // ParentID of types 1..4 after, "-" gone
    QTest::addColumn<QString>("products");   // TypeID of products 1..3 after
    // B's direct child C and B's own product p2 move to D (4), while C keeps its product p3.
    QTest::newRow("B into D: C follows, C's products stay") << 2 << "鞋" << "0,-,4,0" << "1,4,3";
    // Deleting A moves only B and p1 to D; C stays under B.
    QTest::newRow("A into D: only direct sub-types move") << 1 << "鞋" << "-,4,2,0" << "4,2,3";
    QTest::newRow("C into A") << 3 << "服装" << "0,1,-,0" << "1,2,1";
}

void TestProductTypes::deleteMoves()
{
    QFETCH(int, deleted);
    QFETCH(QString, target);
    QFETCH(QString, parents);
    QFETCH(QString, products);
    seedTree();
    auto *w = m_fixture->open<TfrmProductType>();
    w->TreeView1->setCurrentItem(node(w, deleted));
    QStringList offered;
    answerDeleteWith(target, &offered);
    w->bbDelClick();
    // The type and its descendants are never offered.
    for (const QString &name : offered)
        QVERIFY2(DM->ADOConnection1.column("SELECT TypeID FROM ProductType WHERE TypeName = '" + name + "'").size() == 1,
                 qPrintable(name));
    QVERIFY(!offered.contains(DM->ADOConnection1.scalar("SELECT TypeName FROM ProductType WHERE TypeID = " + QString::number(deleted)).toString()));
    QStringList after;
    for (int id = 1; id <= 4; ++id) {
        // A missing row gives an invalid QVariant, written as '-'.
        const QVariant p = DM->ADOConnection1.scalar("SELECT ParentID FROM ProductType WHERE TypeID = " + QString::number(id));
        after << (p.isValid() ? p.toString() : QString("-"));
    }
    QCOMPARE(after.join(','), parents);
    QCOMPARE(DM->ADOConnection1.column("SELECT TypeID FROM Product ORDER BY ProductID").join(','), products);
    QVERIFY(!node(w, deleted));
    // Exactly one log line starting with '删除 [' is written per delete.
    QCOMPARE(DM->ADOConnection1.scalar("SELECT COUNT(*) FROM OperationLog WHERE Operation LIKE '删除 [%'").toInt(), 1);
}

void TestProductTypes::deletingTheOnlyTypeMovesItsProductsToNone()
{
    m_fixture->exec({"INSERT INTO ProductType (TypeID, TypeNO, TypeName, ParentID) VALUES (7, 'S', '唯一', 0)",
                     "INSERT INTO Product (ProductID, ProductText, ProductNO, TypeID) VALUES (1, 'a', 'p1', 7)"});
    auto *w = m_fixture->open<TfrmProductType>();
    QStringList offered;
    // An empty but non-null target accepts, and the list is empty because no other type exists.
    answerDeleteWith(QString(""), &offered);
    w->bbDelClick();
    QVERIFY(offered.isEmpty());
    QCOMPARE(DM->ADOConnection1.scalar("SELECT COUNT(*) FROM ProductType").toInt(), 0);
    // Products of a type deleted with no target get TypeID 0.
    QCOMPARE(DM->ADOConnection1.scalar("SELECT TypeID FROM Product").toInt(), 0);

    // Cancel changes nothing.
    m_fixture->exec({"INSERT INTO ProductType (TypeID, TypeNO, TypeName, ParentID) VALUES (8, 'T', '另一', 0)"});
    // Reloads the tree so type 8 is there to delete.
    w->bbRefreshClick();
    // A null string rejects the dialog.
    answerDeleteWith(QString());
    w->bbDelClick();
    QCOMPARE(DM->ADOConnection1.scalar("SELECT COUNT(*) FROM ProductType").toInt(), 1);
}

void TestProductTypes::deleteDialogPreselectsTheParent_data()
{
    QTest::addColumn<int>("deleted");
    QTest::addColumn<QString>("preselected");
    QTest::newRow("sub-type: its parent") << 3 << "上衣";
    // D is top level, so the first entry, 服装, is preselected.
    QTest::newRow("top level: the first entry") << 4 << "服装";
}

void TestProductTypes::deleteDialogPreselectsTheParent()
{
    QFETCH(int, deleted);
    QFETCH(QString, preselected);
    seedTree();
    auto *w = m_fixture->open<TfrmProductType>();
    w->TreeView1->setCurrentItem(node(w, deleted));
    QString shown;
    answerDeleteWith(QString(), nullptr, &shown);
    w->bbDelClick();
    QCOMPARE(shown, preselected);
}

void TestProductTypes::childIdsAndFirstLeaf()
{
    // With an empty table there is no leaf and the result is 0.
    QCOMPARE(DM->GetFirstLeafTypeId(), 0);
    seedTree();
    // All descendants are returned, joined by commas and without the id itself; GetIdWithChildren
    // puts the id first.
    QCOMPARE(DM->GetChildIds("TypeID", "1", "ProductType"), QString("2,3"));
    QCOMPARE(DM->GetChildIds("TypeID", "3", "ProductType"), QString());
    QCOMPARE(DM->GetIdWithChildren("TypeID", "2", "ProductType"), QString("2,3"));
    QCOMPARE(DM->GetIdWithChildren("TypeID", "4", "ProductType"), QString("4"));
    const int leaf = DM->GetFirstLeafTypeId();
    // C and D are both leaves, and either may be returned.
    QVERIFY2(leaf == 3 || leaf == 4, qPrintable(QString::number(leaf)));
    // A parent loop in the data ends the walk.
    m_fixture->exec({"UPDATE ProductType SET ParentID = 3 WHERE TypeID = 1"});
    // A's parent is now C, making 1 > 2 > 3 > 1; the walk still stops at 2,3 and does not list 1.
    QCOMPARE(DM->GetChildIds("TypeID", "1", "ProductType"), QString("2,3"));
    // A NULL parent does not hide every leaf.
    m_fixture->exec({"UPDATE ProductType SET ParentID = NULL WHERE TypeID = 4"});
    QVERIFY(DM->GetFirstLeafTypeId() != 0);
}

QTEST_MAIN(TestProductTypes)
#include "tst_producttypes.moc"
