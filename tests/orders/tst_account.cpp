/*
 * Tests the account window against a fake open-platform gateway. They check how a typed account
 * type is stored and how passwords, app secrets and session keys are stored enciphered. Signed API
 * calls must still reach the gateway with the clear secret and session. They also cover the schema
 * upgrade that enciphers clear rows left by an older version, the session-key and export
 * shortcuts, and the column widening done per database dialect. Each test gets a fresh window
 * fixture and gateway from init, and cleanup drops both.
 */
#include "foundation/Api.h"
#include "foundation/DataModule.h"
#include "foundation/Des.h"
#include "foundation/Prompt.h"
#include "orders/Account.h"
#include "orders/web/SiteHosts.h"
#include "platform/db/Dialect.h"
#include "platform/ini/IniFile.h"
#include "platform/os/ShellOpen.h"
#include "platform/sheet/SheetFile.h"
#include "platform/widgets/DataGrid.h"
#include "platform/widgets/Dialogs.h"
#include "tests/fakes/FakeGateway.h"
#include "tests/support/WindowFixture.h"
#include <QAction>
#include <QFile>
#include <QtTest>
#include <memory>

// The account window on the shipped database, with the fake gateway as the
// open platform and the developer pages on a local host.
class TestAccount : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void typedAccountType_data();
    void typedAccountType();
    void passwordsEncipheredAsTyped();
    void secretsStoredEncipheredYetSignCorrectly();
    void legacyClearRowSignsAndIsEncipheredOnSave();
    void upgradeEnciphersLegacyClearSecrets();
    void sessionKeyShortcut_data();
    void sessionKeyShortcut();
    void exportHoldsNoClearSecret();
    void upgradeWidensSecretsOnSqlServerOnly();

private:
    TfrmAccount *open();
    // Adds a row through the window as a user types it, and saves.
    void addRow(TfrmAccount &w, const QList<QPair<QString, QString>> &typed);
    QString stored(const QString &column, const QString &user);
    std::unique_ptr<WindowFixture> m_fx;
    std::unique_ptr<FakeGateway> m_gw;
};

namespace {
// Secret is the key the fake gateway checks signatures with, and Session is the session key the
// tests expect in each request. Both are also searched for to prove no clear copy is stored or
// shown.
const QString Secret = QStringLiteral("a1v0p5n5l5t3irfpwh");
const QString Session = QStringLiteral("6102a0f1e9session");
} // namespace

void TestAccount::init()
{
    m_fx = std::make_unique<WindowFixture>();
    QVERIFY(m_fx->isValid());
    m_gw = std::make_unique<FakeGateway>();
    // The gateway must be listening before its url() is written into the settings.
    QVERIFY(m_gw->listen());
    m_gw->setSecret(Secret);
    m_gw->loadRecordedAnswers();
    IniFile ini(SettingFilePath());
    // Points the API gateway setting at the fake, so TApi::Execute calls land there and
    // lastRequest can be inspected.
    ini.writeString(SettingKeys::UserSection, ApiSettings::GatewayKey, m_gw->url().toString());
    ini.writeString(SettingKeys::UserSection, SiteHosts::Container, QStringLiteral("http://127.0.0.1:9/"));
    // Clears the dialog history so one test's shown dialogs do not reach the next.
    Dialogs::clearHistory();
}

void TestAccount::cleanup()
{
    // The window fixture goes first, then the gateway that its windows may have called.
    m_fx.reset();
    m_gw.reset();
}

TfrmAccount *TestAccount::open()
{
    return m_fx->open<TfrmAccount>();
}

void TestAccount::addRow(TfrmAccount &w, const QList<QPair<QString, QString>> &typed)
{
    // Fields are set straight on the data set between add and save rather than typed into grid
    // cells. Mapping and enciphering are therefore checked where the save handles them.
    w.bbAddClick();
    for (const auto &t : typed)
        w.AdoItem->fieldByName(t.first).setText(t.second);
    w.bbSaveClick();
}

