/*
 * Runs posted work on one thread, in the order it was posted. post(), finish() and the thread meet
 * in a shared State under its mutex. Finishing closes the queue to new work but lets the thread
 * empty it first.
 */
#include "Platform/Audio/Internal/DeliveryThread.h"

#include "Platform/Log/LogSubsystem.h"
#include "Platform/Log/Logger.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>

#include <pthread.h>

namespace platform {

namespace {

const Logger& deliveryLogger()
{
    static const Logger value(logSubsystem, "Audio");
    return value;
}

} // namespace

struct DeliveryThread::State {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::function<void()>> queue;
    bool finished = false;
};

DeliveryThread::DeliveryThread(std::string name)
    : state_(std::make_shared<State>())
{
    // The thread holds the State itself, so it can go on after being detached, when the
    // DeliveryThread is gone.
    thread_ = std::thread([state = state_, name = std::move(name)] {
        // Linux allows thread names of 15 characters and a terminating null; longer ones are
        // refused.
        pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
        for (;;) {
            std::function<void()> work;
            {
                std::unique_lock lock(state->mutex);
                state->changed.wait(lock, [&] { return !state->queue.empty() || state->finished; });
                // An empty queue here means finished.
                if (state->queue.empty())
                    return;
                work = std::move(state->queue.front());
                state->queue.pop_front();
            }
            try {
                // Runs without the lock, so the work may itself post or finish.
                work();
            } catch (const std::exception& error) {
                deliveryLogger().error("An audio handler failed: ", error.what());
            } catch (...) {
                deliveryLogger().error("An audio handler failed");
            }
        }
    });
    // Kept apart because thread_ loses its id once joined or detached.
    id_ = thread_.get_id();
}

DeliveryThread::~DeliveryThread()
{
    if (isCurrentThread()) {
        finish();
        thread_.detach();
    } else {
        join();
    }
}

void DeliveryThread::post(std::function<void()> work)
{
    std::lock_guard lock(state_->mutex);
    if (state_->finished)
        return;
    state_->queue.push_back(std::move(work));
    state_->changed.notify_one();
}

void DeliveryThread::finish()
{
    std::lock_guard lock(state_->mutex);
    state_->finished = true;
    state_->changed.notify_one();
}

void DeliveryThread::join()
{
    finish();
    if (isCurrentThread())
        return;
    // A second caller waits here until the first has joined, then finds nothing left to join.
    std::lock_guard lock(joinMutex_);
    if (thread_.joinable())
        thread_.join();
}

bool DeliveryThread::isCurrentThread() const
{
    return id_ == std::this_thread::get_id();
}

} // namespace platform
