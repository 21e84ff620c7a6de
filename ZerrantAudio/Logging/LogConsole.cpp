/*
 * Turns a log record into one line of text: standardErrorLine takes the record apart, line builds
 * the text and consoleWord supplies the level's word.
 */
#include "ZerrantAudio/Logging/LogConsole.h"

#include <cstdio>
#include <ctime>

namespace zerrant::LogConsole {

std::string_view consoleWord(AppLogger::Level level)
{
    switch (level) {
    case AppLogger::Level::debug: return "DEBUG";
    case AppLogger::Level::info: return "INFO";
    case AppLogger::Level::notice: return "NOTICE";
    case AppLogger::Level::warning: return "WARN";
    case AppLogger::Level::error: return "ERROR";
    case AppLogger::Level::fault: return "FAULT";
    }
    // Reached only by a value outside the six levels.
    return "NOTICE";
}

std::string line(std::string_view message, AppLogger::Level level, std::string_view category,
    std::chrono::system_clock::time_point time)
{
    using namespace std::chrono;
    const auto seconds = system_clock::to_time_t(time);
    auto millis = duration_cast<milliseconds>(time.time_since_epoch()).count() % 1000;
    // The remainder of a negative count is negative: -1 becomes 999, which keeps the field within
    // three digits.
    if (millis < 0)
        millis += 1000;
    std::tm local{};
    // Fills the caller's own struct, where localtime would use one shared between threads.
    localtime_r(&seconds, &local);
    char stamp[24];
    std::snprintf(stamp, sizeof stamp, "%02d:%02d:%02d.%03d", local.tm_hour, local.tm_min, local.tm_sec,
        static_cast<int>(millis));

    std::string text;
    // The fixed parts take at most 41 characters with a six-letter level word, so 48 spares the
    // appends below a reallocation.
    text.reserve(message.size() + category.size() + 48);
    text += '[';
    text += stamp;
    text += "] [";
    text += consoleWord(level);
    text += "] [ZerrantAudio.";
    text += category;
    text += "] ";
    text += message;
    text += '\n';
    return text;
}

std::string standardErrorLine(const platform::LogRecord& record)
{
    return line(record.message, record.level, record.category, record.time);
}

} // namespace zerrant::LogConsole
