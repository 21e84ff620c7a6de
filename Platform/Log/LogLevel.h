#pragma once

#include "Platform/Values/RawValueTable.h"

#include <optional>
#include <string_view>

namespace platform {

// Ordered from least to most severe; `notice` is the default threshold.
enum class LogLevel {
    debug,
    info,
    notice,
    warning,
    error,
    fault
};

namespace LogLevels {
inline constexpr RawValueTable<LogLevel, 6> rawValues{"LogLevel", {{
                                                                      {LogLevel::debug, "debug"},
                                                                      {LogLevel::info, "info"},
                                                                      {LogLevel::notice, "notice"},
                                                                      {LogLevel::warning, "warning"},
                                                                      {LogLevel::error, "error"},
                                                                      {LogLevel::fault, "fault"},
                                                                  }}};
inline constexpr auto allCases = rawValues.allCases();
} // namespace LogLevels

inline std::string_view rawValue(LogLevel level) { return LogLevels::rawValues.rawValue(level); }
inline std::optional<LogLevel> logLevelFromRawValue(std::string_view raw) { return LogLevels::rawValues.fromRawValue(raw); }

} // namespace platform
