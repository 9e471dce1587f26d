#include "tests/support/Users.h"
#include "foundation/Des.h"
#include "foundation/PasswordHash.h"
#include "platform/db/Connection.h"
#include "platform/db/Sql.h"
#include "tests/support/ProgramFolder.h"
#include <QtTest>

namespace TestUsers {

// SQL text is built here for a role with its rights and for a user with their roles. exec() runs
// that text on the folder's database through a connection named "fixture". settings() and
// autoLogin() give Setting.INI lines that point at the embedded database and log a user in.
QStringList roleRows(int roleId, const QList<Right> &rights)
{
    // Both placeholders are %1, so roleRows(3, …) gives "VALUES (3, 'R3')".
    QStringList out{QStringLiteral("INSERT INTO Role (RoleID, RoleName) VALUES (%1, 'R%1')").arg(roleId)};
    // Module and main ID go in as bare numbers, but the popedom text is quoted.
    for (const Right &r : rights)
        out << QStringLiteral("INSERT INTO RolePopedomSet (RoleID, ModuleNO, MainID, IsBrowse, Popedom) VALUES (%1, %2, %3, %4, %5)")
                   .arg(roleId)
                   .arg(r.module)
                   .arg(r.mainId)
                   .arg(r.browse ? 1 : 0)
                   .arg(Sql::quote(r.popedom));
    return out;
}

QStringList userRows(const QString &id, const QString &name, const QString &password, const QList<int> &roles)
{
    // The password is stored as a hash, never in plain text.
    QStringList out{QStringLiteral("INSERT INTO UserInfo (UserId, UserName, UserPassword, isKDPrint) VALUES (%1, %2, %3, 0)")
                        .arg(Sql::quote(id), Sql::quote(name), Sql::quote(PasswordHash::make(password, 1000)))};
    for (int r : roles)
        out << QStringLiteral("INSERT INTO Popedom (UserId, RoleID, IsHave) VALUES (%1, %2, 1)").arg(Sql::quote(id)).arg(r);
    return out;
}

void exec(const ProgramFolder &pf, const QStringList &statements)
{
    Connection c(QStringLiteral("fixture"));
    Connection::Params p;
    p.databaseName = pf.databasePath();
    QVERIFY2(c.open(p), qPrintable(c.lastError()));
    // The statements are run in order and their results are not checked. Only a failure to open
    // the connection fails the test.
    for (const QString &s : statements)
        c.exec(s);
    c.close();
}

void settings(const ProgramFolder &pf, const QStringList &lines)
{
    // These are the constructor's database lines without UserId and WindowState, so any such lines
    // must come in `lines`.
    pf.writeSettings(QStringList{QStringLiteral("[USER SETTING]"), QStringLiteral("DBType=ACCESS"),
                                 QStringLiteral("DBAddress=.\\DataBase\\Quillon.db")}
                     + lines);
}

QStringList autoLogin(const QString &id, const QString &password)
{
    // UserPW holds the password DES-encrypted and written as hex.
    return {QStringLiteral("UserId=") + id, QStringLiteral("UserPW=") + DesEncryptHex(password, DesUserKeyText())};
}

} // namespace TestUsers
