/*
 * Qt Test cases for the product window TfrmProduct and for the data module's InsertProduct, each
 * run against a fresh WindowFixture made in init and dropped in cleanup. Most cases call seed to
 * write a small type tree, nine products and two units through the fixture. They then open the
 * window, drive it through click handlers or simulated keys and mouse, and read the database back
 * with scalar, column or rows queries. ScriptedDialogs answers and records the message boxes the
 * window raises, so checks compare the exact text shown. Data-driven cases pair a _data method
 * with rows read by QFETCH.
 */
#include "foundation/DataModule.h"
#include "products/Product.h"
#include "products/ProductCommands.h"
#include "products/TypeTree.h"
#include "platform/db/DbError.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/FieldBinding.h"
#include "platform/widgets/ListToolBar.h"
#include "tests/support/WindowFixture.h"
#include "tests/support/TypeText.h"
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTreeWidget>
#include <QtTest>
#include <memory>

// "产品资料": the type tree, the list, saving, deleting, copy-down, supplier
// entry, the SKU panel, and the data module's product insert.
class TestProducts : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void opensOnTheSecondNode();
    void noTypesOpensReadyToUse();
    void refreshReadsNewTypes();
    void titleTakesWhatItsColumnHolds();
    void saveChecks_data();
    void saveChecks();
    void closeWithYesRunsTheChecks();
    void copyDown_data();
    void copyDown();
    void supplierEntry_data();
    void supplierEntry();
    void deleteOneKeepsOthersRows();
    void clearAllAndDeleteNotCollected();
    void refreshFillsMnemonics();
    void rights_data();
    void rights();
    void skuPanel();
    void insertProduct();

private:
    // Types A(1) > A1(2), B(3); products 1..9 under A1, codes P01..P09.
    void seed();
    TfrmProduct *open();
    std::unique_ptr<WindowFixture> m_fixture;
};

void TestProducts::init()
{
    m_fixture = std::make_unique<WindowFixture>();
    // A fixture that fails to set up fails the function here, before any case touches the
    // database.
    QVERIFY(m_fixture->isValid());
}

void TestProducts::cleanup()
{
    // The supplier picker is a class-level hook set by supplierEntry; clearing it keeps its stub
    // from answering later functions.
    TDM::ProviderPicker = {};
    m_fixture.reset();
}

void TestProducts::seed()
{
    QStringList rows;
    // For i = 3 this gives (3, '宝贝3', 'P03', 2, 'S3', 3, '件'): every product sits under type 2
    // with a price equal to its number, which the copy-down and price display checks rely on.
    for (int i = 1; i <= 9; ++i)
        rows << QString("(%1, '宝贝%1', 'P0%1', 2, 'S%1', %1, '件')").arg(i);
    // A1 has ParentID 1 and so nests under A, while A and B have ParentID 0 and stand at top
    // level; the two T_System rows supply the unit choices 件 and 箱.
    m_fixture->exec({"INSERT INTO ProductType (TypeID, TypeNO, TypeName, ParentID) VALUES "
                     "(1, 'A', '服装', 0), (2, 'A1', '上衣', 1), (3, 'B', '鞋', 0)",
                     "INSERT INTO Product (ProductID, ProductText, ProductNO, TypeID, ProviderName, Price, Unit) VALUES "
                         + rows.join(", "),
                     "INSERT INTO T_System (SystemNO, SystemName, SystemType) VALUES ('1', '件', '计量单位'), "
                     "('2', '箱', '计量单位')"});
}

TfrmProduct *TestProducts::open()
{
    return m_fixture->open<TfrmProduct>();
}

