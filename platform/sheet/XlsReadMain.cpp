// XlsRead FILE: writes the .xls workbook FILE to standard output (see XlsDump.h).
// Started for each workbook by the program, which reads what it writes; limits
// of its own keep a crafted file from taking the machine's memory or time.
#include "platform/sheet/XlsDump.h"
#include <sys/resource.h>

int main(int argc, char *argv[])
{
    if (argc != 2)
        return 2;
    const rlimit memory{rlim_t(1) << 30, rlim_t(1) << 30};   // FreeXL needs 268 MB for the largest sheet
    const rlimit cpu{60, 60};
    const rlimit core{0, 0};
    setrlimit(RLIMIT_AS, &memory);
    setrlimit(RLIMIT_CPU, &cpu);
    setrlimit(RLIMIT_CORE, &core);
    return xlsDump(argv[1], stdout);
}
