#pragma once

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

private:
    std::mutex mutex_;
    std::condition_variable released_;
    bool held_ = false;
};

} // namespace platform::testsupport
