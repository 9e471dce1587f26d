/*
 * Finds and ends the current user's processes by scanning the numeric entries of /proc. The exe
 * link gives a program's path, comm its short name, fd its open files and stat its state. Entries
 * that vanish or cannot be read during a scan are simply skipped.
 */
#include "platform/os/Processes.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>
#include <signal.h>
#include <unistd.h>

namespace {

// The processes listed in /proc, this one aside.
QList<qint64> otherProcesses()
{
    QList<qint64> out;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        // Non-numeric entries such as "self" fail the number check, and the calling process is
        // left out, so runningFrom and holding never return it.
        if (isPid && pid != getpid())
            out << pid;
    }
    return out;
}

QString procFile(qint64 pid, const char *name)
{
    return QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name));
}

} // namespace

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
        // comm holds at most 15 bytes, so a longer program name can only match through the exe
        // link above.
        if (comm.open(QIODevice::ReadOnly) && QString::fromLocal8Bit(comm.readAll()).trimmed().toUpper() == wanted)
            return true;
    }
    return false;
}

bool Processes::startDetached(const QString &program, const QStringList &arguments, const QString &workingDir)
{
    return QProcess::startDetached(program, arguments, workingDir);
}

QList<qint64> Processes::runningFrom(const QString &folder, const QString &exeName)
{
    QList<qint64> found;
    // canonicalFilePath resolves links and is empty for a missing folder; then no cleaned absolute
    // path equals it, and nothing is found.
    const QString wantedDir = QDir::cleanPath(QFileInfo(folder).canonicalFilePath());
    const QString wanted = exeName.toUpper();
    const uid_t me = getuid();
    for (const qint64 pid : otherProcesses()) {
        const QFileInfo exe(procFile(pid, "exe"));
        if (exe.ownerId() != me)
            continue;
        QString path = exe.symLinkTarget();
        // A program replaced on disk while running still counts as that program.
        if (path.endsWith(QLatin1String(" (deleted)")))
            path.chop(10);
        const QFileInfo target(path);
        if (target.fileName().toUpper() == wanted && QDir::cleanPath(target.absolutePath()) == wantedDir)
            found << pid;
    }
    return found;
}

QStringList Processes::holding(const QString &file)
{
    QStringList found;
    const QString wanted = QFileInfo(file).canonicalFilePath();
    // A missing file has no canonical path and cannot be held; canonical paths also let links to
    // the file match the fd targets.
    if (wanted.isEmpty())
        return found;
    for (const qint64 pid : otherProcesses()) {
        // Only the user's own processes show their open files.
        const QDir fds(procFile(pid, "fd"));
        for (const QString &fd : fds.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
            if (QFileInfo(fds.filePath(fd)).symLinkTarget() != wanted)
                continue;
            QFile comm(procFile(pid, "comm"));
            const QString name = comm.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(comm.readAll()).trimmed() : QString();
            found << QStringLiteral("%1（进程 %2）").arg(name.isEmpty() ? QStringLiteral("未知程序") : name).arg(pid);
            // One matching descriptor is enough; the break lists each process once.
            break;
        }
    }
    return found;
}

bool Processes::terminate(qint64 pid, int timeoutMs)
{
    // kill with a pid of zero or below addresses process groups, so such pids are refused; SIGKILL
    // cannot be caught or ignored.
    if (pid <= 0 || ::kill(pid_t(pid), SIGKILL) != 0)
        return false;
    const QDeadlineTimer deadline(timeoutMs);
    const QString state = QStringLiteral("/proc/%1/stat").arg(pid);
    while (!deadline.hasExpired()) {
        QFile stat(state);
        if (!stat.open(QIODevice::ReadOnly))
            return true;
        // A zombie has given up its files; its parent reaps it when it likes.
        const QByteArray s = stat.readAll();
        const qsizetype close = s.lastIndexOf(')');
        // The state letter follows the last ")" and a space, searched from the end because the
        // name may contain ")": "42 (a) b) Z 1" gives close 8 and state "Z".
        if (close > 0 && s.mid(close + 2, 1) == "Z")
            return true;
        // Polls every 10 ms until the entry is gone, the process is a zombie, or the deadline
        // passes.
        QThread::msleep(10);
    }
    return false;
}
