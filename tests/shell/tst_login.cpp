/*
 * Drives the login dialog TfrmLogin against a fresh program folder to which a user clerk with
 * password Secret is added. After each attempt it checks the current id and name, the dialog's
 * result and visibility, the UserId and UserPW settings, and any error dialogs captured by
 * ScriptedDialogs. init creates and connects the folder and clears the current user before each
 * test. cleanup deletes DM and then resets the folder, so every test starts with nobody logged in.
 */
#include "foundation/DataModule.h"
#include "foundation/Des.h"
#include "platform/ini/IniFile.h"
#include "platform/widgets/Dialogs.h"
#include "shell/Login.h"
#include "tests/support/Users.h"
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace TestUsers;

class TestLogin : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void dateText();
    void proposesStoredUser();
    void passwordCheck_data();
    void passwordCheck();
    void threeFailuresEndTheDialog();
    void autoLoginBox();
    void databaseErrorIsNotAnAttempt();

private:
    std::unique_ptr<ProgramFolder> m_pf;
    // Reads the stored auto-login password from the settings file; tests expect it to be empty
    // unless the auto-login box was ticked.
    QString userPW() const { return IniFile(SettingFilePath()).readString(SettingKeys::UserSection, QStringLiteral("UserPW")); }
};

void TestLogin::init()
{
    // A new folder for each test keeps settings and data from carrying over between tests; isValid
    // is checked before rows are written into it.
    m_pf = std::make_unique<ProgramFolder>();
    QVERIFY(m_pf->isValid());
    exec(*m_pf, userRows(QStringLiteral("clerk"), QStringLiteral("小王"), QStringLiteral("Secret"), {}));
    QVERIFY(m_pf->connect());
    // Cleared so a value left by an earlier test cannot satisfy the CurrentUserId comparisons.
    CurrentUserId.clear();
    CurrentUserName.clear();
}

void TestLogin::cleanup()
{
    delete DM;
    // Nulled after deletion so that no later code holds a dangling pointer once the folder it used
    // is gone.
    DM = nullptr;
    m_pf.reset();
}

void TestLogin::dateText()
{
    // Month and day have no leading zero: 5 and 3 print as 5月3日.
    QCOMPARE(TfrmLogin::DateText(QDate(2012, 5, 3)), QStringLiteral("2012年5月3日"));
    QCOMPARE(TfrmLogin::DateText(QDate(2024, 12, 31)), QStringLiteral("2024年12月31日"));
}

void TestLogin::proposesStoredUser()
{
    TfrmLogin d;
    d.show();
    // The fresh folder proposes system; the date label uses today's date through DateText, and the
    // auto-login box starts unchecked.
    QCOMPARE(d.txtUserId->text(), QStringLiteral("system"));
    QCOMPARE(d.Label5->text(), TfrmLogin::DateText(QDate::currentDate()));
    QCOMPARE(d.windowTitle(), QStringLiteral("系统登录"));
    QVERIFY(!d.RzCheckBox1->isChecked());
}

void TestLogin::passwordCheck_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("currentId");   // the id the program goes on with
    QTest::newRow("exact") << "clerk" << "Secret" << true << "clerk";
    // Blanks around both the id and the password are trimmed, but letter case and inner blanks in
    // the password still count.
    QTest::newRow("blanks around both") << "  clerk " << "  Secret  " << true << "clerk";
    QTest::newRow("letter case of the password") << "clerk" << "secret" << false << "clerk";
    QTest::newRow("blank inside") << "clerk" << "Sec ret" << false << "clerk";
    // An empty id fails and leaves CurrentUserId empty, while an unknown id fails but is kept as
    // typed.
    QTest::newRow("empty user id") << "" << "Secret" << false << "";
    QTest::newRow("unknown user") << "nobody" << "Secret" << false << "nobody";
    QTest::newRow("shipped administrator") << "system" << "" << true << "system";
    // The stored spelling, not the typed one: the user's files and settings stay his.
    QTest::newRow("id in other letter case") << "CLERK" << "Secret" << true << "clerk";
    QTest::newRow("failed check keeps the typed id") << "CLERK" << "secret" << false << "CLERK";
}

