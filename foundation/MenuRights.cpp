/*
 * Builds the SQL texts that decide which menu and side-bar entries a user may browse, and matches
 * menu captions against the names those queries return. Every query embeds rolesOf's subquery,
 * which selects the roles the user holds with IsHave nonzero, so the quoted user id appears once
 * per nesting. Module numbers 1 to 4 feed the menu, higher ones the side bar.
 */
#include "foundation/MenuRights.h"
#include "platform/db/Sql.h"
#include <algorithm>

namespace {

// The roles the user holds.
QString rolesOf(const QString &userId)
{
    return QStringLiteral("SELECT Roleid FROM Popedom WHERE userid = ") + Sql::quote(userId) + QStringLiteral(" and IsHave<>0");
}

} // namespace

QString MenuRights::permittedNamesSql(const QString &userId)
{
    // The first select gives browsable modules outside MainID 88; the union adds the main modules
    // numbered up to 4 that hold one of them, and UNION drops names both halves return.
    return QStringList{QStringLiteral("SELECT b.ModuleName, 1 AS IsBrowse FROM RolePopedomSet a "),
                       QStringLiteral("LEFT OUTER JOIN [Module] b ON a.ModuleNO = b.ModuleNO WHERE a.RoleID IN("),
                       rolesOf(userId) + QStringLiteral(") and a.IsBrowse<>0 and a.MainID <> 88"),
                       QStringLiteral("union"),
                       QStringLiteral("select ModuleName, 1 from [Module] where ModuleNO in ("),
                       QStringLiteral("SELECT distinct MainId as ModuleNO FROM RolePopedomSet"),
                       QStringLiteral("where RoleID IN (") + rolesOf(userId) + QStringLiteral(") AND (IsBrowse <>0)) AND (ModuleNO <= 4)")}
        .join(QLatin1Char('\n'));
}

QString MenuRights::sideBarGroupsSql(const QString &userId)
{
    // The groups come from the MainId column of browsable role rights, limited to module numbers
    // above 4 and sorted by number.
    return QStringList{QStringLiteral("select ModuleNO, ModuleName from [Module] where ModuleNO in ("),
                       QStringLiteral("SELECT distinct MainId as ModuleNO FROM RolePopedomSet"),
                       QStringLiteral("where RoleID IN (") + rolesOf(userId)
                           + QStringLiteral(") AND (IsBrowse <>0)) AND (ModuleNO > 4) ORDER BY ModuleNo")}
        .join(QLatin1Char('\n'));
}

QString MenuRights::sideBarItemsSql(const QString &userId, const QString &groupNO)
{
    // ModuleNO / 100 is integer division on both engines: the group of a module.
    return QStringList{QStringLiteral("SELECT ModuleNO, ModuleName FROM [Module] WHERE ModuleNO IN (SELECT DISTINCT  ModuleNO FROM RolePopedomSet"),
                       QStringLiteral("WHERE (ModuleNO / 100 =") + Sql::number(groupNO),
                       QStringLiteral(") AND RoleID IN (") + rolesOf(userId),
                       QStringLiteral(") and IsBrowse<>0 and MainID <> 88 ) Order By ModuleNO")}
        .join(QLatin1Char('\n'));
}

bool MenuRights::isGranted(const QString &caption, const QString &moduleName, const QStringList &permitted)
{
    return std::any_of(permitted.cbegin(), permitted.cend(), [&](const QString &name) {
        // Matching is by prefix, not equality: a permitted name "订单管理" grants the caption "订单".
        // The empty moduleName is skipped because every name starts with an empty string.
        return name.startsWith(caption) || (!moduleName.isEmpty() && name.startsWith(moduleName));
    });
}

QString MenuRights::groupCaption(const QString &moduleName)
{
    // Section 0 before the first "(" turns "销售(Sales)" into "销售"; a name without "(" comes back
    // whole.
    return moduleName.section(QLatin1Char('('), 0, 0);
}
