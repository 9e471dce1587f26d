#pragma once
// The floor beside a benchmark's figure: the same rows read, and the same values
// written, through the SQLite C API on the program's own connection, with
// prepared statements in one transaction. And the one line each figure prints.
#include "platform/db/Connection.h"
#include <QElapsedTimer>
#include <QSqlDriver>
#include <QString>
#include <cstdio>
#include <cstring>
#include <sqlite3.h>
#include <vector>

namespace BenchFloor {

inline sqlite3 *handleOf(Connection &c)
{
    return *static_cast<sqlite3 *const *>(c.database().driver()->handle().data());
}

inline double msSince(const QElapsedTimer &t)
{
    return t.nsecsElapsed() / 1e6;
}

inline sqlite3_stmt *prepare(sqlite3 *db, const QString &sql)
{
    sqlite3_stmt *st = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    if (sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &st, nullptr) != SQLITE_OK)
        qFatal("%s: %s", sqlite3_errmsg(db), utf8.constData());
    return st;
}

// Runs a statement without rows (BEGIN, COMMIT, a DELETE); fatal on failure.
inline void exec(sqlite3 *db, const QString &sql)
{
    char *error = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK)
        qFatal("%s: %s", error ? error : "?", qPrintable(sql));
}

// Steps a statement to its end and resets it; fatal on failure.
inline void step(sqlite3 *db, sqlite3_stmt *st)
{
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {}
    if (rc != SQLITE_DONE)
        qFatal("%s", sqlite3_errmsg(db));
    sqlite3_reset(st);
}

// Reads every value of the current row as the program would hold it (text decoded).
inline qint64 readRow(sqlite3_stmt *st)
{
    qint64 sink = 0;
    for (int i = 0, n = sqlite3_column_count(st); i < n; ++i) {
        switch (sqlite3_column_type(st, i)) {
        case SQLITE_INTEGER: sink += sqlite3_column_int64(st, i); break;
        case SQLITE_FLOAT: sink += qint64(sqlite3_column_double(st, i)); break;
        case SQLITE_TEXT:
            sink += QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, i)), sqlite3_column_bytes(st, i))
                        .size();
            break;
        case SQLITE_BLOB: sink += sqlite3_column_bytes(st, i); break;
        default: break;
        }
    }
    return sink;
}

// Runs a statement through the C API, reading every value of every row; the rows.
inline int floorRun(sqlite3 *db, const QString &sql)
{
    sqlite3_stmt *st = prepare(db, sql);
    int rows = 0;
    volatile qint64 sink = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        ++rows;
        sink = sink + readRow(st);
    }
    sqlite3_finalize(st);
    return rows;
}

// Rows read once, untimed: the values an engine wrote, for a floor to write the
// same values again.
class Captured {
public:
    Captured(sqlite3 *db, const QString &sql)
    {
        sqlite3_stmt *st = prepare(db, sql);
        m_columns = sqlite3_column_count(st);
        while (sqlite3_step(st) == SQLITE_ROW)
            for (int i = 0; i < m_columns; ++i)
                m_values.push_back(sqlite3_value_dup(sqlite3_column_value(st, i)));
        sqlite3_finalize(st);
    }
    ~Captured()
    {
        for (sqlite3_value *v : m_values)
            sqlite3_value_free(v);
    }
    Captured(const Captured &) = delete;
    Captured &operator=(const Captured &) = delete;

    int rows() const { return m_columns ? int(m_values.size()) / m_columns : 0; }
    int columns() const { return m_columns; }
    sqlite3_value *value(int row, int column) const { return m_values[size_t(row) * m_columns + column]; }
    // Binds the row's values to ?1 .. ?n of `st`.
    void bind(sqlite3_stmt *st, int row) const
    {
        for (int i = 0; i < m_columns; ++i)
            sqlite3_bind_value(st, i + 1, value(row, i));
    }

private:
    int m_columns = 0;
    std::vector<sqlite3_value *> m_values;
};

// Runs `sql`, prepared once, for every captured row with the row's values bound
// in order; inside the caller's transaction.
inline void writeRows(sqlite3 *db, const QString &sql, const Captured &rows)
{
    sqlite3_stmt *st = prepare(db, sql);
    for (int r = 0; r < rows.rows(); ++r) {
        rows.bind(st, r);
        step(db, st);
    }
    sqlite3_finalize(st);
}

// A text that tells whether two states of the written rows are the same: the
// floor must leave exactly what the engine left.
inline QString signature(sqlite3 *db, const QString &sql)
{
    sqlite3_stmt *st = prepare(db, sql);
    QString out;
    while (sqlite3_step(st) == SQLITE_ROW)
        for (int i = 0; i < sqlite3_column_count(st); ++i)
            out += QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, i))) + QLatin1Char('|');
    sqlite3_finalize(st);
    return out;
}

// The table's line: the figure, its floor, the ratio and the targets (a time
// limit and a ratio, each 0 for none). True when the targets hold.
inline bool report(const char *name, double ms, double floorMs, double limitMs, double maxRatio = 3.0)
{
    const double ratio = floorMs > 0 ? ms / floorMs : 0;
    const bool ok = (limitMs <= 0 || ms <= limitMs) && (maxRatio <= 0 || ratio <= maxRatio);
    char target[64] = "";
    if (limitMs > 0)
        std::snprintf(target, sizeof target, "<= %.0f ms", limitMs);
    if (maxRatio > 0)
        std::snprintf(target + std::strlen(target), sizeof target - std::strlen(target), "%sratio <= %.1f",
                      limitMs > 0 ? ", " : "", maxRatio);
    if (!*target)
        std::snprintf(target, sizeof target, "none");
    std::printf("%-40s %9.1f ms  floor %8.1f ms  ratio %5.2f  (target %s)  %s\n", name, ms, floorMs, ratio, target,
                ok ? "ok" : "MISSED");
    return ok;
}

// The growth check: the cost per unit of work at the larger size over that at the
// smaller, within 10% of linear. What the machine itself must spend may grow
// faster (a deeper B-tree, a colder cache); the floor doing the same work shows
// that, so the engine is held to 10% over the floor's own growth when that is
// above linear.
inline bool reportGrowth(const char *name, double smallUnits, double smallMs, double smallFloorMs, double bigUnits,
                         double bigMs, double bigFloorMs, double limit = 1.10)
{
    const double growth = (bigMs / bigUnits) / (smallMs / smallUnits);
    const double floorGrowth = (bigFloorMs / bigUnits) / (smallFloorMs / smallUnits);
    const double allowed = limit * (floorGrowth > 1 ? floorGrowth : 1);
    const bool ok = growth <= allowed;
    std::printf("%-40s per unit at %.0f / at %.0f: %5.2f  floor %5.2f  (target <= %.2f x max(1, floor))  %s\n", name,
                bigUnits, smallUnits, growth, floorGrowth, limit, ok ? "ok" : "MISSED");
    return ok;
}

// The least of `runs` timings of `once` (which returns milliseconds): on a shared
// machine the least is the one that other work disturbed least.
template <class Once> double best(int runs, Once once)
{
    double least = once();
    for (int i = 1; i < runs; ++i) {
        const double ms = once();
        if (ms < least)
            least = ms;
    }
    return least;
}

} // namespace BenchFloor
