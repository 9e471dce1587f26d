// XlsRead FILE: writes the .xls workbook FILE to standard output (see XlsDump.h).
// Started for each workbook by the program, which reads what it writes; limits
// of its own keep a crafted file from taking the machine's memory or time.
#include "platform/sheet/XlsDump.h"
#include <algorithm>
#include <sys/resource.h>

namespace {

// Lowers a limit, never raises one it was started with (a program started as
// root could).
void limit(int resource, rlim_t most)
{
    rlimit now{};
    if (getrlimit(resource, &now) != 0)
        return;
    const rlimit lowered{std::min(now.rlim_cur, most), std::min(now.rlim_max, most)};
    setrlimit(resource, &lowered);
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 2)
        return 2;
    limit(RLIMIT_AS, rlim_t(1) << 30);   // FreeXL needs 268 MB for the largest sheet
    limit(RLIMIT_CPU, 60);
    limit(RLIMIT_CORE, 0);
    return xlsDump(argv[1], stdout);
}
