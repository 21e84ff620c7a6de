#pragma once

// The process's memory as the kernel counts it, for the benchmarks' figures.

#include <cstdlib>
#include <fstream>
#include <string>

#include <malloc.h>

namespace vondrel::bench {

// A field of /proc/self/status ("VmRSS:", "VmHWM:"), in bytes.
inline long statusBytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::atol(line.c_str() + std::string(field).size()) * 1024L;
    return 0;
}

inline void resetPeakMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Peak memory above the resident size before `work`, in bytes.
template <typename Work>
long peakAbove(Work&& work)
{
    // Memory freed before must not count as the work's own.
    ::malloc_trim(0);
    const long before = statusBytes("VmRSS:");
    resetPeakMemory();
    work();
    return statusBytes("VmHWM:") - before;
}

} // namespace vondrel::bench
