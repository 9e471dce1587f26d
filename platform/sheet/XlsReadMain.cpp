// XlsRead FILE: writes the .xls workbook FILE to standard output (see XlsDump.h).
// Started for each workbook by the program, which reads what it writes; limits
// of its own keep a crafted file from taking the machine's memory or time.
#include "platform/os/ProcessLimits.h"
#include "platform/sheet/XlsDump.h"

int main(int argc, char *argv[])
{
    if (argc != 2)
        return 2;
    ProcessLimits::lower(RLIMIT_AS, rlim_t(1) << 30);   // FreeXL needs 268 MB for the largest sheet
    ProcessLimits::cpuSeconds(60);
    ProcessLimits::lower(RLIMIT_CORE, 0);
    return xlsDump(argv[1], stdout);
}
