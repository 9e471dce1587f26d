#pragma once
#include "platform/db/Connection.h"
#include "platform/db/Dialect.h"
#include <QString>
#include <QStringList>

// Builds databases from the shipped base schema and seed rows (embedded as
// resources under ":/schema/"). The program itself never creates base tables;
// the build uses this to make the shipped database, and tests to make fixtures.
namespace DatabaseBuilder {

// Splits a script into statements: a ";" at the end of a line (outside quotes)
// ends one, and for SQL Server so does a line holding only GO. Lines starting
// with "--" (outside quotes) are comments and skipped.
QStringList splitScript(const QString &script, const Dialect &dialect);

// Runs every statement of the script on the connection; throws DbError naming
// the statement that failed. The caller decides about the transaction.
void runScript(Connection &c, const QString &script);

// ":/schema/sqlite.sql" or ":/schema/mssql.sql"; throws DbError when missing.
QString schemaScript(const Dialect &d);
// ":/schema/seed.sql", valid on both kinds.
QString seedScript();

// Creates a new SQLite database file with the base schema and the seed rows, in
// one transaction. The file must not exist yet; on failure nothing is left behind.
void createSqliteDatabase(const QString &path);

} // namespace DatabaseBuilder
