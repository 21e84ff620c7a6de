#pragma once

#include "bench/Support/Timing.h"

#include "Platform/Values/Uuid.h"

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

// The first time each step of the processing showed.
class Timeline {
public:
    // Printed as it happens, so that a run cut short still tells how far it got.
    void mark(const std::string& step)
    {
        if (times_.contains(step))
            return;
        times_[step] = ::bench::Clock::now();
        order_.push_back(step);
        std::printf("  %8.2f s  %s\n", seconds(order_.front(), step), step.c_str());
    }
    bool has(const std::string& step) const { return times_.contains(step); }
    ::bench::Clock::time_point at(const std::string& step) const { return times_.at(step); }
    double seconds(const std::string& from, const std::string& to) const
    {
        return has(from) && has(to) ? std::chrono::duration<double>(at(to) - at(from)).count() : NAN;
    }

private:
    std::map<std::string, ::bench::Clock::time_point> times_;
    std::vector<std::string> order_;
};

// Marks each step of the processing of `id` as the state publishes it.
void watch(AppState& state, Timeline& timeline, const platform::Uuid& id);

} // namespace vondrel::bench
