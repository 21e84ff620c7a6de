#pragma once

// Timing helpers shared by the benchmark programs.

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct CallTimes {
    double median;
    double fastest;
};

// Seconds per call over `rounds` timed calls made after one untimed call
// (the first call of a model also optimises it).
inline CallTimes timeCalls(int rounds, const std::function<void()>& call)
{
    call();
    std::vector<double> times;
    for (int r = 0; r < rounds; ++r) {
        const auto start = Clock::now();
        call();
        times.push_back(secondsSince(start));
    }
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times.front()};
}

// The machine's load averages over 1, 5 and 15 minutes, as the kernel
// writes them; figures taken under load need them beside.
inline std::string loadAverage()
{
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

} // namespace bench
