#pragma once

#include <chrono>
#include <memory>

namespace platform {

// Time source for code with debounces, polls and timeouts, so tests can
// drive time by hand (see ManualClock).
class Clock {
public:
    using Instant = std::chrono::steady_clock::time_point;
    using Duration = std::chrono::steady_clock::duration;

    virtual ~Clock() = default;

    virtual Instant now() const = 0;
    virtual std::chrono::system_clock::time_point wallNow() const = 0;
    // Cancellable: throws CancellationError when the current task is cancelled.
    virtual void sleepUntil(Instant deadline) = 0;
    void sleepFor(Duration duration) { sleepUntil(now() + duration); }

    // The process's real clock.
    static std::shared_ptr<Clock> system();
};

class SystemClock final : public Clock {
public:
    Instant now() const override;
    std::chrono::system_clock::time_point wallNow() const override;
    void sleepUntil(Instant deadline) override;
};

} // namespace platform
