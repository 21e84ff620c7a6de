/*
 * Queues progress reports and delivers them in order to a callback on one worker thread. report()
 * and the destructor signal the worker through a condition variable; the worker passes a refusal
 * on to the registry, which must outlive this object.
 */
#include "Quarlek/TextDecoder/ProgressReporter.h"

#include "Quarlek/Support/Logging.h"

#include <exception>

namespace quarlek {

ProgressReporter::ProgressReporter(TranscriptionCallback callback, EarlyStopRegistry& registry,
    platform::Uuid windowId)
    : callback_(std::move(callback))
    , registry_(registry)
    , windowId_(windowId)
{
    if (callback_)
        thread_ = std::thread([this] { run(); });
}

ProgressReporter::~ProgressReporter()
{
    if (!thread_.joinable())
        return;
    {
        // Set under the mutex, so the worker cannot miss it between testing the condition and
        // going to sleep.
        std::lock_guard lock(mutex_);
        finished_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void ProgressReporter::report(TranscriptionProgress progress, bool canStop)
{
    if (!callback_)
        return;
    {
        std::lock_guard lock(mutex_);
        queue_.emplace_back(std::move(progress), canStop);
    }
    wake_.notify_one();
}

void ProgressReporter::run()
{
    std::unique_lock lock(mutex_);
    while (true) {
        wake_.wait(lock, [this] { return finished_ || !queue_.empty(); });
        // Tests the queue, not finished_, so reports still waiting are delivered before the thread
        // ends.
        if (queue_.empty())
            return;
        auto [progress, canStop] = std::move(queue_.front());
        queue_.pop_front();
        // Released during the callback so that report() is not held up by it.
        lock.unlock();
        std::optional<bool> answer;
        try {
            answer = callback_(progress);
        } catch (const std::exception& error) {
            Logging::error("Progress callback failed: ", error.what());
        } catch (...) {
            Logging::error("Progress callback failed");
        }
        // An empty answer, as after an exception, does not equal false and so stops nothing.
        if (canStop && answer == false) {
            Logging::debug("Early stopping");
            registry_.requestStop(windowId_);
        }
        lock.lock();
    }
}

} // namespace quarlek