void TestLogin::passwordCheck()
{
    QFETCH(QString, id);
    QFETCH(QString, password);
    QFETCH(bool, accepted);
    QFETCH(QString, currentId);
    ScriptedDialogs sd;
    TfrmLogin d;
    d.show();
    d.txtUserId->setText(id);
    d.txtUserPW->setText(password);
    // Calls the slot directly so exactly one attempt is made, unlike the click-driven test below.
    d.BitBtnloginClick();
    QCOMPARE(CurrentUserId, currentId);
    if (accepted) {
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QVERIFY(sd.shown().isEmpty());
        QCOMPARE(CurrentUserName, DM->GetUserName(currentId));
        // The next dialog proposes the user just logged in.
        QCOMPARE(IniFile(SettingFilePath()).readString(SettingKeys::UserSection, QStringLiteral("UserId")), currentId);
        // Without the auto-login box, no password is written to the settings file.
        QVERIFY(userPW().isEmpty());
    } else {
        QVERIFY(d.isVisible());
        QCOMPARE(sd.shown().size(), 1);
        QCOMPARE(sd.lastText(), QStringLiteral("请重新输入密码，密码的字母必须使用正确的大小写！"));
        QCOMPARE(sd.shown().first().caption, QStringLiteral("Tollan网店管理系统"));
        QCOMPARE(sd.shown().first().icon, Dialogs::Critical);
        // After a failure the typed id stays in its box, the whole password is selected for
        // retyping, and the attempt counter is 1.
        QCOMPARE(d.txtUserId->text(), id);
        QCOMPARE(d.txtUserPW->selectedText(), password);
        QCOMPARE(d.loginAttempts(), 1);
    }
}

// Two failed clicks leave the dialog open; the third closes it with Rejected, after one error
// dialog per attempt, three in all.
void TestLogin::threeFailuresEndTheDialog()
{
    ScriptedDialogs sd;
    TfrmLogin d;
    d.show();
    d.txtUserId->setText(QStringLiteral("clerk"));
    d.txtUserPW->setText(QStringLiteral("wrong"));
    d.BitBtnlogin->click();
    d.BitBtnlogin->click();
    QVERIFY(d.isVisible());
    QCOMPARE(d.loginAttempts(), 2);
    d.BitBtnlogin->click();
    QVERIFY(!d.isVisible());
    QCOMPARE(d.result(), int(QDialog::Rejected));
    QCOMPARE(sd.shown().size(), 3);
}

void TestLogin::autoLoginBox()
{
    ScriptedDialogs sd;
    {
        TfrmLogin d;
        d.show();
        d.txtUserId->setText(QStringLiteral("clerk"));
        // The surrounding blanks are trimmed before enciphering, so the stored value below matches
        // plain "Secret".
        d.txtUserPW->setText(QStringLiteral(" Secret "));
        d.RzCheckBox1->setChecked(true);
        d.BitBtnloginClick();
        QCOMPARE(d.result(), int(QDialog::Accepted));
    }
    // Enciphered, not clear, and good for the next start.
    const QString stored = userPW();
    QCOMPARE(stored, DesEncryptHex(QStringLiteral("Secret"), DesUserKeyText()));
    // AutoLogin reads the stored value and logs clerk back in, setting clerk's stored name.
    QVERIFY(DM->AutoLogin());
    QCOMPARE(CurrentUserName, QStringLiteral("小王"));

    // A later login without the box leaves the stored password alone.
    {
        TfrmLogin d;
        d.show();
        d.txtUserId->setText(QStringLiteral("system"));
        d.txtUserPW->setText(QString());
        d.BitBtnloginClick();
        QCOMPARE(d.result(), int(QDialog::Accepted));
    }
    QCOMPARE(userPW(), stored);
    QVERIFY(sd.shown().isEmpty());
}

// With the connection closed, the check fails as a connection error: one dialog with the
// connection-failure caption appears, the attempt counter stays 0, and the dialog stays open for
// another try.
void TestLogin::databaseErrorIsNotAnAttempt()
{
    ScriptedDialogs sd;
    TfrmLogin d;
    d.show();
    d.txtUserId->setText(QStringLiteral("clerk"));
    d.txtUserPW->setText(QStringLiteral("Secret"));
    DM->ADOConnection1.close();
    d.BitBtnloginClick();
    QCOMPARE(sd.shown().size(), 1);
    QCOMPARE(sd.shown().first().caption, QStringLiteral("连接失败"));
    QCOMPARE(d.loginAttempts(), 0);
    QVERIFY(d.isVisible());
}

// QTEST_MAIN supplies main and the application object, unlike the exception test, which builds its
// own QuillonApplication.
QTEST_MAIN(TestLogin)
#include "tst_login.moc"
