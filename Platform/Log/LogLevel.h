#pragma once

#include <optional>
#include <string_view>

namespace platform {

// Ordered from least to most severe; `notice` is the default threshold.
enum class LogLevel { debug, info, notice, warning, error, fault };

std::string_view rawValue(LogLevel level);
std::optional<LogLevel> logLevelFromRawValue(std::string_view raw);

} // namespace platform