void TestProducts::opensOnTheSecondNode()
{
    seed();
    auto *w = open();
    // Only A and B have ParentID 0, so this tree shows them as its top level with no extra root
    // above them.
    QCOMPARE(w->TreeView1->topLevelItemCount(), 2);
    // In tree order A, A1, B, the window starts on A1, the second node, and loads its nine
    // products.
    QCOMPARE(w->TreeView1->currentItem()->text(0), QString("[A1] 上衣"));
    QCOMPARE(w->FTypeId, QString("2"));
    QCOMPARE(w->AdoItem->recordCount(), 9);
    QCOMPARE(w->StatusPanel0->text(), QString("  记录数：9"));
    QVERIFY(w->bbAdd->isEnabled());
    QVERIFY(!w->bbCollect->isEnabled());
    // Passes whether the grid has no Barcode column at all or has one that is hidden.
    QVERIFY(!w->DBGrid1->findColumn("Barcode") || !w->DBGrid1->findColumn("Barcode")->isVisible());
    // The current record's price of 1 is shown with two decimals.
    QCOMPARE(w->AdoItem->fieldByName("Price").displayText(), QString("1.00"));
    // A top-level type lists its own products and adds none.
    w->TreeView1->setCurrentItem(TypeTree::find(w->TreeView1, 3));
    QCOMPARE(w->AdoItem->recordCount(), 0);
    QVERIFY(!w->bbAdd->isEnabled());
}

// A fresh database has no type: the window opens with its product columns,
// 新增 says where types are made, and types made meanwhile come with 刷新.
void TestProducts::noTypesOpensReadyToUse()
{
    // The only product has TypeID 0 and no ProductType rows exist, so the tree has nothing to
    // select.
    m_fixture->exec({"INSERT INTO Product (ProductID, ProductText, ProductNO, TypeID) VALUES (1, 'x', 'x', 0)"});
    ScriptedDialogs dialogs;
    auto *w = open();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QVERIFY(!w->TreeView1->currentItem());
    QStringList titles;
    // Only headers of visible columns are collected, so a hidden Type column does not count.
    for (int i = 0; i < w->DBGrid1->model()->columnCount(); ++i)
        if (!w->DBGrid1->isColumnHidden(i))
            titles << w->DBGrid1->model()->headerData(i, Qt::Horizontal).toString();
    QVERIFY2(titles.contains("宝贝标题") && titles.contains("商家编码") && !titles.contains("Type"), qPrintable(titles.join(',')));

    // Clicking the toolbar widget rather than calling bbAddClick tests the enabled state the user
    // sees.
    QWidget *add = w->dxBarManager1->widgetForAction(w->bbAdd);
    QVERIFY(add->isEnabled());
    QTest::mouseClick(add, Qt::LeftButton);
    // QTRY_COMPARE polls until the dialog is recorded or its timeout ends.
    QTRY_COMPARE(dialogs.shown().size(), 1);
    QVERIFY2(dialogs.lastText().contains("产品类别"), qPrintable(dialogs.lastText()));
    // With no type to put a product under, add leaves the data set browsing and writes nothing.
    QCOMPARE(w->AdoItem->state(), DataSet::Browse);
    QCOMPARE(DM->ADOConnection1.scalar("SELECT COUNT(*) FROM Product").toInt(), 1);

    m_fixture->exec({"INSERT INTO ProductType (TypeID, TypeNO, TypeName, ParentID) VALUES (1, 'A', '服装', 0), (2, 'A1', '上衣', 1)"});
    w->DBGrid1->setFocus();
    // F5 on the grid must reload the tree as well as the products.
    QTest::keyClick(w->DBGrid1, Qt::Key_F5);
    // Of the new rows only A is top level, and A1 under it is selected as on a normal open.
    QTRY_COMPARE(w->TreeView1->topLevelItemCount(), 1);
    QCOMPARE(w->TreeView1->currentItem()->text(0), QString("[A1] 上衣"));
    QVERIFY(add->isEnabled());
    QTest::mouseClick(add, Qt::LeftButton);
    QTRY_COMPARE(w->AdoItem->state(), DataSet::Insert);
    // Still one dialog: this add raised none and went straight to Insert, taking TypeID 2 from the
    // selected A1.
    QCOMPARE(dialogs.shown().size(), 1);
    QCOMPARE(w->AdoItem->fieldByName("TypeID").asInteger(), 2);
}

// Types added while the window is open come into its tree with 刷新; the chosen type stays chosen.
void TestProducts::refreshReadsNewTypes()
{
    seed();
    auto *w = open();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    m_fixture->exec({"INSERT INTO ProductType (TypeID, TypeNO, TypeName, ParentID) VALUES (4, 'B1', '凉鞋', 3)"});
    w->DBGrid1->setFocus();
    QTest::keyClick(w->DBGrid1, Qt::Key_F5);
    QTRY_VERIFY(TypeTree::find(w->TreeView1, 4));
    // Type 4 has ParentID 3, so it must appear under B rather than at top level.
    QCOMPARE(TypeTree::find(w->TreeView1, 4)->parent(), TypeTree::find(w->TreeView1, 3));
    QCOMPARE(w->TreeView1->currentItem()->text(0), QString("[A1] 上衣"));
    QCOMPARE(w->AdoItem->recordCount(), 9);
}

