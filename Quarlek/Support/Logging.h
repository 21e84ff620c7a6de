#pragma once

#include "Platform/Log/LogLevel.h"

#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>

namespace quarlek {

// The recogniser's one process-wide logger, a level over the platform's
// logger of subsystem logSubsystem and category logCategory. A line is
// written when its level is at or after the recogniser's level and that level
// is not `none`; it goes to the platform's log sink like every other module's
// line (so one capture sees them all), and to the callback too when one is
// installed.
namespace Logging {

// The recogniser's own names, in this order; a line's level is the
// platform's level of the same name, and `none`, above every level, is a
// threshold no line passes.
enum class Level {
    debug = static_cast<int>(platform::LogLevel::debug),
    info = static_cast<int>(platform::LogLevel::info),
    error = static_cast<int>(platform::LogLevel::error),
    none = static_cast<int>(platform::LogLevel::fault) + 1,
};

// The platform's level of a line of `level` (not `none`).
constexpr platform::LogLevel platformLevel(Level level) { return static_cast<platform::LogLevel>(level); }

Level level();
void setLevel(Level level);

using Callback = std::function<void(const std::string& message)>;
// Replaces the callback and returns the previous one; an empty one removes it.
Callback setCallback(Callback callback);

bool isEnabled(Level level);
void write(Level level, std::string_view message);

template <typename... Args>
void log(Level level, Args&&... args)
{
    if (!isEnabled(level))
        return;
    std::ostringstream out;
    (out << ... << std::forward<Args>(args));
    write(level, out.str());
}

template <typename... Args>
void debug(Args&&... args) { log(Level::debug, std::forward<Args>(args)...); }
template <typename... Args>
void info(Args&&... args) { log(Level::info, std::forward<Args>(args)...); }
template <typename... Args>
void error(Args&&... args) { log(Level::error, std::forward<Args>(args)...); }

// The memory line: `label` + " - Memory usage: " + resident MiB + " MB".
void debugMemoryUsage(std::string_view label);

} // namespace Logging

} // namespace quarlek