// The user name is placed inside quotes in the SQL, which works for the plain names these tests
// use.
QString TestAccount::stored(const QString &column, const QString &user)
{
    return DM->ADOConnection1
        .scalar(QStringLiteral("SELECT %1 FROM Account WHERE UserName = '%2'").arg(column, user))
        .toString();
}

void TestAccount::typedAccountType_data()
{
    // The digits 1 to 3 stand for the first three pick-list names. Other digits, including 0 and
    // 4, are stored as typed, and a typed name stays as it is.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::newRow("first") << "1" << "淘宝";
    QTest::newRow("second") << "2" << "拍拍";
    QTest::newRow("last") << "3" << "有啊";
    QTest::newRow("beyond") << "4" << "4";
    QTest::newRow("zero") << "0" << "0";
    QTest::newRow("name") << "拍拍" << "拍拍";
}

void TestAccount::typedAccountType()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    TfrmAccount &w = *open();
    // The grid column offers exactly the names AccountTypes() lists.
    QCOMPARE(w.DBGrid1->column(QStringLiteral("AccountType")).pickList(), TfrmAccount::AccountTypes());
    addRow(w, {{"UserName", "店"}, {"AccountType", typed}});
    QCOMPARE(this->stored("AccountType", "店"), stored);
}

void TestAccount::passwordsEncipheredAsTyped()
{
    TfrmAccount &w = *open();
    addRow(w, {{"AccountType", "1"}, {"UserName", "无密码店"}});
    addRow(w, {{"AccountType", "1"}, {"UserName", "有密码店"}, {"Password", "开门123"}});
    const QString empty = stored("Password", "无密码店");
    // An empty password is enciphered too. The DES of empty text under the user key gives 16 hex
    // characters, one 8-byte block.
    QCOMPARE(empty.size(), 16);
    QCOMPARE(empty, DesEncryptHex(QString(), DesUserKeyText()));
    const QString typed = stored("Password", "有密码店");
    QVERIFY(!typed.contains(QStringLiteral("开门")));
    QCOMPARE(DesDecryptHex(typed, DesUserKeyText()), QStringLiteral("开门123"));
    // The grid shows what is stored.
    QVERIFY(w.AdoItem->locate(QStringLiteral("UserName"), {QStringLiteral("有密码店")}));
    // The grid shows the ciphertext, not the clear password.
    QCOMPARE(w.AdoItem->fieldByName(QStringLiteral("Password")).displayText(), typed);
    // An untouched row keeps its text when another column changes.
    w.bbEditClick();
    w.AdoItem->fieldByName(QStringLiteral("AppKey")).setText(QStringLiteral("k"));
    // Saving an edit to AppKey must leave the stored Password unchanged, not enciphered a second
    // time.
    w.bbSaveClick();
    QCOMPARE(stored("Password", "有密码店"), typed);
}

void TestAccount::secretsStoredEncipheredYetSignCorrectly()
{
    TfrmAccount &w = *open();
    // 120 characters, which is beyond the 100 kept when typed.
    const QString longSecret = QString(120, QLatin1Char('s'));
    addRow(w, {{"AccountType", "1"}, {"UserName", "示例小店"}, {"AppKey", "12345678"}, {"AppSecret", Secret},
               {"SessionKey", Session}});
    addRow(w, {{"AccountType", "1"}, {"UserName", "长密钥店"}, {"AppKey", "999"}, {"AppSecret", longSecret}});
    for (const char *column : {"AppSecret", "SessionKey"}) {
        const QString value = stored(column, "示例小店");
        QVERIFY2(IsEncipheredSecret(value), qPrintable(value));
        QVERIFY(!value.contains(Secret) && !value.contains(Session));
    }
    // Typed text keeps to 100 characters, which still fit the widened column.
    const QString kept = stored("AppSecret", "长密钥店");
    QVERIFY(kept.size() <= 255);
    // The enciphered form of the 100 kept characters still fits in 255.
    QCOMPARE(DecipherSecret(kept), longSecret.left(100));

    DM->OpenApiKeyByAppKey(QStringLiteral("12345678"));
    // ADOApiKey holds the enciphered text. The gateway still receives a valid signature and the
    // clear session below, so the secret is deciphered on its way into the request.
    QCOMPARE(DM->ADOApiKey.fieldByName(QStringLiteral("AppSecret")).asString(), stored("AppSecret", "示例小店"));
    TApi api(QStringLiteral("taobao.trade.get"));
    api.AddParam(QStringLiteral("tid"), QStringLiteral("1"));
    QString answer;
    api.Execute(answer);
    QVERIFY(m_gw->lastRequest().signatureValid);
    QCOMPARE(m_gw->lastRequest().field(QStringLiteral("session")), Session);
    QVERIFY(!answer.contains(QStringLiteral("error_response")));
}