// 新增 and 200 characters typed into 宝贝标题 (varchar(100)): the box takes
// 100, and 100 are stored.
void TestProducts::titleTakesWhatItsColumnHolds()
{
    seed();
    auto *w = open();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QTest::mouseClick(w->dxBarManager1->widgetForAction(w->bbAdd), Qt::LeftButton);
    // Add switches to the detail page, index 1, where edProductText lives.
    QTRY_COMPARE(w->PageControl1->currentIndex(), 1);
    QTRY_VERIFY(w->edProductText->isVisible());
    QTest::mouseClick(w->edProductText, Qt::LeftButton);
    QString typed;
    // Even i gives 'a' and odd i gives '衣', so the first 100 characters hold 50 of each; the limit
    // is counted in characters.
    for (int i = 0; i < 200; ++i)
        typed += QChar(i % 2 ? u'衣' : u'a');
    typeText(w->edProductText, typed);
    QCOMPARE(w->edProductText->text(), typed.left(100));
    w->edProductNO->setFocus();
    // P99 gives the saved row a code to find it by below.
    QTest::keyClicks(w->edProductNO, "P99");
    QTest::mouseClick(w->dxBarManager1->widgetForAction(w->bbSave), Qt::LeftButton);
    QTRY_COMPARE(w->AdoItem->state(), DataSet::Browse);
    QCOMPARE(DM->ADOConnection1.scalar("SELECT ProductText FROM Product WHERE ProductNO = 'P99'").toString(), typed.left(100));
}

void TestProducts::saveChecks_data()
{
    QTest::addColumn<bool>("adding");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("unit");      // typed into the unit box; empty keeps it
    QTest::addColumn<QString>("message");   // empty: saved
    // Product 1 appears in the order row T1 that saveChecks inserts, so changing its unit is
    // refused while another field such as Memo still saves.
    QTest::newRow("unit of a used product") << false << "" << QVariant() << "箱"
                                            << "货号 \"P01\" 在订单中已经使用，不允许修改其[计量单位]！";
    QTest::newRow("other field of a used product") << false << "Memo" << QVariant("新备注") << "" << "";
    QTest::newRow("no type") << false << "TypeID" << QVariant(0) << "" << "[类别]不能为空，请先输入！";
    QTest::newRow("blank title") << false << "ProductText" << QVariant("  ") << "" << "[宝贝标题]不能为空，请先输入！";
    // Adding with P02 collides with seeded product 2.
    QTest::newRow("code taken") << true << "ProductNO" << QVariant("P02") << "" << "商家编码[P02]已存在，不可以重复创建！";
    // This is the only adding row expected to save, so it alone reaches the Recoll check: SELECT
    // ProductNO must return O'Neil unchanged and Recoll its uppercase.
    QTest::newRow("quote stored literally") << true << "ProductNO" << QVariant("O'Neil") << "" << "";
}

