/*
 * Keeps a time that moves only through `advance`, and parks sleepers on one condition variable
 * until it reaches their deadline or their task is cancelled. That variable also carries changes
 * of the sleeper count to `waitForSleepers`, so each change notifies all waiters and each waiter
 * rechecks its own condition.
 */
#include "Platform/Concurrency/ManualClock.h"

#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Concurrency/CancellationToken.h"

namespace platform {

ManualClock::ManualClock(std::chrono::system_clock::time_point wallStart)
    : wallStart_(wallStart)
{
}

Clock::Instant ManualClock::now() const
{
    std::lock_guard lock(mutex_);
    return Instant{} + elapsed_;
}

std::chrono::system_clock::time_point ManualClock::wallNow() const
{
    std::lock_guard lock(mutex_);
    return wallStart_ + std::chrono::duration_cast<std::chrono::system_clock::duration>(elapsed_);
}

void ManualClock::sleepUntil(Instant deadline)
{
    auto token = currentCancellationToken();
    // The callback takes the mutex so that its notification cannot fall between a sleeper's check
    // of the token and its wait. `lock` is declared after `wake`, so the mutex is already released
    // when `wake` is destroyed.
    auto wake = token.onCancel([this] {
        std::lock_guard lock(mutex_);
        changed_.notify_all();
    });
    std::unique_lock lock(mutex_);
    ++sleepers_;
    // Wakes waitForSleepers, which may be waiting for this very sleeper.
    changed_.notify_all();
    changed_.wait(lock, [&] { return Instant{} + elapsed_ >= deadline || token.isCancelled(); });
    --sleepers_;
    changed_.notify_all();
    // Cancellation wins even when the deadline has passed as well.
    if (token.isCancelled())
        throw CancellationError();
}

void ManualClock::advance(Duration duration)
{
    std::lock_guard lock(mutex_);
    elapsed_ += duration;
    changed_.notify_all();
}

int ManualClock::sleepers() const
{
    std::lock_guard lock(mutex_);
    return sleepers_;
}

bool ManualClock::waitForSleepers(int count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return sleepers_ >= count; });
}

} // namespace platform
