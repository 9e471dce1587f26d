/*
 * Drives the supplier window TfrmProviders, the supplier lookup DM->LookupProvider and the
 * TfrmFindProviders picker against the database that WindowFixture builds. Each test gets a fresh
 * fixture in init. Tests that need data call seed(), which inserts four suppliers: number 3 is
 * inactive (State 1) and number 4 has a quote in its name. ScriptedDialogs records every message
 * box and answers with the buttons it is given, so the tests can check refusals and confirmations
 * without a user. The window tests call the button handlers directly and then read the dataset,
 * widgets and tables.
 */
#include "foundation/DataModule.h"
#include "products/FindProviders.h"
#include "products/Providers.h"
#include "platform/db/Sql.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/Dialogs.h"
#include "tests/support/WindowFixture.h"
#include <QLineEdit>
#include <QTabWidget>
#include <QtTest>
#include <memory>

// "供应商资料" and the supplier lookup with its picker.
class TestProviders : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void addingToAnEmptyTableProposesOne();
    void saveChecks_data();
    void saveChecks();
    void deleteAsksFirst();
    void rights_data();
    void rights();
    void lookup_data();
    void lookup();
    void pickerFilterNarrowsTheRows();
    void closeWithYesKeepsARefusedRowOpen();

private:
    void seed();
    // Owns the database and the open windows for a single test. It is created in init and
    // destroyed in cleanup.
    std::unique_ptr<WindowFixture> m_fixture;
};

void TestProviders::init()
{
    m_fixture = std::make_unique<WindowFixture>();
    QVERIFY(m_fixture->isValid());
}

void TestProviders::cleanup()
{
    // lookup() sets this static hook to a lambda that captures its own locals by reference. It
    // must be cleared before those locals go away, or a later lookup would call into a dead stack
    // frame.
    TDM::ProviderPicker = {};
    m_fixture.reset();
}

void TestProviders::seed()
{
    // The doubled quote stores the name O'Brien. Row 3 has State 1, and the lookup and the picker
    // query leave it out as inactive.
    m_fixture->exec({"INSERT INTO Providers (ProviderNO, ProviderName, Recoll, State) VALUES "
                     "(1, '广州服装厂', 'GZFZC', 0), (2, '广州鞋厂', 'GZXC', 0), (3, '深圳鞋业', 'SZXY', 1), "
                     "(4, 'O''Brien', 'OBRIEN', 0)"});
}

void TestProviders::addingToAnEmptyTableProposesOne()
{
    // With no rows, Add proposes number 1 and shows it padded to four digits as "0001". The number
    // field stays editable until the row is saved.
    auto *w = m_fixture->open<TfrmProviders>();
    // No answers are queued, so any dialog would only be recorded. This test expects none.
    ScriptedDialogs dialogs;
    w->bbAddClick();
    QCOMPARE(w->AdoItem->fieldByName("ProviderNO").asInteger(), 1);
    QCOMPARE(w->AdoItem->fieldByName("ProviderNO").displayText(), QString("0001"));
    QVERIFY(!w->edProviderNO->isReadOnly());
    QCOMPARE(w->RzPageControl1->currentIndex(), 1);
    w->edProviderName->setText("广州服装厂");
    w->bbSaveClick();
    QVERIFY(dialogs.shown().isEmpty());
    // Save fills the Recoll mnemonic from the name. The test checks it against the mnemonic that
    // seed() pairs with the same name.
    QCOMPARE(DM->ADOConnection1.scalar("SELECT Recoll FROM Providers WHERE ProviderNO = 1").toString(), QString("GZFZC"));
    QCOMPARE(DM->ADOConnection1.scalar("SELECT COUNT(*) FROM OperationLog WHERE Operation = '保存供应商数据'").toInt(), 1);
    // After a successful save the number is locked again and the buttons return to the browse
    // state: Add is enabled and Save is not.
    QVERIFY(w->edProviderNO->isReadOnly());
    QVERIFY(w->bbAdd->isEnabled());
    QVERIFY(!w->bbSave->isEnabled());
}

