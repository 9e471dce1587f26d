/*
 * Tests the user list, the password-change dialog and the operation-log viewer against a
 * WindowFixture; before each test the user clerk with password pw is added and logged in.
 * Passwords are checked two ways: the raw UserPassword column must hold a hash, and a login check
 * is run with the plain text. Tests that manage users log in as system first. The fixture is
 * dropped after each test, so every test starts from fresh rows.
 */
#include "admin/AdminRights.h"
#include "admin/OperationLog.h"
#include "admin/Password.h"
#include "admin/User.h"
#include "foundation/DataModule.h"
#include "foundation/Des.h"
#include "foundation/PasswordHash.h"
#include "platform/db/Sql.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/Dialogs.h"
#include "tests/support/WindowFixture.h"
#include <QLineEdit>
#include <QtTest>

// The user list, the password dialog and the log viewer, with the user
// "clerk" (password "pw") besides the administrator.
class TestUserAdmin : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void passwordChange_data();
    void passwordChange();
    void userListShowsNoPasswordAndHashesWhatIsTyped();
    void lastAdministratorCannotBeDeleted();
    void logViewerListsWhatOthersWrote();

private:
    QString stored(const QString &id)
    {
        // Raw stored password for an id, quoted through Sql::quote so the id stays one SQL value.
        return DM->ADOConnection1.scalar(QStringLiteral("SELECT UserPassword FROM UserInfo WHERE UserId=") + Sql::quote(id)).toString();
    }
    std::unique_ptr<WindowFixture> m_fx;
};

void TestUserAdmin::init()
{
    m_fx = std::make_unique<WindowFixture>();
    QVERIFY(m_fx->isValid());
    // The empty role list gives clerk no roles, so clerk is no administrator in the deletion test.
    m_fx->exec(TestUsers::userRows(QStringLiteral("clerk"), QStringLiteral("小王"), QStringLiteral("pw"), {}));
    m_fx->logIn(QStringLiteral("clerk"));
}

void TestUserAdmin::cleanup()
{
    m_fx.reset();
}

void TestUserAdmin::passwordChange_data()
{
    QTest::addColumn<bool>("legacy");   // the old password stored in the enciphered form
    QTest::addColumn<QString>("oldPW");
    QTest::addColumn<QString>("newPW");
    QTest::addColumn<QString>("confirm");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("loginWith");   // the password that logs in afterwards
    QTest::newRow("wrong old password") << false << "bad" << "neu" << "neu" << "原密码输入错误，请您重新输入！" << "pw";
    QTest::newRow("confirmation differs") << false << "pw" << "neu" << "new" << "输入的新密码不相符，请重新输入！" << "pw";
    // An empty new password is accepted and afterwards logs in with an empty field.
    QTest::newRow("empty new password") << false << "pw" << "" << "" << "密码已修改成功！" << "";
    // Blanks are trimmed: ' pw ' matches pw, and ' neu ' equals the confirmation neu.
    QTest::newRow("blanks trimmed") << false << " pw " << " neu " << "neu" << "密码已修改成功！" << "neu";
    // A password stored in the enciphered form is still recognised, and a successful change stores
    // a hash in its place.
    QTest::newRow("legacy cipher") << true << "pw" << "neu" << "neu" << "密码已修改成功！" << "neu";
}

void TestUserAdmin::passwordChange()
{
    QFETCH(bool, legacy);
    QFETCH(QString, oldPW);
    QFETCH(QString, newPW);
    QFETCH(QString, confirm);
    QFETCH(QString, message);
    QFETCH(QString, loginWith);
    if (legacy)
        m_fx->exec({QStringLiteral("UPDATE UserInfo SET UserPassword=") + Sql::quote(DesEncryptHex(QStringLiteral("pw"), DesUserKeyText()))
                    + QStringLiteral(" WHERE UserId='clerk'")});
    ScriptedDialogs sd;
    TfrmPassword d;
    d.show();
    d.Edit1->setText(oldPW);
    d.Edit2->setText(newPW);
    d.Edit3->setText(confirm);
    // Return in the confirmation field submits the dialog.
    QTest::keyClick(d.Edit3, Qt::Key_Return);
    QCOMPARE(sd.shown().size(), 1);
    QCOMPARE(sd.lastText(), message);
    QCOMPARE(sd.shown().first().caption, QStringLiteral("Tollan网店管理系统"));
    // Success closes the dialog; each failure keeps it open after exactly one message.
    const bool done = message == QStringLiteral("密码已修改成功！");
    QCOMPARE(d.isVisible(), !done);
    if (!done) {
        // The field at fault is selected for typing again.
        QLineEdit *fault = message.startsWith(QStringLiteral("原密码")) ? d.Edit1 : d.Edit2;
        QCOMPARE(fault->selectedText(), fault->text());
    }
    // After a failure loginWith is still pw, so a refused change leaves the login as it was.
    QVERIFY(DM->CheckUserPassword(QStringLiteral("clerk"), loginWith));
    // Only a refused change to the enciphered row may leave a non-hash stored; every other case
    // ends with a hash.
    QVERIFY(PasswordHash::isHash(stored(QStringLiteral("clerk"))) || (legacy && !done));
}

