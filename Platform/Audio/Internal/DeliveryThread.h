#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace platform {

// Private to the audio layer: one thread that runs posted work in order, so
// that the sound server's own thread never waits on a caller's handler.
// Work that throws is logged and dropped.
class DeliveryThread {
public:
    explicit DeliveryThread(std::string name);
    // Runs what is queued, then ends; when destroyed on its own thread (a
    // handler dropped its owner) it finishes detached.
    ~DeliveryThread();
    DeliveryThread(const DeliveryThread&) = delete;
    DeliveryThread& operator=(const DeliveryThread&) = delete;

    // Ignored once finished.
    void post(std::function<void()> work);
    // Accepts no more work; the thread ends when the queue is empty.
    void finish();
    // finish(), then waits for the thread to end (returns at once on the
    // thread itself). Any number of threads may call it.
    void join();
    bool isCurrentThread() const;

private:
    struct State;
    std::shared_ptr<State> state_;
    std::thread thread_;
    std::thread::id id_;
    std::mutex joinMutex_;
};

} // namespace platform
