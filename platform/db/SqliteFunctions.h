#pragma once
#include <QSqlDatabase>

// Registers on an SQLite connection the functions that stored and user SQL call by
// their SQL Server and Access names (LEN, INT, RIGHT, GETDATE);
// ISNULL and LEFT are keywords there and are rewritten by Dialect::rewrite.
void registerSqliteFunctions(QSqlDatabase &db);
