#pragma once
#include <QString>
#include <functional>

class Connection;

// Runs one statement on `db` and, on the embedded database, asks `goOn` every
// tenth of a second while it runs: false stops it, and it fails as interrupted
// (DbError). Elsewhere it runs to its end. Returns the rows it changed.
int execWatched(Connection &db, const QString &sql, const std::function<bool()> &goOn);
