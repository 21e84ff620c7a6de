#include "Platform/Log/Logger.h"

namespace platform {

Logger::Logger(std::string_view subsystem, std::string_view category)
    : subsystem_(subsystem)
    , category_(category)
{
}

bool Logger::isEnabled(LogLevel level)
{
    return level >= Logging::threshold();
}

void Logger::log(LogLevel level, std::string_view message) const
{
    Logging::dispatch(LogRecord{std::chrono::system_clock::now(), level, subsystem_, category_, std::string(message)});
}

} // namespace platform
