#pragma once

#include "Quarlek/Records/TranscriptionProgress.h"
#include "Quarlek/TextDecoder/EarlyStopRegistry.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace quarlek {

// Hands a decoding call's progress to the caller's callback on a thread of
// its own, so a slow callback never holds up the next token. A false answer
// to a report that may stop the call asks the registry to stop it; once the
// call has removed its flag, such answers change nothing.
class ProgressReporter {
public:
    // Without a callback no thread is started and reports are dropped.
    ProgressReporter(TranscriptionCallback callback, EarlyStopRegistry& registry, platform::Uuid windowId);
    // Delivers what is still queued, then stops the thread.
    ~ProgressReporter();
    ProgressReporter(const ProgressReporter&) = delete;
    ProgressReporter& operator=(const ProgressReporter&) = delete;

    bool isActive() const { return bool(callback_); }
    void report(TranscriptionProgress progress, bool canStop);

private:
    void run();

    TranscriptionCallback callback_;
    EarlyStopRegistry& registry_;
    platform::Uuid windowId_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::pair<TranscriptionProgress, bool>> queue_;
    bool finished_ = false;
    std::thread thread_;
};

} // namespace quarlek
