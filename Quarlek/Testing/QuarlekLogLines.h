#pragma once

#include "Quarlek/Support/Logging.h"

#include "Platform/Log/Logging.h"

#include <functional>
#include <string>
#include <vector>

namespace quarlek::testsupport {

// The recogniser's log lines, read through the platform's log sink as every
// module's tests read theirs: while it lives, each message of the
// recogniser's logger is appended to `lines`, with the recogniser's level set
// to `level` for the scope.
class QuarlekLogLines {
public:
    explicit QuarlekLogLines(std::vector<std::string>& lines, Logging::Level level = Logging::Level::debug);
    ~QuarlekLogLines();
    QuarlekLogLines(const QuarlekLogLines&) = delete;
    QuarlekLogLines& operator=(const QuarlekLogLines&) = delete;

    // The lines `action` logs at `level` and above.
    static std::vector<std::string> of(const std::function<void()>& action, Logging::Level level = Logging::Level::debug);

private:
    Logging::Level previousLevel_;
    platform::ScopedLogSink sink_;
};

} // namespace quarlek::testsupport
