#pragma once
#include <QString>

// Carries a statement written for SQL Server or Access (user reports, update
// packages) over to SQLite, so that it gives the answer the original engine would.
// A form that cannot be carried over faithfully is refused: DbError names it.
namespace SqlRewriter {

QString toSqlite(const QString &sql);

// The statement among those of `sql` (SQLite's or SQL Server's) that begins, ends
// or nests a transaction ("COMMIT", "BEGIN TRANSACTION", "SAVEPOINT", ...), as
// written in capitals; empty when none does. Strings, comments, bracketed names,
// a trigger's BEGIN ... END and a CASE's END are no such statement.
QString transactionStatement(const QString &sql);

} // namespace SqlRewriter
