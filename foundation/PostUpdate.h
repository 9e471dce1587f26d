#pragma once
#include "foundation/WriteLockWait.h"
#include "platform/db/DbError.h"
#include <QString>
#include <QStringList>
#include <functional>

// The post-update installer: an update may leave "Run.txt" (INI) and the files it
// names in the program folder; TDM::RunPostUpdateSetup carries them out once at
// the next start and deletes Run.txt. An update package (isSQL) is an archive
// holding "config.qzv", the steps (RecNO, ExecSQL, ExecMSSQL, DataSQL,
// ReadOnlyField) as a recordset file, and "<RecNO>.qzv" with the rows of each data
// step. A package's database steps run in one transaction: a failing package
// changes nothing.
//
// A step that would touch the shop's data or leave the program folder (by its
// name or through a link), take away one of the program's own files, an archive
// that cannot be unpacked and a file that cannot be copied or deleted are left
// out and named, and the other steps go on; the file the step names stays where
// it is. A package may not end or nest the transaction its steps run in: such a
// statement is refused, named, before any step runs. A package whose statement
// fails or is stopped throws PostUpdateFailure, which names the packages applied
// before it. Run.txt is deleted in every case, or set aside.
//
// While the steps run, Run.txt is kept as "Run.txt.running": found at a start, the
// run before did not live to its end (the program was killed), and that update is
// set aside, never started again by itself. Only the files that run started
// with are set aside: a newer file of the same name is another update's.

// Told what is being done before each step and, while a statement runs, every
// tenth of a second; false stops the run.
using PostUpdateWatch = std::function<bool(const QString &doing)>;

// A run that did not end: a package whose statement failed or was stopped. Its
// database steps are undone; it, Run.txt and the update files after it are set
// aside in a folder of their own under Temp/ and started no more.
class PostUpdateFailure : public DbError {
public:
    PostUpdateFailure(bool stopped, const QString &what, const QString &engineText, const QString &setAside,
                      const QStringList &refused, const QStringList &applied);
    bool stopped() const { return m_stopped; }
    // The database's own words for a failed statement; empty when stopped.
    QString engineText() const { return m_engineText; }
    // The whole message, `reason` in place of the engine's words.
    QString text(const QString &reason) const;

private:
    bool m_stopped;
    QString m_what;
    QString m_engineText;
    QString m_setAside;
    QStringList m_refused;
    QStringList m_applied;
};

// A package met another program's write lock on the database and waited for
// it in vain (as the start waits). Nothing of it is applied; Run.txt and the
// files not yet done stay in the program folder for the next start.
struct PostUpdateHeld {
    int waitedMs = 0;
    QString package;
    QStringList refused;
    QStringList applied;
    // The whole message: the database, who holds it, the package left for later.
    QString text() const;
};

class TDM;

// TDM::RunPostUpdateSetup and TDM::ApplyUpdatePackage on `dm`'s connection, each
// step told to `watch` first. A package waits up to `lockWaitMs` while another
// program writes to the database, told to `watch` too.
QStringList RunPostUpdateSteps(TDM &dm, const PostUpdateWatch &watch, int lockWaitMs = WriteLockWait::DefaultWaitMs);
void ApplyUpdatePackage(TDM &dm, const QString &fileName, const PostUpdateWatch &watch, int lockWaitMs = WriteLockWait::DefaultWaitMs);

// True when an update left steps to run, or a run that never ended to set aside.
bool PostUpdateWaiting();

// The table a CREATE TABLE statement makes, as the package steps spell it
// ("[dbo]." and "[" removed, a closing "]" kept); empty for other statements.
QString GetCreateTableName(const QString &statement);

// Password of the update packages: Setting.INI [USER SETTING] PackagePassWord,
// by default the one the packages have always been made with.
QString PackagePassword();

// Run.txt's ".\" (any letter case, either slash) replaced by the program folder;
// empty when the path leads out of the program folder.
QString ProgramFolderPath(const QString &value);