void TestProducts::saveChecks()
{
    QFETCH(bool, adding);
    QFETCH(QString, field);
    QFETCH(QVariant, value);
    QFETCH(QString, unit);
    QFETCH(QString, message);
    seed();
    // Marks product 1 as used, which the unit row depends on.
    m_fixture->exec({"INSERT INTO [Order] (OrderNO, ProductID) VALUES ('T1', 1)"});
    auto *w = open();
    ScriptedDialogs dialogs;
    // Editing rows act on product 1; adding rows start from it, but the new record takes the next
    // id.
    QVERIFY(w->AdoItem->locate("ProductID", {1}));
    if (adding) {
        w->bbAddClick();
        // Nine seeded ids make the new one 10; type 2 comes from the selected A1 and the unit
        // starts as 件.
        QCOMPARE(w->AdoItem->fieldByName("ProductID").asInteger(), 10);
        QCOMPARE(w->AdoItem->fieldByName("TypeID").asInteger(), 2);
        QCOMPARE(w->AdoItem->fieldByName("Unit").asString(), QString("件"));
        w->AdoItem->fieldByName("ProductText").setValue("新宝贝");
    } else {
        w->bbEditClick();
    }
    QCOMPARE(w->PageControl1->currentIndex(), 1);
    if (!field.isEmpty())
        w->AdoItem->fieldByName(field).setValue(value);
    if (!unit.isEmpty())
        w->cbUnit->setCurrentText(unit);
    w->bbSaveClick();
    // On success the window returns to browsing on the list page and the stored column equals the
    // row's value.
    if (message.isEmpty()) {
        QVERIFY2(dialogs.shown().isEmpty(), qPrintable(dialogs.lastText()));
        QCOMPARE(w->AdoItem->state(), DataSet::Browse);
        QCOMPARE(w->PageControl1->currentIndex(), 0);
        const QString id = adding ? "10" : "1";
        QCOMPARE(DM->ADOConnection1.scalar("SELECT " + field + " FROM Product WHERE ProductID = " + id), value);
        if (adding)
            QCOMPARE(DM->ADOConnection1.scalar("SELECT Recoll FROM Product WHERE ProductID = 10").toString(), QString("O'NEIL"));
    } else {
        // On refusal the record stays in edit or insert with save still enabled, no product is
        // added, and product 1 keeps 件 even in the unit row.
        QCOMPARE(dialogs.lastText(), message);
        QVERIFY(w->AdoItem->state() != DataSet::Browse);
        QVERIFY(w->bbSave->isEnabled());
        QCOMPARE(DM->ADOConnection1.scalar("SELECT COUNT(*) FROM Product").toInt(), 9);
        QCOMPARE(DM->ADOConnection1.scalar("SELECT Unit FROM Product WHERE ProductID = 1").toString(), QString("件"));
    }
}

void TestProducts::closeWithYesRunsTheChecks()
{
    seed();
    auto *w = open();
    w->bbAddClick();
    w->AdoItem->fieldByName("ProductText").setValue("新宝贝");
    w->AdoItem->fieldByName("ProductNO").setValue("P03");
    ScriptedDialogs dialogs;
    // Yes answers the prompt raised by closing over an unsaved record; the save checks then run
    // and the duplicate P03 keeps the window open.
    dialogs.enqueue(Dialogs::Yes);
    QVERIFY(!w->close());
    QCOMPARE(dialogs.lastText(), QString("商家编码[P03]已存在，不可以重复创建！"));
    w->AdoItem->fieldByName("ProductNO").setValue("P10");
    // Each close asks again, so a second answer is queued.
    dialogs.enqueue(Dialogs::Yes);
    QVERIFY(w->close());
    QCOMPARE(DM->ADOConnection1.scalar("SELECT ProductText FROM Product WHERE ProductNO = 'P10'").toString(), QString("新宝贝"));
}

void TestProducts::copyDown_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("pressed");
    QTest::addColumn<int>("released");
    QTest::addColumn<QString>("after");   // the field of rows 1..9
    // The value of the lower-numbered of the two rows goes to every row between them: 9 to 4
    // spreads S4 over rows 4 to 9, and 2 to 4 spreads price 2 over rows 2 to 4.
    QTest::newRow("one row: nothing") << "ProviderName" << 3 << 3 << "S1,S2,S3,S4,S5,S6,S7,S8,S9";
    QTest::newRow("upwards 9 to 4") << "ProviderName" << 9 << 4 << "S1,S2,S3,S4,S4,S4,S4,S4,S4";
    QTest::newRow("a price") << "Price" << 2 << 4 << "1,2,2,2,5,6,7,8,9";
    // ProductText is not a copy column, so even the range 1 to 9 leaves the titles alone.
    QTest::newRow("not a copy column") << "ProductText" << 1 << 9 << "宝贝1,宝贝2,宝贝3,宝贝4,宝贝5,宝贝6,宝贝7,宝贝8,宝贝9";
}

void TestProducts::copyDown()
{
    QFETCH(QString, field);
    QFETCH(int, pressed);
    QFETCH(int, released);
    QFETCH(QString, after);
    seed();
    auto *w = open();
    w->setCopyRange(pressed, released);
    // The current column chooses which field is copied.
    w->DBGrid1->setCurrentColumn(w->DBGrid1->columnIndex(field));
    ScriptedDialogs dialogs(Dialogs::Ok);
    w->bbTheSameClick();
    // Ordering by ProductNO lines the values up with rows 1 to 9 of the after column.
    QCOMPARE(DM->ADOConnection1.column("SELECT " + field + " FROM Product ORDER BY ProductNO").join(','), after);
}

