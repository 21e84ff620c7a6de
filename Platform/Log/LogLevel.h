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

constexpr RawValueTable<LogLevel, 6> rawValueTable(LogLevel)
{
    return {"LogLevel", {{
        {LogLevel::debug, "debug"},
        {LogLevel::info, "info"},
        {LogLevel::notice, "notice"},
        {LogLevel::warning, "warning"},
        {LogLevel::error, "error"},
        {LogLevel::fault, "fault"},
    }}};
}

} // namespace platform
