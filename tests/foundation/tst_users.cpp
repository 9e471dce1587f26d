/*
 * Tests user accounts: password hashing and checking, replacing an old enciphered password with a
 * hash at the first correct login, auto login from the settings file, module and report rights
 * built from roles, the operation log, and the listing of MAC addresses. init builds and connects
 * a fresh ProgramFolder for each test and sets the current user to "system". cleanup deletes DM,
 * sets it to null and then drops the folder, so no test sees another test's rows. The helpers
 * write rows straight into UserInfo, RolePopedomSet and Popedom through DM->ADOConnection1.
 */
#include "foundation/DataModule.h"
#include "foundation/Des.h"
#include "foundation/PasswordHash.h"
#include "platform/db/Sql.h"
#include "platform/ini/IniFile.h"
#include "platform/os/NetworkInfo.h"
#include "tests/support/ProgramFolder.h"
#include <QtTest>

namespace {

// Reads the raw UserPassword column, so tests can see whether a hash has replaced the old text.
QString storedPassword(const QString &id)
{
    return DM->ADOConnection1.scalar(QStringLiteral("SELECT UserPassword FROM UserInfo WHERE UserId=") + Sql::quote(id)).toString();
}

// Binds each value by name. kdPrint fills isKDPrint, which CheckUserPassword copies into
// CurrentUserIsKDPrint when the login succeeds.
void addUser(const QString &id, const QString &name, const QString &storedPassword, bool kdPrint = false)
{
    DM->ADOConnection1.exec(QStringLiteral("INSERT INTO UserInfo (UserId, UserName, UserPassword, isKDPrint) VALUES (:i, :n, :p, :k)"),
                            {{"i", id}, {"n", name}, {"p", storedPassword}, {"k", kdPrint}});
}

void addRight(int role, int module, bool browse, const QString &popedom, int mainId)
{
    // Numbers are formatted straight into the SQL, and only the rights text is quoted with
    // Sql::quote.
    DM->ADOConnection1.exec(QStringLiteral("INSERT INTO RolePopedomSet (RoleID, ModuleNO, MainID, IsBrowse, Popedom) VALUES (%1, %2, %3, %4, %5)")
                                .arg(role)
                                .arg(module)
                                .arg(mainId)
                                .arg(browse ? 1 : 0)
                                .arg(Sql::quote(popedom)));
}

void grantRole(const QString &id, int role, bool have = true)
{
    // have = false stores IsHave 0, a role row that the user does not hold.
    DM->ADOConnection1.exec(QStringLiteral("INSERT INTO Popedom (UserId, RoleID, IsHave) VALUES (%1, %2, %3)")
                                .arg(Sql::quote(id))
                                .arg(role)
                                .arg(have ? 1 : 0));
}

} // namespace

class TestUsers : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void passwordHash();
    void legacyPasswordIsReplacedByHash();
    void unknownUser();
    void changePassword();
    void autoLogin_data();
    void autoLogin();
    void moduleRights_data();
    void moduleRights();
    void operationLog();
    void macAddresses();

private:
    std::unique_ptr<ProgramFolder> m_pf;
};

void TestUsers::init()
{
    m_pf = std::make_unique<ProgramFolder>();
    QVERIFY(m_pf->isValid());
    QVERIFY(m_pf->connect());
    CurrentUserId = QStringLiteral("system");
    CurrentUserName = QStringLiteral("管理员");
}

void TestUsers::cleanup()
{
    // DM is deleted and set to null before the folder is dropped, so the next init starts without
    // it.
    delete DM;
    DM = nullptr;
    m_pf.reset();
}

