#include "foundation/DataModule.h"
#include "foundation/Des.h"
#include "foundation/ListRights.h"
#include "foundation/PasswordHash.h"
#include "platform/db/DbError.h"
#include "platform/db/Sql.h"
#include "platform/ini/IniFile.h"
#include "platform/os/NetworkInfo.h"
#include <QUuid>

QString CurrentUserId;
QString CurrentUserName;
bool CurrentUserIsKDPrint = false;
int DefaultSenderId = 0;
QString LocalIPAddress;
QString LocalMacAddresses;

QString BackgroundPicturePath;
bool BackgroundStretch = false;

namespace {

// Widths of the OperationLog columns: SQL Server refuses a longer value (it
// counts bytes), and the log row must not be lost for a long text.
QString fit(const QString &text, int width)
{
    return DM->dialect().fitText(text, width);
}

// Whole addresses only: a cut address would name a different adapter.
QString fitAddresses(const QString &joined, int width)
{
    // Addresses are hexadecimal digits and ";": one byte each on every engine.
    if (joined.size() <= width)
        return joined;
    const int cut = joined.left(width + 1).lastIndexOf(QLatin1Char(';'));
    return cut < 0 ? QString() : joined.left(cut);
}

} // namespace

QString GetMacAddresses()
{
    return NetworkInfo::macAddresses();
}

QString GetComputerInfo()
{
    LocalMacAddresses = GetMacAddresses();
    // Read from the adapters rather than by resolving the name: no name server
    // is asked, and a workstation without one still logs.
    const QString ip = NetworkInfo::firstIPv4Address();
    if (!ip.isEmpty())
        LocalIPAddress = ip;
    return NetworkInfo::hostName();
}

bool TDM::CheckUserPassword(const QString &userId, const QString &password, QString *storedUserId)
{
    qryShare.close();
    qryShare.clearParams();
    qryShare.setSql(QStringLiteral("select * from UserInfo where UserId=:UserId"));
    qryShare.setParam(QStringLiteral("UserId"), userId);
    qryShare.open();
    if (qryShare.isEmpty()) {
        CurrentUserIsKDPrint = false;
        qryShare.close();
        return false;
    }
    CurrentUserIsKDPrint = qryShare.fieldByName(QStringLiteral("isKDPrint")).asBoolean();
    const QString stored = qryShare.fieldByName(QStringLiteral("UserPassword")).asString();
    const QString storedId = qryShare.fieldByName(QStringLiteral("UserId")).asString();
    qryShare.close();
    if (storedUserId)
        *storedUserId = storedId;
    if (PasswordHash::isHash(stored))
        return PasswordHash::verify(password, stored);
    // A password from before the hashes: enciphered text, compared exactly.
    if (stored != DesEncryptHex(password, DesUserKeyText()))
        return false;
    try {
        ADOConnection1.exec(QStringLiteral("update UserInfo set UserPassword=:newPW where UserId=:id"),
                            {{QStringLiteral("newPW"), PasswordHash::make(password)}, {QStringLiteral("id"), storedId}});
    } catch (const DbError &) {
        // The login stands; the hash is written at the next one.
    }
    return true;
}

QString TDM::GetUserName(const QString &userId)
{
    return ADOConnection1
        .scalar(QStringLiteral("select UserName from UserInfo where UserId=:UserId"), {{QStringLiteral("UserId"), userId}})
        .toString();
}

bool TDM::ChangePassword(const QString &userId, const QString &password)
{
    try {
        ADOConnection1.exec(QStringLiteral("update UserInfo set UserPassword=:newPW where UserId=:id"),
                            {{QStringLiteral("newPW"), PasswordHash::make(password)}, {QStringLiteral("id"), userId}});
        return true;
    } catch (const DbError &) {
        return false;
    }
}

bool TDM::AutoLogin()
{
    const IniFile ini(SettingFilePath());
    const QString sec = SettingKeys::UserSection;
    DefaultSenderId = ini.readInteger(sec, QStringLiteral("DefaultCompanyID"), 1);
    CurrentUserId = ini.readString(sec, QStringLiteral("UserId"), QStringLiteral("system"));
    const QString userPW = ini.readString(sec, QStringLiteral("UserPW"), QString());
    // Only a text the login dialog enciphered counts: an empty or damaged one
    // would otherwise decipher to the empty password.
    if (userPW.isEmpty())
        return false;
    const QString password = DesDecryptHex(userPW, DesUserKeyText());
    if (DesEncryptHex(password, DesUserKeyText()) != userPW)
        return false;
    // The stored spelling names the user's files and log rows, whatever case Setting.INI holds.
    QString storedId;
    if (!CheckUserPassword(CurrentUserId, password, &storedId))
        return false;
    CurrentUserId = storedId;
    CurrentUserName = GetUserName(CurrentUserId);
    return true;
}

QString TDM::GetModuleRights(const QString &moduleNO)
{
    // Report rights (main number 88) are keyed by report ID: a report whose ID
    // equals a module number must not lend the module its rights.
    return rightsOf(QStringLiteral("ModuleNO =") + Sql::number(moduleNO.trimmed()) + QStringLiteral(" AND MainID <> 88"));
}

QString TDM::GetReportRights(int reportId)
{
    return rightsOf(QStringLiteral("ModuleNO =") + QString::number(reportId) + QStringLiteral(" AND MainID = 88"));
}

