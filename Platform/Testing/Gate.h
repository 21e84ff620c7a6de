#pragma once

#include "Platform/Concurrency/CancellationToken.h"

#include <condition_variable>
#include <mutex>

namespace platform::testsupport {

// Lets a test hold work on another thread at a chosen point: while the
// gate is held, waitWhileHeld() blocks; release() lets every waiter on.
class Gate {
public:
    void hold()
    {
        std::lock_guard lock(mutex_);
        held_ = true;
    }
    void release()
    {
        {
            std::lock_guard lock(mutex_);
            held_ = false;
        }
        released_.notify_all();
    }
    void waitWhileHeld()
    {
        std::unique_lock lock(mutex_);
        released_.wait(lock, [this] { return !held_; });
    }
    // The same, letting go also when the calling task is cancelled (as a
    // quit cancels the program's work), and telling isWaiting() meanwhile.
    void waitWhileHeldOrCancelled()
    {
        const auto token = currentCancellationToken();
        auto wake = token.onCancel([this] {
            std::lock_guard lock(mutex_);
            released_.notify_all();
        });
        std::unique_lock lock(mutex_);
        ++waiting_;
        released_.wait(lock, [&] { return !held_ || token.isCancelled(); });
        --waiting_;
    }
    bool isWaiting()
    {
        std::lock_guard lock(mutex_);
        return waiting_ > 0;
    }

private:
    std::mutex mutex_;
    std::condition_variable released_;
    bool held_ = false;
    int waiting_ = 0;
};

} // namespace platform::testsupport