void TestUsers::passwordHash()
{
    // 1000 is the iteration count, which appears in the "PBKDF2$1000$" prefix of the stored text.
    const QString h = PasswordHash::make(QStringLiteral("密码Ab1"), 1000);
    QVERIFY(h.startsWith(QStringLiteral("PBKDF2$1000$")));
    QVERIFY(h.size() <= 200);
    QVERIFY(PasswordHash::verify(QStringLiteral("密码Ab1"), h));
    // Letter case matters in the check.
    QVERIFY(!PasswordHash::verify(QStringLiteral("密码ab1"), h));
    // Salted: the same password never gives the same text twice.
    QVERIFY(h != PasswordHash::make(QStringLiteral("密码Ab1"), 1000));
    // A salt that is not hexadecimal makes verify fail.
    QVERIFY(!PasswordHash::verify(QString(), QStringLiteral("PBKDF2$1000$zz$00")));
    // An iteration count of 0 is rejected even when the salt and the 64-digit hash are well
    // formed.
    QVERIFY(!PasswordHash::verify(QString(), QStringLiteral("PBKDF2$0$00112233$") + QString(64, QLatin1Char('0'))));
}

void TestUsers::legacyPasswordIsReplacedByHash()
{
    addUser(QStringLiteral("old"), QStringLiteral("老用户"), DesEncryptHex(QStringLiteral("Abc"), DesUserKeyText()), true);
    // A wrong-case password fails and leaves the old enciphered text in place.
    QVERIFY(!DM->CheckUserPassword(QStringLiteral("old"), QStringLiteral("abc")));
    QVERIFY(!PasswordHash::isHash(storedPassword(QStringLiteral("old"))));
    // The enciphered text itself is no password.
    QVERIFY(!DM->CheckUserPassword(QStringLiteral("old"), DesEncryptHex(QStringLiteral("Abc"), DesUserKeyText())));

    // The first correct login succeeds against the old text and stores a hash in its place.
    QVERIFY(DM->CheckUserPassword(QStringLiteral("old"), QStringLiteral("Abc")));
    QVERIFY(CurrentUserIsKDPrint);
    const QString hash = storedPassword(QStringLiteral("old"));
    QVERIFY(PasswordHash::isHash(hash));
    QVERIFY(DM->CheckUserPassword(QStringLiteral("old"), QStringLiteral("Abc")));
    QVERIFY(!DM->CheckUserPassword(QStringLiteral("old"), QStringLiteral("abc")));
    // Later logins keep the same hash instead of salting it again.
    QCOMPARE(storedPassword(QStringLiteral("old")), hash);
    // Neither the hash read from the database logs in.
    QVERIFY(!DM->CheckUserPassword(QStringLiteral("old"), hash));
}

void TestUsers::unknownUser()
{
    // The stored hash is of an empty password, so logging in with an empty string succeeds.
    addUser(QStringLiteral("kd"), QStringLiteral("打单员"), PasswordHash::make(QString(), 1000), true);
    QVERIFY(DM->CheckUserPassword(QStringLiteral("kd"), QString()));
    QVERIFY(CurrentUserIsKDPrint);
    // A failed login also resets CurrentUserIsKDPrint.
    QVERIFY(!DM->CheckUserPassword(QStringLiteral("nobody"), QString()));
    QVERIFY(!CurrentUserIsKDPrint);
    QCOMPARE(DM->GetUserName(QStringLiteral("nobody")), QString());
    QCOMPARE(DM->GetUserName(QStringLiteral("kd")), QStringLiteral("打单员"));
    // Values are bound: a quote in an id is only a character.
    QVERIFY(!DM->CheckUserPassword(QStringLiteral("x' OR '1'='1"), QString()));
}

void TestUsers::changePassword()
{
    QVERIFY(DM->ChangePassword(QStringLiteral("system"), QStringLiteral("新密码")));
    QVERIFY(PasswordHash::isHash(storedPassword(QStringLiteral("system"))));
    QVERIFY(DM->CheckUserPassword(QStringLiteral("system"), QStringLiteral("新密码")));
    QVERIFY(!DM->CheckUserPassword(QStringLiteral("system"), QString()));
    // With the connection closed, ChangePassword reports failure by returning false.
    DM->ADOConnection1.close();
    QVERIFY(!DM->ChangePassword(QStringLiteral("system"), QStringLiteral("x")));
}

