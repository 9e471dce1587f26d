// DbCheck FILE SECONDS: checks the database FILE as a restore does before it
// takes it (SqliteFile::check) and writes why it is refused to standard output
// (UTF-8; nothing when it is sound). Started by the program for each restore, so
// that the check's time and memory are bounded by limits of its own: a backup
// whose constraints or indexes cost minutes to check ends this process, and the
// program, waiting for it, stays at the clerk's command.
#include "platform/db/SqliteFile.h"
#include "platform/os/ProcessLimits.h"
#include <cstdio>
#include <cstdlib>

int main(int argc, char *argv[])
{
    if (argc != 3)
        return 2;
    ProcessLimits::lower(RLIMIT_AS, rlim_t(1) << 30);
    ProcessLimits::cpuSeconds(rlim_t(std::max(1, std::atoi(argv[2]))));
    ProcessLimits::lower(RLIMIT_CORE, 0);
    const QByteArray reason = SqliteFile::check(QString::fromLocal8Bit(argv[1])).toUtf8();
    std::fwrite(reason.constData(), 1, size_t(reason.size()), stdout);
    return std::fflush(stdout) == 0 && reason.isEmpty() ? 0 : 1;
}
