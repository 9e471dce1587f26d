#pragma once
#include <QString>
#include <QStringList>

// Running programs of the current user, read from /proc.
namespace Processes {

// True when one of the user's processes runs a program of that file name
// (compared without regard to case, path ignored).
bool isRunning(const QString &exeName);

// Starts a program without waiting for it; false when it cannot be started.
bool startDetached(const QString &program, const QStringList &arguments = {}, const QString &workingDir = {});

} // namespace Processes