void TestUsers::autoLogin_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("userId");
    QTest::addColumn<int>("sender");
    // The empty password enciphered as a settings file stores it. Rows that send it for "system"
    // are accepted.
    const QString emptyPw = DesEncryptHex(QString(), DesUserKeyText());
    // DefaultCompanyID sets DefaultSenderId. Without it, the rows expect 1.
    QTest::newRow("stored password") << QStringList{"UserPW=" + emptyPw, "DefaultCompanyID=3"} << true << "system" << 3;
    QTest::newRow("default user id") << QStringList{"UserPW=" + emptyPw} << true << "system" << 1;
    QTest::newRow("empty UserPW") << QStringList{"UserId=system", "UserPW="} << false << "system" << 1;
    QTest::newRow("no UserPW") << QStringList{"UserId=system"} << false << "system" << 1;
    QTest::newRow("not hexadecimal") << QStringList{"UserId=system", "UserPW=XYZ"} << false << "system" << 1;
    QTest::newRow("wrong password") << QStringList{"UserId=system", "UserPW=" + DesEncryptHex("x", DesUserKeyText())} << false << "system" << 1;
    QTest::newRow("other user") << QStringList{"UserId=nobody", "UserPW=" + emptyPw} << false << "nobody" << 1;
    // The stored spelling is the user's id from then on (files, log, Setting.INI).
    QTest::newRow("id in other letter case") << QStringList{"UserId=SYSTEM", "UserPW=" + emptyPw} << true << "system" << 1;
}

void TestUsers::autoLogin()
{
    QFETCH(QStringList, lines);
    QFETCH(bool, accepted);
    QFETCH(QString, userId);
    QFETCH(int, sender);
    // Each row's lines are added under the same section as the database settings.
    m_pf->writeSettings(QStringList{"[USER SETTING]", "DBType=ACCESS", "DBAddress=.\\DataBase\\Quillon.db"} + lines);
    // init set the name, so clearing it here proves AutoLogin fills it only when the login is
    // accepted.
    CurrentUserName.clear();
    QCOMPARE(DM->AutoLogin(), accepted);
    QCOMPARE(CurrentUserId, userId);
    QCOMPARE(DefaultSenderId, sender);
    QCOMPARE(CurrentUserName, accepted ? QStringLiteral("管理员") : QString());
}

void TestUsers::moduleRights_data()
{
    // role:module:browse:popedom[:mainId] (main id by default the module's group; 88 for a report),
    // and "have:role" / "lack:role" for the user
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("rights");         // of module 701
    QTest::addColumn<QString>("reportRights");   // of report 701
    // Eighteen zeros is the result when no role applies to the module or report.
    const QString none = QStringLiteral("000000000000000000");
    // The rights of the two roles are OR'ed position by position: "1100" with "00101" gives
    // "11101", so the length comes from the longer string.
    QTest::newRow("two roles, longer row sets the length") << QStringList{"2:701:1:1100", "3:701:1:00101", "have:2", "have:3"} << "11101" << none;
    QTest::newRow("no role for the module") << QStringList{"2:702:1:1111", "have:2"} << none << none;
    // A role with IsBrowse 0 adds nothing.
    QTest::newRow("role not browsing") << QStringList{"2:701:0:1111", "3:701:1:0001", "have:2", "have:3"} << "0001" << none;
    QTest::newRow("role not held") << QStringList{"2:701:1:1111", "3:701:1:0100", "lack:2", "have:3"} << "0100" << none;
    QTest::newRow("other user's role") << QStringList{"2:701:1:1111"} << none << none;
    // An empty rights text counts as no rights at all.
    QTest::newRow("empty rights text") << QStringList{"2:701:1:", "have:2"} << none << none;
    // A report numbered like the module: each keeps its own rights.
    QTest::newRow("report of the same number") << QStringList{"2:701:1:00010", "2:701:1:111:88", "have:2"} << "00010" << "111";
    // The non-browsing third row is ignored, and "100" with "010" gives "110".
    QTest::newRow("report rights of two roles") << QStringList{"2:701:1:100:88", "3:701:1:010:88", "3:701:0:001:88", "have:2", "have:3"}
                                                << none << "110";
}

