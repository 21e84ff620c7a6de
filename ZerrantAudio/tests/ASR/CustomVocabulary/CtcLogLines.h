/*
 * Collects the log messages of one category through a scoped sink, so that tests can search or
 * clear them while other threads are still logging.
 */
#pragma once

#include "Platform/Log/Logging.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace zerrant::testsupport {

// The messages logged under one category while it lives, every level included.
class CtcLogLines {
public:
    explicit CtcLogLines(std::string category)
        : category_(std::move(category))
    {
    }

    // Returns a copy made under the lock, so the caller can walk it while new lines arrive.
    std::vector<std::string> all() const
    {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    bool contains(const std::string& line) const
    {
        std::lock_guard lock(mutex_);
        return std::find(lines_.begin(), lines_.end(), line) != lines_.end();
    }
    void clear()
    {
        std::lock_guard lock(mutex_);
        lines_.clear();
    }

private:
    std::string category_;
    // Guards lines_; category_ needs no lock because it is not changed after construction.
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    // Last, so it goes first.
    platform::ScopedLogSink sink_{[this](const platform::LogRecord& record) {
        if (record.category != category_)
            return;
        std::lock_guard lock(mutex_);
        lines_.push_back(record.message);
    }};
};

} // namespace zerrant::testsupport
