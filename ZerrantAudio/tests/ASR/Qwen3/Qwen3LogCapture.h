/*
 * Gathers one subsystem's log records for tests: the sink's callback appends under a mutex,
 * possibly from other threads, and readers work on copies taken under that mutex.
 */
#pragma once

#include "Platform/Log/Logging.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace zerrant::testsupport {

// The records of the "ZerrantAudio" loggers while it lives.
class Qwen3LogCapture {
public:
    Qwen3LogCapture()
        : sink_([this](const platform::LogRecord& record) {
            if (record.subsystem != "ZerrantAudio")
                return;
            std::lock_guard lock(mutex_);
            records_.push_back(record);
        })
    {
    }

    std::vector<platform::LogRecord> records() const
    {
        std::lock_guard lock(mutex_);
        return records_;
    }

    // Messages of one category that start with `prefix`.
    std::vector<std::string> messages(const std::string& category, const std::string& prefix = {}) const
    {
        // Takes no lock here, since records() locks the mutex itself and std::mutex must not be
        // locked twice by one thread.
        std::vector<std::string> found;
        for (const auto& record : records())
            if (record.category == category && record.message.rfind(prefix, 0) == 0)
                found.push_back(record.message);
        return found;
    }

    void clear()
    {
        std::lock_guard lock(mutex_);
        records_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<platform::LogRecord> records_;
    // Declared last, so it is built after the mutex and vector its callback uses and destroyed
    // before them.
    platform::ScopedLogSink sink_;
};

} // namespace zerrant::testsupport