void TestAccount::legacyClearRowSignsAndIsEncipheredOnSave()
{
    // Written directly in clear, as an older version stored it. Signing must work before any save.
    m_fx->exec({QStringLiteral("INSERT INTO Account (AccountType, UserName, AppKey, AppSecret, SessionKey) "
                               "VALUES ('淘宝', '老店', 'old', '%1', '%2')").arg(Secret, Session)});
    DM->OpenApiKeyByAppKey(QStringLiteral("old"));
    TApi api(QStringLiteral("taobao.trade.get"));
    QString answer;
    api.Execute(answer);
    QVERIFY(m_gw->lastRequest().signatureValid);
    QCOMPARE(m_gw->lastRequest().field(QStringLiteral("session")), Session);

    TfrmAccount &w = *open();
    QVERIFY(w.AdoItem->locate(QStringLiteral("UserName"), {QStringLiteral("老店")}));
    w.bbEditClick();
    // Any edit saved on the row enciphers both secrets. SessionKey deciphers back to the original.
    w.AdoItem->fieldByName(QStringLiteral("AccountType")).setText(QStringLiteral("1"));
    w.bbSaveClick();
    QVERIFY(IsEncipheredSecret(stored("AppSecret", "老店")));
    QCOMPARE(DecipherSecret(stored("SessionKey", "老店")), Session);
    DM->OpenApiKeyByAppKey(QStringLiteral("old"));
    TApi again(QStringLiteral("taobao.trade.get"));
    again.Execute(answer);
    QVERIFY(m_gw->lastRequest().signatureValid);
}

// The start's upgrade enciphers secrets an older version left in clear: the
// grid never shows them, and the API still signs with them.
void TestAccount::upgradeEnciphersLegacyClearSecrets()
{
    m_fx->exec({QStringLiteral("INSERT INTO Account (AccountType, UserName, AppKey, AppSecret, SessionKey) "
                               "VALUES ('淘宝', '老店', 'old', '%1', '%2'), ('淘宝', '空店', 'none', NULL, '')").arg(Secret, Session)});
    DM->UpgradeSchema();
    QVERIFY(IsEncipheredSecret(stored("AppSecret", "老店")));
    QCOMPARE(DecipherSecret(stored("AppSecret", "老店")), Secret);
    QCOMPARE(DecipherSecret(stored("SessionKey", "老店")), Session);
    QVERIFY(DM->ADOConnection1.scalar(QStringLiteral("SELECT AppSecret FROM Account WHERE UserName = '空店'")).isNull());
    QCOMPARE(stored("SessionKey", "空店"), QString());
    // A second start leaves enciphered values as they are.
    const QString once = stored("AppSecret", "老店");
    // Running the upgrade again must not encipher an already enciphered value.
    DM->UpgradeSchema();
    QCOMPARE(stored("AppSecret", "老店"), once);

    TfrmAccount &w = *open();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Every cell of every row is scanned for the clear secret.
    const QAbstractItemModel *m = w.DBGrid1->model();
    for (int r = 0; r < m->rowCount(); ++r)
        for (int c = 0; c < m->columnCount(); ++c)
            QVERIFY(!m->index(r, c).data().toString().contains(Secret));
    DM->OpenApiKeyByAppKey(QStringLiteral("old"));
    TApi api(QStringLiteral("taobao.trade.get"));
    QString answer;
    api.Execute(answer);
    QVERIFY(m_gw->lastRequest().signatureValid);
}

