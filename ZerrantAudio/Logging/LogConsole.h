#pragma once

#include "ZerrantAudio/Logging/AppLogger.h"

#include <chrono>
#include <string>
#include <string_view>

namespace zerrant {

// The standard-error form of AppLogger's lines: one line per warning, error or
// fault, "[HH:mm:ss.SSS] [WARN] [ZerrantAudio.<category>] <message>\n" in
// local time. The message goes out unchanged, line feeds included; the
// platform writes the line in one write, and a failed write is told on
// standard output as "Failed to write to stderr: <reason>".
namespace LogConsole {

// "DEBUG", "INFO", "NOTICE", "WARN", "ERROR", "FAULT".
std::string_view consoleWord(AppLogger::Level level);

std::string line(std::string_view message, AppLogger::Level level, std::string_view category,
    std::chrono::system_clock::time_point time);

// The line of a record, for the platform's standard-error writer.
std::string standardErrorLine(const platform::LogRecord& record);

} // namespace LogConsole

} // namespace zerrant
