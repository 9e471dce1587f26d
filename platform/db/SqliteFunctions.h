#pragma once
#include <QSqlDatabase>

// Registers on an SQLite connection the functions that stored and user SQL call by
// their SQL Server and Access names (LEN, INT, GETDATE); ISNULL, LEFT and RIGHT
// are keywords there and are rewritten by Dialect::rewrite, RIGHT to qn_right.
void registerSqliteFunctions(QSqlDatabase &db);
