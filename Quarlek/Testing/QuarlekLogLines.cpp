/*
 * Collects one logger's messages in a vector for the life of an object, then puts the former log
 * level back.
 */
#include "Quarlek/Testing/QuarlekLogLines.h"

#include "Quarlek/Support/LogSubsystem.h"

namespace quarlek::testsupport {

// `lines` is captured by reference and must outlive the object.
QuarlekLogLines::QuarlekLogLines(std::vector<std::string>& lines, Logging::Level level)
    : previousLevel_(Logging::level())
    , sink_([&lines](const platform::LogRecord& record) {
        if (record.subsystem == logSubsystem && record.category == logCategory)
            lines.push_back(record.message);
    })
{
    Logging::setLevel(level);
}

QuarlekLogLines::~QuarlekLogLines() { Logging::setLevel(previousLevel_); }

std::vector<std::string> QuarlekLogLines::of(const std::function<void()>& action, Logging::Level level)
{
    std::vector<std::string> lines;
    {
        // The inner scope ends the capture before `lines` is returned.
        const QuarlekLogLines capture(lines, level);
        action();
    }
    return lines;
}

} // namespace quarlek::testsupport
