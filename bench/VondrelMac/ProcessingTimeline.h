#pragma once

#include "bench/Support/PeakMemory.h"
#include "bench/Support/Timing.h"

#include "Platform/Values/Uuid.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace vondrel {
class AppState;
}

namespace vondrel::bench {

// The first time each step of the processing showed, and the peak resident
// memory between each step and the next (the kernel's peak is read and reset
// at every step, so the whole run's peak is the highest of them).
class Timeline {
public:
    // Printed as it happens, so that a run cut short still tells how far it got.
    void mark(const std::string& step)
    {
        if (times_.contains(step))
            return;
        notePeak();
        times_[step] = ::bench::Clock::now();
        order_.push_back(step);
        std::printf("  %8.2f s  %s  (%.0f MB resident)\n", seconds(order_.front(), step), step.c_str(),
            statusBytes("VmRSS:") / 1e6);
    }
    // The highest resident size since the first step, the last one's stretch included.
    long peak()
    {
        notePeak();
        long highest = 0;
        for (const auto& [step, bytes] : peaks_)
            highest = std::max(highest, bytes);
        return highest;
    }
    // Each step in order with the peak reached from it to the next step.
    std::vector<std::pair<std::string, long>> peaks()
    {
        notePeak();
        std::vector<std::pair<std::string, long>> result;
        for (const auto& step : order_)
            result.emplace_back(step, peaks_.contains(step) ? peaks_.at(step) : 0L);
        return result;
    }
    bool has(const std::string& step) const { return times_.contains(step); }
    ::bench::Clock::time_point at(const std::string& step) const { return times_.at(step); }
    double seconds(const std::string& from, const std::string& to) const
    {
        return has(from) && has(to) ? std::chrono::duration<double>(at(to) - at(from)).count() : NAN;
    }

private:
    void notePeak()
    {
        if (order_.empty())
            return;
        long& bytes = peaks_[order_.back()];
        bytes = std::max(bytes, statusBytes("VmHWM:"));
        resetPeakMemory();
    }

    std::map<std::string, ::bench::Clock::time_point> times_;
    std::vector<std::string> order_;
    std::map<std::string, long> peaks_;
};

// Marks each step of the processing of `id` as the state publishes it.
void watch(AppState& state, Timeline& timeline, const platform::Uuid& id);

} // namespace vondrel::bench
