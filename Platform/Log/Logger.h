#pragma once

#include "Platform/Log/Logging.h"

#include <sstream>
#include <string>
#include <string_view>
#include <utility>

namespace platform {

// A logger named by a subsystem (e.g. "duz.tolvane.quarlek") and a category
// (e.g. "AudioEncoder"). Messages are built only when their level is enabled,
// or when they are warnings and above, which always reach standard error (in
// `standardErrorLine`'s form when one is given).
class Logger {
public:
    Logger(std::string_view subsystem, std::string_view category, StandardErrorLine standardErrorLine = nullptr);

    const std::string& subsystem() const { return subsystem_; }
    const std::string& category() const { return category_; }

    static bool isEnabled(LogLevel level);

    void log(LogLevel level, std::string_view message) const;

    template <typename... Args>
    void write(LogLevel level, Args&&... args) const
    {
        if (!isEnabled(level) && level < LogLevel::warning)
            return;
        if constexpr (sizeof...(Args) == 1 && (std::is_convertible_v<Args, std::string_view> && ...)) {
            log(level, std::string_view(args)...);
        } else {
            std::ostringstream out;
            (out << ... << std::forward<Args>(args));
            log(level, out.str());
        }
    }

    template <typename... Args>
    void debug(Args&&... args) const { write(LogLevel::debug, std::forward<Args>(args)...); }
    template <typename... Args>
    void info(Args&&... args) const { write(LogLevel::info, std::forward<Args>(args)...); }
    template <typename... Args>
    void notice(Args&&... args) const { write(LogLevel::notice, std::forward<Args>(args)...); }
    template <typename... Args>
    void warning(Args&&... args) const { write(LogLevel::warning, std::forward<Args>(args)...); }
    template <typename... Args>
    void error(Args&&... args) const { write(LogLevel::error, std::forward<Args>(args)...); }
    template <typename... Args>
    void fault(Args&&... args) const { write(LogLevel::fault, std::forward<Args>(args)...); }

private:
    std::string subsystem_;
    std::string category_;
    StandardErrorLine standardErrorLine_ = nullptr;
};

} // namespace platform
