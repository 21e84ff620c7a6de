/*
 * Wraps the standard steady and system clocks, and hands sleeping to the cancellable free
 * function.
 */
#include "Platform/Concurrency/Clock.h"

#include "Platform/Concurrency/Sleep.h"

namespace platform {

std::shared_ptr<Clock> Clock::system()
{
    static const auto instance = std::make_shared<SystemClock>();
    return instance;
}

Clock::Instant SystemClock::now() const
{
    return std::chrono::steady_clock::now();
}

std::chrono::system_clock::time_point SystemClock::wallNow() const
{
    return std::chrono::system_clock::now();
}

void SystemClock::sleepUntil(Instant deadline)
{
    // Qualified because a bare sleepUntil would find this method and recurse.
    platform::sleepUntil(deadline);
}

} // namespace platform
