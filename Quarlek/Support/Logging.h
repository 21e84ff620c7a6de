#pragma once

#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quarlek {

// The recogniser's one process-wide logger. A line is written when its level
// is at or after the logger's level and that level is not `none`; with a
// callback installed the text goes to the callback instead of the system log.
namespace Logging {

enum class Level {
    debug,
    info,
    error,
    none
};

Level level();
void setLevel(Level level);

using Callback = std::function<void(const std::string& message)>;
// Replaces the callback and returns the previous one; an empty one restores the system log.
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

// Installs a level and a callback for the life of the scope (tests read the lines with it).
class ScopedLogCapture {
public:
    explicit ScopedLogCapture(Logging::Callback callback, Logging::Level level = Logging::Level::debug);
    ~ScopedLogCapture();
    ScopedLogCapture(const ScopedLogCapture&) = delete;
    ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;

    // The lines `action` logs at `level` and above.
    static std::vector<std::string> lines(const std::function<void()>& action, Logging::Level level = Logging::Level::debug);

private:
    Logging::Callback previousCallback_;
    Logging::Level previousLevel_;
};

} // namespace quarlek
