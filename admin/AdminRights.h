#pragma once
#include "platform/db/Query.h"
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class Connection;
class Dialect;

// What the role and user windows share: the rules of the operation list, the
// statements that keep the rights tables in line with modules, reports, roles
// and users, and the guard that keeps the program from losing its last
// administrator.
namespace AdminRights {

// Main module of the report rights.
inline constexpr int ReportMainID = 88;
// Operation characters of a report right.
inline QString reportOperations() { return QStringLiteral("HIJ"); }

// The operation list after the user toggled item `clicked` (ticks already
// toggled; item 0 is "浏览"). Unticking item 0 unticks everything; ticking an
// operation while item 0 is unticked ticks item 0.
QList<bool> afterClick(QList<bool> ticks, int clicked);
// Popedom of a row from the ticks of items 1 to the last.
QString popedomOf(const QList<bool> &ticks);
// The Popedom that enabling (all "1") or disabling (all "0") a module of
// `operationCount` operations writes.
QString popedomForBrowse(bool browse, int operationCount);

// What the role window's row of a module shows: its name, and for 用户权限
// (which offers no right of its own) that whoever may open it can give any
// user every role, himself included.
QString moduleRowCaption(int moduleNO, const QString &moduleName);

// The caption of the role window's tab at `index` for a main module: the
// menu's accelerator ("系统(&S)") would clash with the menu bar and with the
// other tabs, so each tab takes its own number, Alt+1 for the first and Alt+0
// for the tenth; later tabs have none.
QString tabCaption(const QString &moduleName, int index);

// Rights rows for modules, reports and roles that have none, and none for
// what is gone.
QStringList syncRoleModulesSql(const QList<int> &roleIds);
// One Popedom row per user and role; none for users or roles that are gone.
QStringList syncUserRolesSql(const QStringList &userIds);
QStringList deleteRoleRowsSql(int roleId);

// Users who may still manage roles and users: browse and the first operation
// of both "角色管理" (102) and "用户管理" (103) through the roles they hold.
QString administratorsSql(const Dialect &dialect);
int administratorCount(Connection &connection);
QString noAdministratorMessage();

// A query whose batch write can be refused before it commits: `beforeCommit`
// runs inside the transaction after every row is written and throws to roll
// everything back, leaving the pending changes as they were.
class CheckedQuery : public Query {
    Q_OBJECT
public:
    using Query::Query;
    std::function<void()> beforeCommit;

protected:
    void commitWrite() override;
};

// Throws DbError with noAdministratorMessage() when no administrator is left.
void requireAdministrator(Connection &connection);

} // namespace AdminRights
