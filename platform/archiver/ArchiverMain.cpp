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
#include <QFileInfo>
#include <QStringList>
#include <clocale>
#include <cstdio>

namespace {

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
    UnpackGuard guard;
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