void TestProviders::saveChecks_data()
{
    QTest::addColumn<bool>("adding");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("number");   // 0 keeps the proposed / stored one
    QTest::addColumn<bool>("clearRecoll");
    QTest::addColumn<QString>("message");
    // An empty message means the save must succeed. Otherwise it is the exact text of the refusal.
    QTest::newRow("empty name") << true << "" << 0 << false << "供应商名称不能为空！";
    QTest::newRow("empty mnemonic") << true << "新厂" << 0 << true << "助记码不能为空！";
    QTest::newRow("number taken") << true << "新厂" << 2 << false << "供应商编号[2]已存在，不可以重复使用！";
    // The blanks are trimmed before the duplicate check, so the message quotes the trimmed name.
    QTest::newRow("name taken, blanks around") << true << " 广州鞋厂 " << 0 << false
                                               << "供应商名称[广州鞋厂]已存在，不可以重复创建！";
    // Editing row 1 to row 2's name must be refused. Keeping row 1's own name must not count row 1
    // as its own duplicate.
    QTest::newRow("rename to another's name") << false << "广州鞋厂" << 0 << false
                                               << "供应商名称[广州鞋厂]已存在，不可以重复创建！";
    QTest::newRow("own name kept") << false << "广州服装厂" << 0 << false << "";
    // The name with a quote must be stored as typed, so the count at the end uses Sql::quote to
    // match it literally.
    QTest::newRow("quote stored literally") << true << "Tom's" << 0 << false << "";
}

void TestProviders::saveChecks()
{
    QFETCH(bool, adding);
    QFETCH(QString, name);
    QFETCH(int, number);
    QFETCH(bool, clearRecoll);
    QFETCH(QString, message);
    seed();
    auto *w = m_fixture->open<TfrmProviders>();
    ScriptedDialogs dialogs;
    if (adding) {
        w->bbAddClick();
    } else {
        QVERIFY(w->AdoItem->locate("ProviderNO", {1}));
        w->bbEditClick();
    }
    w->AdoItem->fieldByName("ProviderName").setValue(name);
    // Zero leaves the number Add proposed, or the stored number when editing.
    if (number)
        w->AdoItem->fieldByName("ProviderNO").setValue(number);
    if (clearRecoll)
        w->AdoItem->fieldByName("Recoll").setValue(QString());
    w->bbSaveClick();
    if (message.isEmpty()) {
        QVERIFY(dialogs.shown().isEmpty());
        QCOMPARE(w->AdoItem->state(), DataSet::Browse);
        // Exactly one row with this name proves the save neither duplicated the row nor altered
        // the quote.
        QCOMPARE(DM->ADOConnection1.scalar("SELECT COUNT(*) FROM Providers WHERE ProviderName = " + Sql::quote(name)).toInt(), 1);
    } else {
        QCOMPARE(dialogs.lastText(), message);
        QCOMPARE(dialogs.shown().last().caption, QString("提示"));
        // After a refusal the window stays on the edit page, still in edit mode and with Save
        // enabled, so the user can correct the row.
        QCOMPARE(w->RzPageControl1->currentIndex(), 1);
        QVERIFY(w->AdoItem->state() != DataSet::Browse);
        QVERIFY(w->bbSave->isEnabled());
    }
}

void TestProviders::deleteAsksFirst()
{
    seed();
    auto *w = m_fixture->open<TfrmProviders>();
    // Row 4 is chosen because of the quote: the confirmation must show the name unescaped.
    QVERIFY(w->AdoItem->locate("ProviderNO", {4}));
    {
        // The braces end this Cancel-answering ScriptedDialogs before the one that answers Ok is
        // created.
        ScriptedDialogs dialogs(Dialogs::Cancel);
        w->bbDelClick();
        QCOMPARE(dialogs.lastText(), QString("真的要删除 \"O'Brien\" 的供应商资料吗？"));
    }
    QCOMPARE(DM->ADOConnection1.scalar("SELECT COUNT(*) FROM Providers").toInt(), 4);
    ScriptedDialogs dialogs(Dialogs::Ok);
    w->bbDelClick();
    QCOMPARE(DM->ADOConnection1.scalar("SELECT COUNT(*) FROM Providers").toInt(), 3);
    QVERIFY(w->bbAdd->isEnabled());
}

void TestProviders::rights_data()
{
    QTest::addColumn<QString>("rights");
    QTest::addColumn<QString>("enabled");   // add edit del find saveAs setup print prints, as 0/1
    // The six right characters map onto eight buttons. Character 0 drives Add and Edit, 1 Delete,
    // 2 Find, 3 Save As, 4 Print Setup, and 5 Print. Prints is on when 4 or 5 is on, as in
    // "100010", which yields "11000101".
    QTest::newRow("all") << "111111" << "11111111";
    QTest::newRow("none (missing denies)") << "" << "00000000";
    QTest::newRow("browse and print only") << "000001" << "00000011";
    QTest::newRow("edit and setup") << "100010" << "11000101";
    QTest::newRow("delete, find, export") << "011100" << "00111000";
}