void TestProducts::supplierEntry_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    // Against the providers seeded in supplierEntry, one active name contains 服装 and is taken
    // directly.
    QTest::newRow("one active supplier") << "服装" << "广州服装厂";
    // Two active names contain 广州, so the picker decides; the stub takes the last row.
    QTest::newRow("several: the chosen one") << "广州" << "广州鞋厂";
    QTest::newRow("no match empties the field") << "北京" << "";
    // The only 深圳 match has State 1, so the field ends up empty as with no match.
    QTest::newRow("inactive only") << "深圳" << "";
}

void TestProducts::supplierEntry()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    seed();
    m_fixture->exec({"INSERT INTO Providers (ProviderNO, ProviderName, Recoll, State) VALUES "
                     "(1, '广州服装厂', 'GZFZC', 0), (2, '广州鞋厂', 'GZXC', 0), (3, '深圳鞋业', 'SZXY', 1)"});
    // Replaces the supplier chooser with a stub that moves to the last candidate and accepts, so
    // no dialog is needed.
    TDM::ProviderPicker = [](DataSet &rows) {
        rows.last();
        return true;
    };
    auto *w = open();
    w->bbEditClick();
    // The text is set directly; saving resolves it to a supplier name or empties it.
    w->edProviderName->setText(typed);
    ScriptedDialogs dialogs;
    w->bbSaveClick();
    QCOMPARE(DM->ADOConnection1.scalar("SELECT ProviderName FROM Product WHERE ProductID = 1").toString(), stored);
}

void TestProducts::deleteOneKeepsOthersRows()
{
    seed();
    // Product 1 owns stock row '900' and picture row '201201010001', while product 2 gets empty
    // keys that match the extra empty-key rows.
    m_fixture->exec({"UPDATE Product SET Num_iid = '900', ListNO = '201201010001' WHERE ProductID = 1",
                     "UPDATE Product SET Num_iid = '', ListNO = '' WHERE ProductID = 2",
                     "INSERT INTO Product_Stock (Num_iid, Qty) VALUES ('900', 1), ('', 2), ('901', 3)",
                     "INSERT INTO Product_Pic (ListNO) VALUES ('201201010001'), (''), ('x')"});
    auto *w = open();
    QVERIFY(w->AdoItem->locate("ProductID", {2}));
    {
        ScriptedDialogs dialogs(Dialogs::Cancel);
        w->bbDelClick();
        QCOMPARE(dialogs.lastText(), QString("真的要删除当前产品资料吗？"));
    }
    QCOMPARE(DM->ADOConnection1.scalar("SELECT COUNT(*) FROM Product").toInt(), 9);
    ScriptedDialogs dialogs(Dialogs::Ok);
    // Empty keys own no rows of anybody else.
    w->bbDelClick();
    // Deleting product 2, whose keys are empty, leaves all three stock and picture rows.
    QCOMPARE(DM->ADOConnection1.scalar("SELECT COUNT(*) FROM Product_Stock").toInt(), 3);
    QCOMPARE(DM->ADOConnection1.scalar("SELECT COUNT(*) FROM Product_Pic").toInt(), 3);
    QVERIFY(w->AdoItem->locate("ProductID", {1}));
    w->bbDelClick();
    // Deleting product 1 removes its '900' and '201201010001' rows; the empty-key rows and '901'
    // and 'x' remain.
    QCOMPARE(DM->ADOConnection1.column("SELECT Num_iid FROM Product_Stock ORDER BY ID").join(','), QString(",901"));
    QCOMPARE(DM->ADOConnection1.column("SELECT ListNO FROM Product_Pic ORDER BY ID").join(','), QString(",x"));
    QCOMPARE(DM->ADOConnection1.scalar("SELECT COUNT(*) FROM Product").toInt(), 7);
    QCOMPARE(w->AdoItem->recordCount(), 7);
    // Each delete logs its code, and only P01's entry is counted here.
    QCOMPARE(DM->ADOConnection1.scalar("SELECT COUNT(*) FROM OperationLog WHERE Operation = '货号 \"P01\" 被删除'").toInt(), 1);
}

