/*
 * Tests the sender window, TfrmCompany, with the caption 发件信息. init() seeds two senders with IDs 1
 * and 2, makes 1 the default before the window opens, and checks that both rows are listed. The
 * tests check that a posted row reaches the Company table straight away, and that a blank sender
 * name is refused with a message and nothing written. They also cover setting the default, which
 * changes DefaultSenderId, the settings file and the row colour; deleting, which asks first; and
 * the password, which is stored as DES hex under the user key.
 */
#include "foundation/DataModule.h"
#include "foundation/Des.h"
#include "masterdata/Company.h"
#include "platform/ini/IniFile.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/Dialogs.h"
#include "tests/support/WindowFixture.h"
#include <QLineEdit>
#include <QtTest>
#include <memory>

// "发件信息": senders edited in the side panel, written at once, one of them the default.
class TestSender : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void addedSenderIsWrittenAtOnce();
    void blankSenderNameIsRefused();
    void defaultSenderIsMarkedAndStored();
    void deletingAsksFirst();
    void passwordIsStoredEnciphered();

private:
    std::unique_ptr<WindowFixture> m_fixture;
    TfrmCompany *m_window = nullptr;
};

void TestSender::init()
{
    m_fixture = std::make_unique<WindowFixture>();
    QVERIFY(m_fixture->isValid());
    m_fixture->exec({"INSERT INTO Company (ID, CompanyName, EmployeeName) VALUES (1, '一号店', '甲'), (2, '二号店', '乙')"});
    // Set before the window opens so the window starts with sender 1 as the default.
    DefaultSenderId = 1;
    m_window = m_fixture->open<TfrmCompany>();
    QCOMPARE(m_window->AdoItem->recordCount(), 2);
}

void TestSender::cleanup()
{
    m_fixture.reset();
}

void TestSender::addedSenderIsWrittenAtOnce()
{
    TfrmCompany &w = *m_window;
    QCOMPARE(w.Caption(), QString("发件信息"));
    ScriptedDialogs dialogs;
    w.bbAddClick();
    QCOMPARE(w.AdoItem->state(), DataSet::Insert);
    w.AdoItem->fieldByName("CompanyName").setValue("三号店");
    w.AdoItem->fieldByName("EmployeeName").setValue("丙");
    w.AdoItem->fieldByName("Addr1").setValue("一路1号");
    w.bbSaveClick();
    // Saving a valid row shows no dialog at all.
    QVERIFY(dialogs.shown().isEmpty());
    QCOMPARE(DM->ADOConnection1.scalar("SELECT Addr1 FROM Company WHERE EmployeeName='丙'").toString(), QString("一路1号"));

    // Editing a row and moving away posts it: no batch waits for a save.
    QVERIFY(w.AdoItem->locate("ID", {2}));
    w.bbEditClick();
    w.AdoItem->fieldByName("Tel").setValue("0571-1");
    // Moving to another record posts the pending edit, which the query then reads back from the
    // table.
    w.AdoItem->first();
    QCOMPARE(DM->ADOConnection1.scalar("SELECT Tel FROM Company WHERE ID=2").toString(), QString("0571-1"));
}

void TestSender::blankSenderNameIsRefused()
{
    ScriptedDialogs dialogs;
    TfrmCompany &w = *m_window;
    w.bbAddClick();
    w.AdoItem->fieldByName("CompanyName").setValue("空店");
    // A name made only of spaces counts as blank. post() throws AbortOperation after showing the
    // message, and the row stays in insert state, unsaved.
    w.AdoItem->fieldByName("EmployeeName").setValue("   ");
    QVERIFY_THROWS_EXCEPTION(AbortOperation, w.AdoItem->post());
    QCOMPARE(dialogs.lastText(), QString("[寄件人]不能为空,请输入！"));
    QCOMPARE(dialogs.shown().last().caption, QString("Tollan网店管理系统"));
    QCOMPARE(w.AdoItem->state(), DataSet::Insert);
    QCOMPARE(DM->ADOConnection1.scalar("SELECT COUNT(*) FROM Company").toInt(), 2);
}

void TestSender::defaultSenderIsMarkedAndStored()
{
    TfrmCompany &w = *m_window;
    QVERIFY(w.AdoItem->locate("ID", {2}));
    // Sets the global and writes DefaultCompanyID under USER SETTING in the settings file.
    w.bbSetDefultClick();
    QCOMPARE(DefaultSenderId, 2);
    QCOMPARE(IniFile(SettingFilePath()).readInteger("USER SETTING", "DefaultCompanyID"), 2);
    QStringList marks;
    for (w.AdoItem->first(); !w.AdoItem->eof(); w.AdoItem->next())
        marks << w.AdoItem->fieldByName("ID").asString() + ":" + w.AdoItem->fieldByName("Defult").asString();
    // Walks the records in order: only ID 2 has Defult True.
    QCOMPARE(marks, (QStringList{"1:False", "2:True"}));
    // Only the default row is coloured (when not selected).
    const int nameColumn = w.DBGrid1->findColumn("CompanyName")->index();
    // Selection is cleared first so that the selection highlight does not replace the row colour
    // being checked.
    w.DBGrid1->clearSelection();
    QCOMPARE(w.DBGrid1->cellOption(1, nameColumn).backgroundBrush.color(), TfrmCompany::defaultRowColor());
    QVERIFY(w.DBGrid1->cellOption(0, nameColumn).backgroundBrush.color() != TfrmCompany::defaultRowColor());
}

void TestSender::deletingAsksFirst()
{
    ScriptedDialogs dialogs;
    TfrmCompany &w = *m_window;
    QVERIFY(w.AdoItem->locate("ID", {1}));
    // The first answer is Cancel, so the row stays; the second answer, Ok, deletes it.
    dialogs.enqueue(Dialogs::Cancel);
    w.bbDelClick();
    QCOMPARE(dialogs.lastText(), QString("真的要删除本条发件信息吗？"));
    QCOMPARE(DM->ADOConnection1.scalar("SELECT COUNT(*) FROM Company").toInt(), 2);
    dialogs.enqueue(Dialogs::Ok);
    w.bbDelClick();
    QCOMPARE(DM->ADOConnection1.scalar("SELECT COUNT(*) FROM Company WHERE ID=1").toInt(), 0);
    // The setting keeps pointing at the deleted default; printing falls back to the first sender.
    QCOMPARE(DefaultSenderId, 1);
}

void TestSender::passwordIsStoredEnciphered()
{
    TfrmCompany &w = *m_window;
    QVERIFY(w.AdoItem->locate("ID", {1}));
    w.bbEditClick();
    w.AdoItem->fieldByName("Password").setText("secret");
    w.AdoItem->post();
    const QString stored = DM->ADOConnection1.scalar("SELECT [Password] FROM Company WHERE ID=1").toString();
    // The stored text is the DES hex of the password under the user key, and decrypting it gives
    // the password back.
    QCOMPARE(stored, DesEncryptHex("secret", DesUserKeyText()));
    QCOMPARE(DesDecryptHex(stored, DesUserKeyText()), QString("secret"));
    w.bbEditClick();
    // Empty text clears the password. COALESCE makes a null value and an empty string both pass
    // the check.
    w.AdoItem->fieldByName("Password").setText("");
    w.AdoItem->post();
    QCOMPARE(DM->ADOConnection1.scalar("SELECT COALESCE([Password], '') FROM Company WHERE ID=1").toString(), QString());
}

QTEST_MAIN(TestSender)
#include "tst_sender.moc"
