#include "platform/os/Processes.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <unistd.h>

bool Processes::isRunning(const QString &exeName)
{
    const QString wanted = QFileInfo(exeName).fileName().toUpper();
    const uid_t me = getuid();
    const QDir proc(QStringLiteral("/proc"));
    for (const QString &pid : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isPid = false;
        pid.toInt(&isPid);
        if (!isPid)
            continue;
        const QFileInfo exe(proc.filePath(pid + QStringLiteral("/exe")));
        if (exe.ownerId() != me)
            continue;
        const QString target = exe.symLinkTarget();
        if (!target.isEmpty() && QFileInfo(target).fileName().toUpper() == wanted)
            return true;
        // comm is cut to 15 bytes by the kernel; it catches scripts and wine programs.
        QFile comm(proc.filePath(pid + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly) && QString::fromLocal8Bit(comm.readAll()).trimmed().toUpper() == wanted)
            return true;
    }
    return false;
}

bool Processes::startDetached(const QString &program, const QStringList &arguments, const QString &workingDir)
{
    return QProcess::startDetached(program, arguments, workingDir);
}
