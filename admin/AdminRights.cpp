/*
 * Pure helpers and SQL text for the rights windows: the tick rules of the operation list, the
 * Popedom string built from the ticks, captions, and the statements that rebuild the
 * RolePopedomSet and Popedom rows. The callers run each statement list in order inside one
 * transaction, and the deletions come first so the inserts see only live modules, reports, roles
 * and users. The administrator count joins Popedom with RolePopedomSet. requireAdministrator turns
 * a zero count into a DbError, and CheckedQuery raises that from its hook before
 * Query::commitWrite is reached.
 */
#include "admin/AdminRights.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Dialect.h"
#include "platform/db/Sql.h"
#include <QRegularExpression>

namespace AdminRights {

QList<bool> afterClick(QList<bool> ticks, int clicked)
{
    // Empty lists and out-of-range indexes come back unchanged, so a stale row index from the list
    // widget cannot touch the ticks.
    if (ticks.isEmpty() || clicked < 0 || clicked >= ticks.size())
        return ticks;
    // When item 0 was clicked and is now unticked, every operation goes too, so [0,1,1] becomes
    // [0,0,0]. Ticking item 0 leaves the operations as they are.
    if (clicked == 0) {
        if (!ticks.at(0))
            ticks.fill(false);
    } else if (ticks.at(clicked) && !ticks.at(0)) {
        // Ticking an operation while browse is off turns browse on: clicking item 2 in [0,0,1]
        // gives [1,0,1].
        ticks[0] = true;
    }
    return ticks;
}

QString popedomOf(const QList<bool> &ticks)
{
    QString p;
    // Item 0 is browse, which is kept in IsBrowse, so the string starts at item 1. For example,
    // [1,0,1,1] gives "011", and a list of one item or none gives an empty string.
    for (int i = 1; i < ticks.size(); ++i)
        p += ticks.at(i) ? QLatin1Char('1') : QLatin1Char('0');
    return p;
}

QString moduleRowCaption(int moduleNO, const QString &moduleName)
{
    // 用户权限 gives roles, and so every right: it has nothing narrower to offer.
    const int userRoles = 104;
    // An empty name stays empty, so a failed lookup does not gain the note.
    return moduleNO == userRoles && !moduleName.isEmpty()
               ? moduleName + QStringLiteral("（打开者可给任何用户授予全部权限，包括自己）")
               : moduleName;
}

QString popedomForBrowse(bool browse, int operationCount)
{
    // A negative count is clamped to zero and gives an empty string; popedomForBrowse(true, 3)
    // gives "111".
    return QString(qMax(0, operationCount), browse ? QLatin1Char('1') : QLatin1Char('0'));
}

QString tabCaption(const QString &moduleName, int index)
{
    // The name without its menu accelerator: "(&S)" goes whole, a lone "&" goes, "&&" stays.
    static const QRegularExpression menuKey(QStringLiteral("\\(&[^&)]\\)"));
    QString name = moduleName;
    name.remove(menuKey);
    // Splitting on "&&" protects literal ampersands. "A&&B(&S)" has already lost "(&S)", then
    // splits into "A" and "B" and joins back to "A&&B", while "&File" becomes "File".
    name = name.split(QStringLiteral("&&")).replaceInStrings(QStringLiteral("&"), QString()).join(QStringLiteral("&&"));
    // Only indexes 0 to 9 get a key: (index + 1) % 10 gives index 0 "(&1)" and index 9 "(&0)".
    if (index < 0 || index > 9)
        return name;
    return name + QStringLiteral("(&%1)").arg((index + 1) % 10);
}

QStringList syncRoleModulesSql(const QList<int> &roleIds)
{
    // AND binds tighter than OR here, so a row is dropped when its module is gone from [Module]
    // (MainID not 88) or its report is gone from ReportInfo (MainID 88).
    QStringList sql{QStringLiteral(
        "Delete FROM RolePopedomSet WHERE (ModuleNO NOT IN (SELECT ModuleNO FROM [Module])) AND (MainID <> 88) "
        "OR (ModuleNO NOT IN (SELECT ID FROM ReportInfo)) AND (MainID = 88)")};
    // Each insert adds only the rows a role lacks, so running the list again adds nothing. Modules
    // numbered 99 or below get no row.
    for (const int id : roleIds) {
        const QString role = QString::number(id);
        // The main module is the number without its last two digits (905 -> 9),
        // by integer division on either engine.
        sql << QStringLiteral("INSERT INTO RolePopedomSet (RoleID,ModuleNO,MainID)\n"
                              "SELECT %1,ModuleNO,ModuleNO/100 FROM [Module] where ModuleNO Not IN\n"
                              "(SELECT ModuleNO From RolePopedomSet WHERE RoleID =%1 AND MainID <> 88)and ModuleNO>99")
                   .arg(role);
        // Report rights: one row under MainID 88 for each ReportInfo entry with a nonzero FatherId
        // that the role does not have yet.
        sql << QStringLiteral("INSERT INTO RolePopedomSet (RoleID,ModuleNO,MainID)\n"
                              "SELECT %1,[ID],88 FROM ReportInfo WHERE (FatherId <> 0) AND (ID NOT IN\n"
                              "(SELECT ModuleNO FROM RolePopedomSet WHERE (MainID = 88) And RoleID =%1))")
                   .arg(role);
    }
    return sql;
}

QStringList syncUserRolesSql(const QStringList &userIds)
{
    // Orphaned rows go first; then each user gets one row for every role he lacks, with IsHave
    // left to the column's default.
    QStringList sql{QStringLiteral("Delete from Popedom where UserID Not In(Select UserID from UserInfo)"),
                    QStringLiteral("Delete from Popedom where RoleID Not In(Select RoleID from Role)")};
    for (const QString &id : userIds) {
        // User ids are strings and go through Sql::quote, while role ids are numbers written with
        // QString::number.
        const QString user = Sql::quote(id);
        sql << QStringLiteral("INSERT INTO Popedom (UserID,RoleID)\nselect %1,RoleID FROM Role where RoleID Not IN\n"
                              "(select RoleID From Popedom WHERE UserId =%1)")
                   .arg(user);
    }
    return sql;
}

QStringList deleteRoleRowsSql(int roleId)
{
    const QString role = QString::number(roleId);
    // Only the rights rows are deleted here; Role.cpp deletes the Role row itself in the same
    // transaction.
    return {QStringLiteral("DELETE FROM RolePopedomSet WHERE RoleID = ") + role,
            QStringLiteral("DELETE FROM Popedom WHERE RoleID = ") + role};
}

QString administratorsSql(const Dialect &dialect)
{
    // Each EXISTS asks whether the user, through a role he holds (IsHave), has that module's row
    // with browse on and a Popedom whose first character is '1'. dialect.left writes that
    // substring in the engine's own syntax.
    auto holds = [&dialect](int module) {
        return QStringLiteral("EXISTS (SELECT 1 FROM Popedom p, RolePopedomSet s WHERE p.RoleID=s.RoleID AND p.UserId=u.UserId "
                              "AND p.IsHave<>0 AND s.IsBrowse<>0 AND s.MainID<>88 AND s.ModuleNO=%1 AND %2='1')")
            .arg(module)
            .arg(dialect.left(QStringLiteral("s.Popedom"), 1));
    };
    // Both rights must belong to the same user, though they may come through different roles.
    return QStringLiteral("SELECT COUNT(*) FROM UserInfo u WHERE ") + holds(102) + QStringLiteral(" AND ") + holds(103);
}

int administratorCount(Connection &connection)
{
    return connection.scalar(administratorsSql(connection.dialect())).toInt();
}

QString noAdministratorMessage()
{
    return QStringLiteral("操作被拒绝：系统中必须至少保留一个拥有“角色管理”和“用户管理”权限的管理员！");
}

void requireAdministrator(Connection &connection)
{
    if (administratorCount(connection) == 0)
        throw DbError(noAdministratorMessage());
}

void CheckedQuery::commitWrite()
{
    // The hook runs before Query::commitWrite, so an exception from it means the base commit is
    // never reached.
    if (beforeCommit)
        beforeCommit();
    Query::commitWrite();
}

} // namespace AdminRights
