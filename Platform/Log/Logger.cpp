#include "Platform/Log/Logger.h"

namespace platform {

Logger::Logger(std::string_view subsystem, std::string_view category, StandardErrorLine standardErrorLine)
    : subsystem_(subsystem)
    , category_(category)
    , standardErrorLine_(standardErrorLine)
{
}

bool Logger::isEnabled(LogLevel level)
{
    return level >= Logging::threshold();
}

void Logger::log(LogLevel level, std::string_view message) const
{
    // Below warning nothing is built for a level the sink does not take.
    if (level < LogLevel::warning && !isEnabled(level))
        return;
    Logging::dispatch(LogRecord{std::chrono::system_clock::now(), level, subsystem_, category_, std::string(message)},
        standardErrorLine_);
}

} // namespace platform
