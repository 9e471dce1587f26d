#pragma once
#include <QList>
#include <QString>
#include <QStringList>

class Connection;

// The stored report designs (ReportInfo, ReportConfig) and the report rights
// (RolePopedomSet rows under main number 88). Nodes are found by their ID:
// names may repeat. Database failures throw DbError.
namespace ReportStore {

inline constexpr int ReportRightsMainId = 88;

struct Node {
    int id = 0;
    QString name;
    int fatherId = 0;   // 0 for a group
};

struct Report {
    int id = 0;
    QString name;
    int fatherId = 0;
    QString frontSql, lastSql;
};

// The nodes under `fatherId`, in the order the database returns them.
QList<Node> children(Connection &c, int fatherId);
// The same, limited to what `userId` may run: reports with a browse right of one
// of the user's roles, groups holding such a report.
QList<Node> runnableChildren(Connection &c, int fatherId, const QString &userId);

// Adds a node; its ID is the largest + 1, taken in the inserting transaction.
int addNode(Connection &c, int fatherId, const QString &name);
void renameNode(Connection &c, int id, const QString &name);
// Deletes a report, or a group with its reports, with their controls and report
// rights, in one transaction.
void deleteNode(Connection &c, int id);
// False when there is no such node.
bool loadReport(Connection &c, int id, Report &report);
void saveSql(Connection &c, int id, const QString &frontSql, const QString &lastSql);
// The roles that may run a report (its browse right), by name.
QStringList runnerRoles(Connection &c, int id);

// Every design into one archive file; false with `error` set when packing fails.
bool exportDesigns(Connection &c, const QString &archive, QString *error);
// Replaces every design by an archive's. False with `error` set (the designs
// untouched) when it cannot be unpacked, a file is missing or damaged, or a
// statement of it is not a query.
bool importDesigns(Connection &c, const QString &archive, QString *error);

} // namespace ReportStore
