/*
 * Runs one statement with an SQLite progress handler that asks the caller's callback whether to go
 * on, and removes the handler afterwards.
 */
#include "platform/db/WatchedStatement.h"
#include "platform/db/Connection.h"
#include "platform/db/QueryPrivate.h"
#include <QElapsedTimer>
#include <sqlite3.h>

namespace {

struct Watch {
    const std::function<bool()> &goOn;
    QElapsedTimer since;
};

// Called by the engine every thousand instructions; never lets an exception into it.
int watchStatement(void *context) noexcept
{
    auto *w = static_cast<Watch *>(context);
    // The engine calls far more often than needed, so `goOn` is asked only once 100 ms have passed
    // since the last ask.
    if (w->since.elapsed() < 100)
        return 0;
    w->since.restart();
    try {
        // A nonzero return makes SQLite interrupt the statement.
        return w->goOn() ? 0 : 1;
    } catch (...) {
        return 1;
    }
}

} // namespace

int execWatched(Connection &db, const QString &sql, const std::function<bool()> &goOn)
{
    auto *handle = db.isOpen() ? static_cast<sqlite3 *>(QueryDetail::sqliteHandle(db.database())) : nullptr;
    if (!handle)
        return db.exec(sql);
    Watch watch{goOn, {}};
    watch.since.start();
    sqlite3_progress_handler(handle, 1000, watchStatement, &watch);
    // Its destructor clears the handler even when exec throws, so no later statement calls into
    // this stack's Watch.
    struct Off {
        sqlite3 *handle;
        ~Off() { sqlite3_progress_handler(handle, 0, nullptr, nullptr); }
    } off{handle};
    return db.exec(sql);
}
