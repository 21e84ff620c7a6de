#pragma once

#include "Platform/Log/Logging.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

namespace platform::testsupport {

// Every line logged while it lives, every level included; read from any thread.
class RecordedLog {
public:
    struct Line {
        LogLevel level;
        std::string subsystem;
        std::string category;
        std::string message;
    };

    std::vector<Line> lines() const
    {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    std::vector<Line> linesOf(const std::string& category) const
    {
        std::lock_guard lock(mutex_);
        std::vector<Line> found;
        std::copy_if(lines_.begin(), lines_.end(), std::back_inserter(found),
            [&](const Line& line) { return line.category == category; });
        return found;
    }
    // The messages of one category, those that begin with `prefix` when one is given.
    std::vector<std::string> messagesOf(const std::string& category, const std::string& prefix = {}) const
    {
        std::vector<std::string> messages;
        for (const auto& line : linesOf(category))
            if (line.message.starts_with(prefix))
                messages.push_back(line.message);
        return messages;
    }
    // How many lines begin with `prefix`, in any category.
    size_t logged(const std::string& prefix) const
    {
        std::lock_guard lock(mutex_);
        return static_cast<size_t>(std::count_if(
            lines_.begin(), lines_.end(), [&](const Line& line) { return line.message.starts_with(prefix); }));
    }
    void forget()
    {
        std::lock_guard lock(mutex_);
        lines_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<Line> lines_;
    // Last, so it goes first.
    ScopedLogSink sink_{[this](const LogRecord& record) {
        std::lock_guard lock(mutex_);
        lines_.push_back({record.level, record.subsystem, record.category, record.message});
    }};
};

} // namespace platform::testsupport
