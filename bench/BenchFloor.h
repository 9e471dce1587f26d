#pragma once
// The floor beside a benchmark's figure: the same rows read through the SQLite
// C API on the program's own connection.
#include "platform/db/Connection.h"
#include <QSqlDriver>
#include <QString>
#include <sqlite3.h>

namespace BenchFloor {

inline sqlite3 *handleOf(Connection &c)
{
    return *static_cast<sqlite3 *const *>(c.database().driver()->handle().data());
}

// Runs a statement through the C API, reading every value of every row; the rows.
inline int floorRun(sqlite3 *db, const QString &sql)
{
    sqlite3_stmt *st = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    if (sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &st, nullptr) != SQLITE_OK)
        qFatal("%s", sqlite3_errmsg(db));
    int rows = 0;
    const int n = sqlite3_column_count(st);
    volatile qint64 sink = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        ++rows;
        for (int i = 0; i < n; ++i) {
            switch (sqlite3_column_type(st, i)) {
            case SQLITE_INTEGER: sink = sink + sqlite3_column_int64(st, i); break;
            case SQLITE_FLOAT: sink = sink + qint64(sqlite3_column_double(st, i)); break;
            case SQLITE_TEXT:
                sink = sink + QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, i)),
                                                sqlite3_column_bytes(st, i)).size();
                break;
            case SQLITE_BLOB: sink = sink + sqlite3_column_bytes(st, i); break;
            default: break;
            }
        }
    }
    sqlite3_finalize(st);
    return rows;
}

} // namespace BenchFloor
