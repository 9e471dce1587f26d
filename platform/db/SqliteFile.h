#pragma once
#include <QString>
#include <functional>

// Whole-file work on an embedded database file, each on a connection of its own
// (the program's connection may be open or closed). All return an empty text on
// success, otherwise the reason in the clerk's words. They account for the write-ahead log: a live
// file in WAL mode is read with its log, and a file made here is one
// self-contained file without a log.
namespace SqliteFile {

using Progress = std::function<void(int percent)>;

// Copies `database` into `target` through the backup API, page by page with
// progress. Written beside the target and renamed when complete, so an existing
// target is replaced only by a whole copy.
QString backup(const QString &database, const QString &target, const Progress &progress = {});

// Replaces the content of `database` by that of `source` (a database that
// passed check()), page by page with progress, in one transaction: a failure
// leaves the database as it was. The database is taken for this run alone
// first; while another connection has it open (another program, or a window of
// this one), nothing is changed and the reason says so. A file that is no
// database any more is replaced whole.
QString restore(const QString &source, const QString &database, const Progress &progress = {});

// A database worth restoring: it opens, holds tables and passes integrity_check.
QString check(const QString &path);

// Whether the clerk asked to stop; asked several times a second while a run waits.
using Stop = std::function<bool()>;
// check() in a process of its own (the program DbCheck beside this one) with
// limits on its memory and its CPU time, the time growing with the file
// (checkSeconds): the check evaluates every row's constraints and every
// index's expressions, which a backup may make cost minutes. A check that runs
// out of time is refused, naming why; `stop` ends it at once. Empty text when
// the file is sound.
QString checkApart(const QString &path, const Stop &stop = {});
QString checkApart(const QString &path, const QString &program, const Stop &stop);
int checkSeconds(qint64 bytes);

// Writes the log into the file and empties it.
QString checkpoint(const QString &database);

// Rebuilds the file without its free pages (VACUUM), then checkpoints. While
// another connection writes to it, nothing is changed and the reason says so.
QString vacuum(const QString &database);

// The reason given when another connection keeps a run from its work.
QString inUse();

// The log files of a database file: path + "-wal", "-shm" and "-journal".
QStringList sideFiles(const QString &database);
// Removes a database file and its log files.
void removeWithSideFiles(const QString &database);

} // namespace SqliteFile