void TestAccount::sessionKeyShortcut_data()
{
    QTest::addColumn<QString>("appKey");
    QTest::addColumn<QString>("opened");
    // The AppKey is percent-encoded into the query: the space becomes %20 and & becomes %26.
    QTest::newRow("with AppKey") << "12 34&x" << "http://127.0.0.1:9/container?appkey=12%2034%26x";
    QTest::newRow("without AppKey") << "" << "";
}

void TestAccount::sessionKeyShortcut()
{
    QFETCH(QString, appKey);
    QFETCH(QString, opened);
    ScriptedShellOpen shell;
    ScriptedDialogs dialogs;
    TfrmAccount &w = *open();
    addRow(w, {{"AccountType", "1"}, {"UserName", "店"}, {"AppKey", appKey}});
    QCOMPARE(w.bbGetSession->shortcut(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_K));
    w.bbGetSession->trigger();
    // With no AppKey, nothing is opened and a 提示 prompt asks for one.
    if (opened.isEmpty()) {
        QVERIFY(shell.opened().isEmpty());
        QCOMPARE(dialogs.lastText(), QStringLiteral("AppKey不能为空，请先输入！"));
        QCOMPARE(dialogs.shown().last().caption, QStringLiteral("提示"));
    } else {
        QCOMPARE(shell.opened().size(), 1);
        QCOMPARE(shell.opened().first().toString(QUrl::FullyEncoded), opened);
        QVERIFY(dialogs.shown().isEmpty());
    }
}

void TestAccount::exportHoldsNoClearSecret()
{
    ScriptedShellOpen shell;
    TfrmAccount &w = *open();
    addRow(w, {{"AccountType", "1"}, {"UserName", "示例小店"}, {"Password", "pw-clear"}, {"AppKey", "12345678"},
               {"AppSecret", Secret}, {"SessionKey", Session}});
    QCOMPARE(w.bbSaveToExcel->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    // The export writes AC.txt under AppPath and opens nothing. A copy with an .xlsx name is read
    // back as a workbook.
    w.bbSaveToExcel->trigger();
    const QString path = AppPath + QStringLiteral("AC.txt");
    QVERIFY(QFile::exists(path));
    QVERIFY(shell.opened().isEmpty());
    const QString copy = AppPath + QStringLiteral("AC-copy.xlsx");
    QVERIFY(QFile::copy(path, copy));
    SheetFile sheet(copy);
    QString all;
    for (const QVariantList &row : sheet.rows(0))
        for (const QVariant &cell : row)
            all += cell.toString() + QLatin1Char('|');
    QVERIFY2(all.contains(QStringLiteral("示例小店")), qPrintable(all));
    // The export holds the stored enciphered secret, but none of the clear secret, session or
    // password.
    QVERIFY(all.contains(stored("AppSecret", "示例小店")));
    for (const QString &clear : {Secret, Session, QStringLiteral("pw-clear")})
        QVERIFY2(!all.contains(clear), qPrintable(clear));
}

void TestAccount::upgradeWidensSecretsOnSqlServerOnly()
{
    // On SQLite no statement is produced, while SQL Server gets an ALTER COLUMN to varchar(255).
    QVERIFY(Dialect::sqlite().widenColumn("[Account]", "AppSecret", "varchar(255)").isEmpty());
    QCOMPARE(Dialect::sqlServer().widenColumn("[Account]", "AppSecret", "varchar(255)"),
             QStringLiteral("ALTER TABLE [Account] ALTER COLUMN AppSecret varchar(255)"));
    // An older database with the narrow columns upgrades without complaint.
    DM->UpgradeSchema();
    QVERIFY(DM->ADOConnection1.columns(QStringLiteral("[Account]")).contains(QStringLiteral("SessionKey")));
}

QTEST_MAIN(TestAccount)
#include "tst_account.moc"