void TestProducts::clearAllAndDeleteNotCollected()
{
    seed();
    m_fixture->exec({"UPDATE Product SET Num_iid = '' WHERE ProductID = 1",
                     "UPDATE Product SET Num_iid = '77' WHERE ProductID = 2"});
    auto *w = open();
    {
        // No at the confirmation keeps all nine products.
        ScriptedDialogs dialogs(Dialogs::No);
        w->bbDel3Click();
        QCOMPARE(dialogs.lastText(), QString("真的要删除非采集的产品资料吗？"));
        QCOMPARE(DM->ADOConnection1.scalar("SELECT COUNT(*) FROM Product").toInt(), 9);
    }
    // This Yes stays in force for the clear-all below as well.
    ScriptedDialogs dialogs(Dialogs::Yes);
    w->bbDel3Click();
    // An empty item id is no NULL: that product stays.
    QCOMPARE(DM->ADOConnection1.column("SELECT ProductID FROM Product ORDER BY ProductID").join(','), QString("1,2"));
    QCOMPARE(w->AdoItem->recordCount(), 2);
    // These side-table rows are added after the first delete, so clear-all must empty them as well
    // as the products.
    m_fixture->exec({"INSERT INTO Product_Stock (Num_iid, Qty) VALUES ('77', 1)",
                     "INSERT INTO Product_Pic (ListNO) VALUES ('x')", "INSERT INTO ItemProps (pid) VALUES ('1')"});
    w->bbDel2Click();
    QCOMPARE(dialogs.lastText(), QString("真的要清空所有产品资料吗？"));
    for (const char *table : {"Product", "Product_Stock", "Product_Pic", "ItemProps"})
        QCOMPARE(DM->ADOConnection1.scalar(QString("SELECT COUNT(*) FROM ") + table).toInt(), 0);
    QCOMPARE(w->AdoItem->recordCount(), 0);
    // The status panel shows the new count.
    QCOMPARE(w->StatusPanel0->text(), QString("  记录数：0"));
}

void TestProducts::refreshFillsMnemonics()
{
    seed();
    // Product 1's code mixes Chinese, a letter, a dash and a digit; product 2 already has a
    // mnemonic and product 3 an empty one.
    m_fixture->exec({"UPDATE Product SET ProductNO = '红衣a-1' WHERE ProductID = 1",
                     "UPDATE Product SET Recoll = 'KEEP' WHERE ProductID = 2",
                     "UPDATE Product SET Recoll = '' WHERE ProductID = 3"});
    auto *w = open();
    w->bbRefreshClick();
    // From 红衣a-1, each Chinese character becomes one capital, the letter is uppercased and -1
    // kept, giving HYA-1.
    QCOMPARE(DM->ADOConnection1.scalar("SELECT Recoll FROM Product WHERE ProductID = 1").toString(), QString("HYA-1"));
    // A non-empty mnemonic is kept, while an empty one counts as missing and is filled from the
    // code, P03.
    QCOMPARE(DM->ADOConnection1.scalar("SELECT Recoll FROM Product WHERE ProductID = 2").toString(), QString("KEEP"));
    QCOMPARE(DM->ADOConnection1.scalar("SELECT Recoll FROM Product WHERE ProductID = 3").toString(), QString("P03"));
}

void TestProducts::rights_data()
{
    QTest::addColumn<QString>("rights");
    QTest::addColumn<bool>("editing");
    QTest::addColumn<QString>("enabled");   // add edit del save saveAs setup print prints editable
    // Traced over the rows, the first character grants add, edit and editable, the second delete,
    // the third collect, the fourth save-as, the fifth print setup and the sixth print and prints;
    // save is on only while editing.
    QTest::newRow("all, browsing") << "111111" << false << "111011111";
    QTest::newRow("missing positions grant") << "11" << false << "111011111";
    // While editing, add, edit, delete and prints go off, while save, save-as, setup, print and
    // editable are on.
    QTest::newRow("all, editing") << "111111" << true << "000111101";
    QTest::newRow("no add/edit") << "011111" << false << "001011110";
    QTest::newRow("no delete") << "101111" << false << "110011111";
    QTest::newRow("no export, no setup") << "111001" << false << "111000111";
    QTest::newRow("no setup, no print") << "111100" << false << "111010001";
}

