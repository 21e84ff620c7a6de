#pragma once

#include "ZerrantAudio/Logging/AppLogger.h"

#include <chrono>
#include <string>
#include <string_view>

namespace zerrant {

// The standard-error mirror of AppLogger: one line per warning, error or fault,
// "[HH:mm:ss.SSS] [WARN] [ZerrantAudio.<category>] <message>\n" in local time.
// The message goes out unchanged, line feeds included.
namespace LogConsole {

// "DEBUG", "INFO", "NOTICE", "WARN", "ERROR", "FAULT".
std::string_view consoleWord(AppLogger::Level level);

std::string line(std::string_view message, AppLogger::Level level, std::string_view category,
    std::chrono::system_clock::time_point time);

// Writes the line for now to file descriptor 2 in one write. Never fails: a
// failed write prints "Failed to write to stderr: <reason>" on standard output.
void write(std::string_view message, AppLogger::Level level, std::string_view category);

} // namespace LogConsole

} // namespace zerrant
