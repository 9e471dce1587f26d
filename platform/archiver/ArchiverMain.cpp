// The archiver programs ZLib.DLL and UnZLib.DLL with RAR-style command lines:
//   ZLib.DLL a [-y] [-mN] [-pPASSWORD] [-ep1] ARCHIVE FILE...
//   UnZLib.DLL x [-y] [-pPASSWORD] ARCHIVE [FOLDER]
// Progress goes to standard output as "NN%" lines, errors to standard error; the
// exit code is 0 only when the whole run succeeded.
#include "platform/archiver/ArchiveCore.h"
#include "platform/archiver/UnpackJournal.h"
#include "platform/archiver/UnpackLimit.h"
#include "platform/os/ProcessLimits.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// A process beside the unpacking that outlives it: when the unpacking ends
// without saying it is done (stopped by its caller, which kills it, or ended by
// a limit or a crash), the guard takes back what it had put in the target and
// removes its scratch folder.
class Guard {
public:
    Guard()
    {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
            return;
        const pid_t pid = fork();
        if (pid < 0) {
            ::close(fds[0]);
            ::close(fds[1]);
            return;
        }
        if (pid == 0) {
            ::close(fds[1]);
            watch(fds[0]);
        }
        ::close(fds[0]);
        m_fd = fds[1];
    }
    ~Guard() { done(); }

    void scratchMade(const QString &path) { say("S" + QFile::encodeName(path) + '\0'); }
    void done()
    {
        say("K");
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    void say(const QByteArray &what)
    {
        for (qsizetype at = 0; m_fd >= 0 && at < what.size();) {
            const ssize_t n = ::write(m_fd, what.constData() + at, size_t(what.size() - at));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return;
            at += n;
        }
    }

    [[noreturn]] static void watch(int fd)
    {
        // Nothing of the caller's stays open here: its pipes end with the unpacking.
        if (const int null = ::open("/dev/null", O_RDWR); null >= 0) {
            for (int std : {0, 1, 2})
                ::dup2(null, std);
            ::close(null);
        }
        QByteArray said;
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            said.append(buffer, n);
        }
        // "S" and the scratch folder's name up to a zero byte; "K" once done.
        QString scratch;
        for (qsizetype at = 0; at < said.size();) {
            if (said.at(at) == 'K')
                _exit(0);
            const qsizetype end = said.indexOf('\0', at);
            if (said.at(at) != 'S' || end < 0)
                break;
            scratch = QFile::decodeName(said.mid(at + 1, end - at - 1));
            at = end + 1;
        }
        if (!scratch.isEmpty())
            UnpackJournal::takeBack(scratch, true);
        _exit(0);
    }

    int m_fd = -1;
};

struct CommandLine {
    QString command;
    QString password;
    int level = 3;
    QStringList rest;   // archive first
};

CommandLine parse(int argc, char *argv[])
{
    CommandLine c;
    bool switches = true;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (c.command.isEmpty()) {
            c.command = a.toLower();
            continue;
        }
        // Switches stand before the archive name; everything after it is a name.
        if (switches && c.rest.isEmpty() && a.startsWith(QLatin1Char('-'))) {
            if (a == QLatin1String("--"))
                switches = false;
            else if (a.startsWith(QLatin1String("-p")))
                c.password = a.mid(2);
            else if (a.startsWith(QLatin1String("-m")) && a.size() == 3 && a.at(2).isDigit())
                c.level = a.at(2).digitValue();
            // -y, -ep1 and others: we always answer yes and never store the path above a source.
            continue;
        }
        c.rest << a;
    }
    return c;
}

void printProgress(int percent)
{
    std::printf("%d%%\n", percent);
    std::fflush(stdout);
}

int fail(const QString &text)
{
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    return 1;
}

// An archive name without an extension gets the archiver's default one.
[[maybe_unused]] QString withDefaultExtension(const QString &name)
{
    return QFileInfo(name).suffix().isEmpty() ? name + QStringLiteral(".rar") : name;
}

} // namespace

int main(int argc, char *argv[])
{
    std::setlocale(LC_ALL, "");
    // Names in UTF-8 whatever locale the caller had (one started by a service may have none).
    std::setlocale(LC_CTYPE, "C.UTF-8");
    const CommandLine c = parse(argc, argv);
#if QN_ARCHIVER_PACKS
    if (c.command != QLatin1String("a") || c.rest.size() < 2)
        return fail(QStringLiteral("用法：ZLib.DLL a [-y] [-m0..5] [-p密码] [-ep1] 压缩文件 文件..."));
    const QString e = ArchiveCore::pack(withDefaultExtension(c.rest.first()), c.rest.mid(1), c.password, c.level, printProgress);
#else
    if (c.command != QLatin1String("x") || c.rest.isEmpty() || c.rest.size() > 2)
        return fail(QStringLiteral("用法：UnZLib.DLL x [-y] [-p密码] 压缩文件 [目标文件夹]"));
    // Started while this process holds nothing: the guard needs none of it.
    Guard guard;
    ArchiveCore::Hooks hooks;
    hooks.scratchMade = [&guard](const QString &scratch) { guard.scratchMade(scratch); };
    // A few megabytes of archive may declare millions of entries, which the
    // library holds while it reads them: past this the archive is refused.
    ProcessLimits::lower(RLIMIT_AS, rlim_t(ArchiveCore::MaxMemoryMB) << 20);
    ProcessLimits::lower(RLIMIT_CORE, 0);
    const QString target = c.rest.size() > 1 ? c.rest.at(1) : QDir::currentPath();
    // The limit is the program folder's, the folder this program stands in.
    const QString folder = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    QString e;
    try {
        e = ArchiveCore::unpack(c.rest.first(), target, c.password,
                                UnpackLimit::maxBytes(QFileInfo(folder).path() + QLatin1Char('/')), printProgress, hooks);
    } catch (const std::bad_alloc &) {
        e = ArchiveCore::outOfMemory();
    }
    guard.done();
#endif
    if (!e.isEmpty())
        return fail(e);
    return 0;
}
