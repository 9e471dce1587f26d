#pragma once
#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>

class Dialect;

// Backup, restore, compaction and initialisation of the database, without
// windows: the maintenance commands of the main window call these and show
// what they return. The embedded file is always copied through the SQLite
// backup API, never as raw bytes of a live file.
namespace DatabaseMaintenance {

using Progress = std::function<void(int percent)>;

// Date in default backup names: "YYYY-M-D" (no leading zeros).
QString dateText(const QDate &date);

// SQL Server's own backup and restore statements (the server writes and reads
// the file); names and paths are quoted.
QString backupSql(const QString &databaseName, const QString &fileName);
QString restoreSql(const QString &databaseName, const QString &fileName, const QString &currentDatabase);

// Embedded database: a copy of the program's database file into `target`
// (replaced when it exists). Empty text on success, otherwise the reason.
// Both runs first remove what an earlier run ended half way left behind.
QString backupFile(const QString &database, const QString &target, const Progress &progress = {});

// Embedded database: replaces the content of `database` by the backup `source`.
// The program's connection must be closed. The backup is checked (integrity
// check, in a process of its own with bounded time: SqliteFile::checkApart)
// first, `stopped` asked meanwhile whether the clerk stopped it; a file that is
// no database, or whose check ran out of time or was stopped, leaves the
// current one untouched, and so does a database that another program still has open.
using Stop = std::function<bool()>;
QString restoreFile(const QString &source, const QString &database, const Progress &progress = {},
                    const Stop &stopped = {});

// Embedded database: VACUUM of the closed file.
QString compactFile(const QString &database);

// The tables system initialisation empties; with keepBaseData the accounts,
// products, product pictures and suppliers stay.
QStringList clearDataTables(bool keepBaseData);
QStringList clearDataStatements(const Dialect &dialect, bool keepBaseData);
// Empties them on the data module's connection in one transaction and writes
// the operation log; DbError on failure (nothing emptied then).
void clearData(bool keepBaseData);

} // namespace DatabaseMaintenance