bool TDM::MayBrowse(int moduleNO)
{
    if (!SessionEndedText().isEmpty())
        return false;
    return ADOConnection1
        .scalar(QStringLiteral("SELECT COUNT(*) FROM RolePopedomSet WHERE IsBrowse <>0 AND MainID <> 88 AND ModuleNO =")
                + QString::number(moduleNO)
                + QStringLiteral("\nAND RoleID IN (SELECT Roleid FROM Popedom WHERE IsHave<>0 and UserId =") + Sql::quote(CurrentUserId)
                + QLatin1Char(')'))
        .toInt() > 0;
}

QString TDM::LayoutRefusal(int moduleNO)
{
    const int reportDesigner = 204;
    const qsizetype at = moduleNO > 0 ? GetModuleOperations(moduleNO).indexOf(QLatin1Char('E')) : -1;
    if (at >= 0)
        return RightGranted(GetModuleRights(QString::number(moduleNO)), int(at) + 1)
                   ? QString()
                   : NoRightText(GetModuleName(moduleNO), QStringLiteral("打印设置"));
    return MayBrowse(reportDesigner) ? QString() : NoRightText(GetModuleName(reportDesigner), QStringLiteral("浏览"));
}

QString TDM::GetModuleName(int moduleNO)
{
    return ADOConnection1.scalar(QStringLiteral("SELECT ModuleName FROM [Module] WHERE ModuleNO=") + QString::number(moduleNO))
        .toString();
}

QString TDM::GetModuleOperations(int moduleNO)
{
    return ADOConnection1.scalar(QStringLiteral("SELECT Operation FROM [Module] WHERE ModuleNO=") + QString::number(moduleNO))
        .toString();
}

void TDM::BindSession()
{
    const QVariantMap id{{QStringLiteral("id"), CurrentUserId}};
    const QString keySql = QStringLiteral("SELECT UserKey FROM UserInfo WHERE UserId=:id");
    QStringList key = ADOConnection1.column(keySql, id);
    if (!key.isEmpty() && key.first().isEmpty()) {
        // The record's first login gives it its key; it keeps it from then on.
        try {
            ADOConnection1.exec(QStringLiteral("UPDATE UserInfo SET UserKey=:key WHERE UserId=:id AND (UserKey IS NULL OR UserKey='')"),
                                {{QStringLiteral("key"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
                                 {QStringLiteral("id"), CurrentUserId}});
        } catch (const DbError &) {
            // Another program is writing to the database: bound at the next question.
            m_session = {};
            return;
        }
        key = ADOConnection1.column(keySql, id);
    }
    m_session = {CurrentUserId, key.value(0)};
}

QString TDM::SessionEndedText()
{
    if (m_session.userId != CurrentUserId) {
        BindSession();
        if (m_session.userId.isEmpty())
            return {};   // not bound yet; the record under the id is the user's
    }
    const QStringList ids = m_session.key.isEmpty()
                                ? QStringList()
                                : ADOConnection1.column(QStringLiteral("SELECT UserId FROM UserInfo WHERE UserKey=:key"),
                                                        {{QStringLiteral("key"), m_session.key}});
    if (ids.contains(CurrentUserId, Qt::CaseInsensitive))
        return {};
    if (ids.isEmpty())
        return QStringLiteral("用户[") + CurrentUserId + QStringLiteral("]已被删除，不能再打开窗口，请退出系统！");
    return QStringLiteral("用户[") + CurrentUserId + QStringLiteral("]的用户编码已改为[") + ids.first()
           + QStringLiteral("]，不能再打开窗口，请退出系统后重新登录！");
}

QString TDM::rightsOf(const QString &rowCondition)
{
    // The rows are the id's: a session whose record went holds none of them.
    if (!SessionEndedText().isEmpty())
        return QStringLiteral("000000000000000000");
    const QStringList rows = ADOConnection1.column(
        QStringLiteral("SELECT Popedom FROM RolePopedomSet WHERE IsBrowse <>0 AND ") + rowCondition
        + QStringLiteral("\nAND RoleID IN (SELECT Roleid FROM Popedom WHERE IsHave<>0 and UserId =") + Sql::quote(CurrentUserId)
        + QStringLiteral(")\nOrder By ") + dialect().length(QStringLiteral("Popedom")) + QStringLiteral(" DESC"));
    // The longest row sets the length; a shorter row reads "0" past its end.
    const int length = rows.isEmpty() ? 0 : int(rows.first().size());
    if (length == 0)
        return QStringLiteral("000000000000000000");
    QString result(length, QLatin1Char('0'));
    for (const QString &r : rows)
        for (int i = 0; i < length && i < r.size(); ++i)
            if (r.at(i) == QLatin1Char('1'))
                result[i] = QLatin1Char('1');
    return result;
}

bool TDM::WriteOperationLog(const QString &moduleName, const QString &operation)
{
    try {
        const QString computer = GetComputerInfo();
        ADOConnection1.exec(
            QStringLiteral("INSERT INTO OperationLog (UserName, ComputerName, MAC, IPAddr, ModuleName, Operation) "
                           "VALUES (:UserName,:ComputerName,:MAC,:IPAddr,:ModuleName,:Operation)"),
            {{QStringLiteral("UserName"), fit(QStringLiteral("(") + CurrentUserId + QStringLiteral(") ") + CurrentUserName, 30)},
             {QStringLiteral("ComputerName"), fit(computer, 50)},
             {QStringLiteral("MAC"), fitAddresses(LocalMacAddresses, 200)},
             {QStringLiteral("IPAddr"), fit(LocalIPAddress, 50)},
             {QStringLiteral("ModuleName"), fit(moduleName, 20)},
             {QStringLiteral("Operation"), fit(operation, 50)}});
        return true;
    } catch (const std::exception &) {
        return false;
    }
}