void TestUserAdmin::userListShowsNoPasswordAndHashesWhatIsTyped()
{
    m_fx->logIn(QStringLiteral("system"));
    auto *w = m_fx->open<TfrmUser>();
    DataSet &rows = *w->AdoItem;
    const int column = w->DBGrid1->columnIndex(QStringLiteral("UserPassword"));
    QVERIFY(column >= 0);
    QCOMPARE(w->DBGrid1->column(column).title(), QStringLiteral("密码"));
    // Every row shows ****** in the password column instead of the stored value.
    for (int r = 0; r < rows.recordCount(); ++r) {
        const QString shown = w->DBGrid1->model()->data(w->DBGrid1->model()->index(r, column)).toString();
        QCOMPARE(shown, QStringLiteral("******"));
    }

    // A new user without a password logs in with an empty field.
    rows.append();
    // clerk2 is posted without any password.
    rows.fieldByName(QStringLiteral("UserId")).setText(QStringLiteral("clerk2"));
    rows.fieldByName(QStringLiteral("UserName")).setText(QStringLiteral("小李"));
    rows.post();
    // A typed password is kept as the hash of its trimmed text.
    QVERIFY(rows.locate(QStringLiteral("UserId"), {QStringLiteral("clerk")}));
    rows.edit();
    rows.fieldByName(QStringLiteral("UserPassword")).setText(QStringLiteral(" geheim "));
    rows.post();
    // After saving, clerk2 logs in with an empty field, and clerk only with the trimmed geheim, no
    // longer with pw.
    w->bbSaveClick();
    QVERIFY(PasswordHash::isHash(stored(QStringLiteral("clerk2"))));
    QVERIFY(DM->CheckUserPassword(QStringLiteral("clerk2"), QString()));
    QVERIFY(DM->CheckUserPassword(QStringLiteral("clerk"), QStringLiteral("geheim")));
    QVERIFY(!DM->CheckUserPassword(QStringLiteral("clerk"), QStringLiteral("pw")));
}

void TestUserAdmin::lastAdministratorCannotBeDeleted()
{
    m_fx->logIn(QStringLiteral("system"));
    // Role 2 with two module rights, with boss holding it, makes boss a second administrator
    // beside system.
    m_fx->exec(TestUsers::roleRows(2, {{102, 1, true, QStringLiteral("11")}, {103, 1, true, QStringLiteral("1")}})
               + TestUsers::userRows(QStringLiteral("boss"), QStringLiteral("老板"), QStringLiteral("pw"), {2}));
    auto *w = m_fx->open<TfrmUser>();
    ScriptedDialogs sd;
    DataSet &rows = *w->AdoItem;
    // One of two administrators goes; then the other must stay, even before saving.
    QVERIFY(rows.locate(QStringLiteral("UserId"), {QStringLiteral("boss")}));
    // Deleting boss passes without a message while system remains.
    w->bbDelClick();
    QVERIFY(sd.shown().isEmpty());
    QVERIFY(rows.locate(QStringLiteral("UserId"), {QStringLiteral("system")}));
    // system is now the last administrator among the unsaved rows, so the deletion is refused with
    // the standard message and the row stays.
    w->bbDelClick();
    QCOMPARE(sd.lastText(), AdminRights::noAdministratorMessage());
    QVERIFY(rows.locate(QStringLiteral("UserId"), {QStringLiteral("system")}));
    // A user who is no administrator goes without a word.
    QVERIFY(rows.locate(QStringLiteral("UserId"), {QStringLiteral("clerk")}));
    w->bbDelClick();
    QCOMPARE(sd.shown().size(), 1);
    // Saving removes boss and clerk, leaving system as the only user and the only administrator.
    w->bbSaveClick();
    QCOMPARE(DM->ADOConnection1.scalar(QStringLiteral("SELECT COUNT(*) FROM UserInfo")).toInt(), 1);
    QCOMPARE(AdminRights::administratorCount(DM->ADOConnection1), 1);
}

void TestUserAdmin::logViewerListsWhatOthersWrote()
{
    // Written while clerk is logged in, before the viewer opens.
    QVERIFY(DM->WriteOperationLog(QStringLiteral("网店订单"), QStringLiteral("保存订单")));
    auto *w = m_fx->open<TfrmOperationLog>();
    DataSet &rows = *w->AdoItem;
    QVERIFY(rows.locate(QStringLiteral("Operation"), {QStringLiteral("保存订单")}));
    // The user appears as (id) name.
    QCOMPARE(rows.fieldByName(QStringLiteral("UserName")).asString(), QStringLiteral("(clerk) 小王"));
    QCOMPARE(rows.fieldByName(QStringLiteral("ModuleName")).asString(), QStringLiteral("网店订单"));
    // The ID column is not in the grid, and MDate shows as yyyy-MM-dd HH:mm:ss.
    QCOMPARE(w->DBGrid1->findColumn(QStringLiteral("ID")), nullptr);
    QCOMPARE(w->DBGrid1->column(QStringLiteral("MDate")).title(), QStringLiteral("日期"));
    const QString date = rows.fieldByName(QStringLiteral("MDate")).displayText();
    QVERIFY2(QDateTime::fromString(date, QStringLiteral("yyyy-MM-dd HH:mm:ss")).isValid(), qPrintable(date));
    // Its own look at the log is there after a refresh.
    w->bbRefreshClick();
    QVERIFY(rows.locate(QStringLiteral("Operation"), {QStringLiteral("查看 [操作日志]模块")}));
}

QTEST_MAIN(TestUserAdmin)
#include "tst_useradmin.moc"
