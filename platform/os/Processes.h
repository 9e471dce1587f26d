#pragma once
#include <QString>
#include <QList>
#include <QStringList>

// Running programs of the current user, read from /proc.
namespace Processes {

// True when one of the user's processes runs a program of that file name
// (compared without regard to case, path ignored).
bool isRunning(const QString &exeName);

// The user's processes that run a program of that folder whose file name
// matches without regard to case (the folder must match exactly).
QList<qint64> runningFrom(const QString &folder, const QString &exeName);

// The user's other processes that hold `file` open, each as "name（进程 pid）".
QStringList holding(const QString &file);

// Ends one of the user's processes at once (unsaved work is lost) and waits up to
// `timeoutMs` for it to be gone; false when it is still there.
bool terminate(qint64 pid, int timeoutMs = 3000);

// Starts a program without waiting for it; false when it cannot be started.
bool startDetached(const QString &program, const QStringList &arguments = {}, const QString &workingDir = {});

} // namespace Processes