void TestUsers::moduleRights()
{
    QFETCH(QStringList, rows);
    QFETCH(QString, rights);
    QFETCH(QString, reportRights);
    // An id containing a quote checks that the rights queries still find this user.
    CurrentUserId = QStringLiteral("o'neil");
    addUser(CurrentUserId, QStringLiteral("奥"), PasswordHash::make(QString(), 1000));
    for (const QString &r : rows) {
        const QStringList p = r.split(QLatin1Char(':'));
        if (p[0] == "have" || p[0] == "lack") {
            grantRole(CurrentUserId, p[1].toInt(), p[0] == "have");
            continue;
        }
        // When no main id is given, it is the module number divided by 100, for example 701 gives
        // 7.
        addRight(p[0].toInt(), p[1].toInt(), p[2] == "1", p[3], p.size() > 4 ? p[4].toInt() : p[1].toInt() / 100);
    }
    QCOMPARE(DM->GetModuleRights(QStringLiteral("701")), rights);
    QCOMPARE(DM->GetReportRights(701), reportRights);
}

void TestUsers::operationLog()
{
    QVERIFY(DM->WriteOperationLog(QStringLiteral("网店订单"), QStringLiteral("删除订单 O'1")));
    // A caption longer than the column still leaves its row.
    QVERIFY(DM->WriteOperationLog(QString(30, QChar(0x6a21)), QStringLiteral("打印")));
    Query q(&DM->ADOConnection1);
    q.setSql(QStringLiteral("SELECT * FROM OperationLog ORDER BY ID"));
    q.open();
    QCOMPARE(q.recordCount(), 2);
    q.first();
    // The stored user name is the id in parentheses followed by the current user name.
    QCOMPARE(q.fieldByName("UserName").asString(), QStringLiteral("(system) 管理员"));
    QCOMPARE(q.fieldByName("ModuleName").asString(), QStringLiteral("网店订单"));
    QCOMPARE(q.fieldByName("Operation").asString(), QStringLiteral("删除订单 O'1"));
    QCOMPARE(q.fieldByName("ComputerName").asString(), NetworkInfo::hostName());
    QCOMPARE(q.fieldByName("MAC").asString(), LocalMacAddresses);
    // The MAC text is either empty or groups of twelve uppercase hex digits joined by ";".
    QVERIFY(q.fieldByName("MAC").asString().contains(QRegularExpression(QStringLiteral("^([0-9A-F]{12}(;[0-9A-F]{12})*)?$"))));
    QVERIFY(q.fieldByName("MDate").asDateTime().isValid());
    q.next();
    QCOMPARE(q.fieldByName("ModuleName").asString().size(), 20);
    q.close();
    // A failed write is reported, never raised.
    DM->ADOConnection1.close();
    QVERIFY(!DM->WriteOperationLog(QStringLiteral("网店订单"), QStringLiteral("x")));
}

void TestUsers::macAddresses()
{
    // Builds a directory tree with one folder per adapter, each holding an "address" file, and
    // passes it to macAddresses in place of the system path.
    QTemporaryDir sys;
    auto adapter = [&](const QString &name, const QByteArray &address) {
        QDir(sys.path()).mkpath(name);
        QFile f(sys.filePath(name + QStringLiteral("/address")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(address + "\n");
    };
    adapter(QStringLiteral("lo"), "00:00:00:00:00:00");
    adapter(QStringLiteral("eth0"), "00:1a:2b:3c:4d:5e");
    adapter(QStringLiteral("wlan0"), "a0:b1:c2:d3:e4:f5");
    adapter(QStringLiteral("dummy0"), "00:00:00:00:00:00");
    adapter(QStringLiteral("ib0"), "80:00:00:48:fe:80:00:00:00:00:00:00:00:02:c9:03:00:0f:25:71");
    QDir(sys.path()).mkpath(QStringLiteral("tun0"));   // no hardware address at all
    // All-zero addresses, the long twenty-byte address and the folder with no address file are all
    // left out. The others are uppercased, their colons are dropped, and they are joined by ";".
    QCOMPARE(NetworkInfo::macAddresses(sys.path()), QStringLiteral("001A2B3C4D5E;A0B1C2D3E4F5"));
    // A folder that does not exist gives an empty string.
    QCOMPARE(NetworkInfo::macAddresses(sys.filePath(QStringLiteral("none"))), QString());
}

QTEST_GUILESS_MAIN(TestUsers)
#include "tst_users.moc"