void TestProviders::rights()
{
    QFETCH(QString, rights);
    QFETCH(QString, enabled);
    m_fixture->logInWith("clerk", {{511, 5, true, rights}});
    auto *w = m_fixture->open<TfrmProviders>();
    QString actual;
    for (QAction *a : {w->bbAdd, w->bbEdit, w->bbDel, w->bbFind, w->bbSaveAs, w->bbPrintSetup, w->bbPrint, w->bbPrints})
        actual += a->isEnabled() ? '1' : '0';
    QCOMPARE(actual, enabled);
    // The grid is read-only exactly when Add is denied. The number edit is read-only in browse
    // mode whatever the rights are.
    QCOMPARE(w->DBGrid1->isReadOnly(), enabled.at(0) == '0');
    QVERIFY(w->edProviderNO->isReadOnly());
}

void TestProviders::lookup_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("pickerRows");   // -1: no picker
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("name");
    // A zero number means the text alone is searched, in names and mnemonics without regard to
    // case. More than one active match opens the picker.
    QTest::newRow("one by name") << 0 << "服装" << -1 << 1 << "广州服装厂";
    QTest::newRow("one by mnemonic, any case") << 0 << "gzx" << -1 << 2 << "广州鞋厂";
    QTest::newRow("several: picker, second chosen") << 0 << "广州" << 2 << 2 << "广州鞋厂";
    QTest::newRow("inactive never offered") << 0 << "深圳" << -1 << 0 << "";
    QTest::newRow("by number") << 4 << "" << -1 << 4 << "O'Brien";
    // When a number is given, the text must also fit that row, or the lookup finds nothing.
    QTest::newRow("number and text disagree") << 4 << "广州" << -1 << 0 << "";
    QTest::newRow("quote matched literally") << 0 << "O'B" << -1 << 4 << "O'Brien";
    QTest::newRow("nothing asked") << 0 << "" << -1 << 0 << "";
}

void TestProviders::lookup()
{
    QFETCH(int, number);
    QFETCH(QString, text);
    QFETCH(int, pickerRows);
    QFETCH(int, result);
    QFETCH(QString, name);
    seed();
    int shownRows = -1;
    // This stub stands in for the picker. It records how many rows it was offered, moves to the
    // second of them and accepts. Here that is supplier 2, since only suppliers 1 and 2 match "广州"
    // among the active rows.
    TDM::ProviderPicker = [&](DataSet &rows) {
        shownRows = rows.recordCount();
        rows.setRecNo(2);
        return true;
    };
    QString value = text;
    // The lookup returns the supplier number and writes that supplier's name back into value. On
    // no match it returns 0 and leaves value empty.
    QCOMPARE(DM->LookupProvider(number, value), result);
    QCOMPARE(value, name);
    // shownRows keeps -1 when the picker was never called.
    QCOMPARE(shownRows, pickerRows);
}

void TestProviders::pickerFilterNarrowsTheRows()
{
    seed();
    Query rows(&DM->ADOConnection1);
    // This is the same active-only query the lookup offers. It gives rows 1, 2 and 4.
    rows.setSql("SELECT ProviderNO, Recoll, ProviderName FROM Providers WHERE State = 0 ORDER BY ProviderNO");
    rows.open();
    TfrmFindProviders picker;
    picker.setDataSet(&rows);
    picker.show();
    picker.Edit1->setText("鞋");
    QCOMPARE(rows.recordCount(), 1);
    // The filter text is trimmed and matched without regard to case, so " gz " matches the two
    // mnemonics that begin with GZ.
    picker.Edit1->setText(" gz ");
    QCOMPARE(rows.recordCount(), 2);
    picker.Edit1->clear();
    QCOMPARE(rows.recordCount(), 3);
    // Down leaves the filter for the grid, one row on.
    picker.Edit1->setFocus();
    // The cursor is put on row 1 so that the Down key must land on row 2.
    rows.first();
    QTest::keyClick(picker.Edit1, Qt::Key_Down);
    QCOMPARE(rows.recNo(), 2);
}

void TestProviders::closeWithYesKeepsARefusedRowOpen()
{
    seed();
    auto *w = m_fixture->open<TfrmProviders>();
    // The new row has a duplicate name, so any attempt to save it is refused.
    w->bbAddClick();
    w->AdoItem->fieldByName("ProviderName").setValue("广州鞋厂");
    ScriptedDialogs dialogs;
    // Yes asks to save on close. The save is refused, so close() returns false and the window
    // stays open with the row.
    dialogs.enqueue(Dialogs::Yes);
    QVERIFY(!w->close());
    QCOMPARE(dialogs.lastText(), QString("供应商名称[广州鞋厂]已存在，不可以重复创建！"));
    // No discards the new row. The window closes and the table still holds only the four seeded
    // suppliers.
    dialogs.enqueue(Dialogs::No);
    QVERIFY(w->close());
    QCOMPARE(DM->ADOConnection1.scalar("SELECT COUNT(*) FROM Providers").toInt(), 4);
}

QTEST_MAIN(TestProviders)
#include "tst_providers.moc"
