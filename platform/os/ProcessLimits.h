#pragma once
#include <algorithm>
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

// The small programs that read outside files (XlsRead, UnZLib.DLL) limit their
// own memory and time, so that a crafted file ends them and nothing else. Header
// only: they link nothing for it.
namespace ProcessLimits {

// Lowers a limit of this process to `most`; never raises one it was started with
// (a program started as root could).
inline void lower(int resource, rlim_t most)
{
    rlimit now{};
    if (getrlimit(resource, &now) != 0)
        return;
    const rlimit lowered{std::min(now.rlim_cur, most), std::min(now.rlim_max, most)};
    setrlimit(resource, &lowered);
}

// The exit code of a program whose time ran out (cpuSeconds).
inline constexpr int OutOfTime = 124;   // as timeout(1) says it

// At most `seconds` of CPU time: when they are used up the program ends with
// OutOfTime, a second later the kernel ends it for good. (With the two limits
// equal, the kernel ends it at once and nobody learns why.)
inline void cpuSeconds(rlim_t seconds)
{
    rlimit now{};
    if (getrlimit(RLIMIT_CPU, &now) != 0)
        return;
    const rlim_t hard = std::min(now.rlim_max, seconds + 1);
    const rlimit lowered{std::min({now.rlim_cur, seconds, hard}), hard};
    setrlimit(RLIMIT_CPU, &lowered);
    std::signal(SIGXCPU, [](int) { _exit(OutOfTime); });
}

} // namespace ProcessLimits
