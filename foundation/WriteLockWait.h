#pragma once
#include <QString>
#include <functional>

class DbError;

// Another program writing to the database (a second workstation, a tool) holds
// its write lock for a while. Work that must write waits for it, the same way
// wherever it runs at start (the schema upgrade, an update's packages): it is
// tried again while the lock is held, up to a limit, and then the database and
// the program holding it are named.
namespace WriteLockWait {

inline constexpr int DefaultWaitMs = 60000;

// True when `e` says the database is locked by another writer.
bool isLocked(const DbError &e);

// The lock outlasted the wait.
struct Held {
    int waitedMs = 0;
};
// The wait was ended by the clerk (`waiting` returned false).
struct Stopped {};

// Runs `work` and, while it fails because another program holds the write lock,
// runs it again (each try must undo its own writes when it fails) until
// `waitMs` have passed; then throws Held. Between tries `waiting` is told what
// is going on; false from it ends the wait with Stopped. Other failures go to
// the caller as they come.
void run(const std::function<void()> &work, int waitMs, const std::function<bool(const QString &doing)> &waiting);

// The clerk's sentence for a lock that outlasted the wait on the program's
// database: which database, held by whom, how long it was waited for.
QString heldText(int waitedMs);

} // namespace WriteLockWait
