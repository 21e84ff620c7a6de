#pragma once

#include "Platform/Concurrency/Clock.h"

#include <condition_variable>
#include <mutex>

namespace platform {

// A clock that moves only when told to. Sleepers wake when `advance` moves
// time past their deadline, or at once on cancellation.
class ManualClock final : public Clock {
public:
    explicit ManualClock(std::chrono::system_clock::time_point wallStart = std::chrono::system_clock::time_point{});

    Instant now() const override;
    std::chrono::system_clock::time_point wallNow() const override;
    void sleepUntil(Instant deadline) override;

    void advance(Duration duration);

    // Number of threads blocked in sleepUntil right now.
    int sleepers() const;
    // Blocks (on the real clock, up to `timeout`) until at least `count`
    // threads sleep; returns whether they do. Lets a test advance time only
    // once the code under test has reached its wait.
    bool waitForSleepers(int count, std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    Duration elapsed_{};
    std::chrono::system_clock::time_point wallStart_;
    int sleepers_ = 0;
};

} // namespace platform
