#pragma once
#include <algorithm>
#include <sys/resource.h>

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

} // namespace ProcessLimits