void TestProducts::rights()
{
    QFETCH(QString, rights);
    QFETCH(bool, editing);
    QFETCH(QString, enabled);
    // Computes the flags without a window; the window below must match them.
    const ProductCommands c = ProductToolbar(rights, editing, true);
    QString actual;
    for (bool on : {c.add, c.edit, c.del, c.save, c.saveAs, c.printSetup, c.print, c.prints, c.editable})
        actual += on ? '1' : '0';
    QCOMPARE(actual, enabled);
    // Collect follows the third character, is granted by a string shorter than three, and is off
    // whenever editing.
    QCOMPARE(c.collect, !editing && !(rights.size() >= 3 && rights.at(2) == '0'));

    // The window applies them, the delete commands following "删除".
    seed();
    // Logs in a user whose rights entry carries the row's string before the window is opened.
    m_fixture->logInWith("clerk", {{522, 5, true, rights}});
    auto *w = open();
    if (editing)
        w->bbEditClick();
    QCOMPARE(w->bbAdd->isEnabled(), c.add);
    QCOMPARE(w->bbDel2->isEnabled(), c.del);
    QCOMPARE(w->bbPrints->isEnabled(), c.prints);
    QCOMPARE(w->DBGrid1->isReadOnly(), !c.editable);
    if (!c.editable) {
        // Moving to the first record lets the detail editors show the read-only state on a real
        // row.
        w->AdoItem->first();
        QVERIFY(w->edProductText->isReadOnly());
        QVERIFY(!w->SpeedButton1->isEnabled());
    }
}

void TestProducts::skuPanel()
{
    seed();
    // Product 2 gets item id '55', which three stock rows share; row 'd' belongs to '56' and never
    // shows.
    m_fixture->exec({"UPDATE Product SET Num_iid = '55' WHERE ProductID = 2",
                     "INSERT INTO Product_Stock (Num_iid, ProductNO_D, Color, Spec, Qty) VALUES "
                     "('55', 'a', '红', 'L', 2), ('55', 'b', '红', 'M', 0), ('55', 'c', '白', 'L', 5), ('56', 'd', '黑', 'S', 9)"});
    auto *w = open();
    QVERIFY(w->AdoItem->locate("ProductID", {1}));
    // Product 1 has no item id, so the SKU panel is hidden.
    QVERIFY(w->PanelStock->isHidden());
    QVERIFY(w->AdoItem->locate("ProductID", {2}));
    QVERIFY(!w->PanelStock->isHidden());
    // Two rows, not three: b has Qty 0, and zero-quantity rows stay out until cbShowZero is
    // checked.
    QCOMPARE(w->ADOStcok->recordCount(), 2);
    QCOMPARE(w->lbNumIid->text(), QString("Num_iid:55"));
    w->ADOStcok->first();
    // The first shown row is 白 L with Qty 5, not the first one inserted.
    QCOMPARE(w->ADOStcok->fieldByName("Color").asString(), QString("白"));
    w->cbShowZero->click();
    QCOMPARE(w->ADOStcok->recordCount(), 3);
}

void TestProducts::insertProduct()
{
    // The code N'1 must come back with its quote, type 0 and a NULL Recoll.
    DM->InsertProduct("5", "N'1", "标题", "件", "0");
    const auto rows = DM->ADOConnection1.rows("SELECT ProductID, ProductNO, ProductText, Unit, TypeID, Recoll FROM Product");
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.at(0).value(1).toString(), QString("N'1"));
    QCOMPARE(rows.at(0).value(4).toInt(), 0);
    QVERIFY(rows.at(0).value(5).isNull());
    // Numbers are numbers: a pasted tail never reaches the statement.
    QVERIFY_THROWS_EXCEPTION(DbError, DM->InsertProduct("6) --", "x", "x", "", "0"));
    // Reusing 5 with a new code, title and unit still throws DbError, so the first argument is the
    // value that must not repeat.
    QVERIFY_THROWS_EXCEPTION(DbError, DM->InsertProduct("5", "dup", "x", "", "0"));
}

QTEST_MAIN(TestProducts)
#include "tst_products.moc"
