#pragma once

#include <chrono>

namespace platform {

// Seconds on the steady clock, as timings and logs report them.
inline double secondsBetween(std::chrono::steady_clock::time_point start, std::chrono::steady_clock::time_point end)
{
    return std::chrono::duration<double>(end - start).count();
}

inline double secondsSince(std::chrono::steady_clock::time_point start)
{
    return secondsBetween(start, std::chrono::steady_clock::now());
}

} // namespace platform
