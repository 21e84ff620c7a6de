/*
 * Turns a log level into its lower-case name and back by position in one table, whose order must
 * therefore match the enum's.
 */
#include "Platform/Log/LogLevel.h"

#include <array>

namespace platform {

namespace {
constexpr std::array<std::string_view, 6> kNames{"debug", "info", "notice", "warning", "error", "fault"};
}

std::string_view rawValue(LogLevel level)
{
    return kNames[static_cast<size_t>(level)];
}

std::optional<LogLevel> logLevelFromRawValue(std::string_view raw)
{
    for (size_t i = 0; i < kNames.size(); ++i)
        if (kNames[i] == raw)
            return static_cast<LogLevel>(i);
    return std::nullopt;
}

} // namespace platform
