#pragma once
#include <QString>

// Carries a statement written for SQL Server or Access (user reports, update
// packages) over to SQLite, so that it gives the answer the original engine would.
// A form that cannot be carried over faithfully is refused: DbError names it.
namespace SqlRewriter {

QString toSqlite(const QString &sql);

} // namespace SqlRewriter
