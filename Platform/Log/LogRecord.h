/*
 * Carries one log message with its time, level and origin from the logger to the sink.
 */
#pragma once

#include "Platform/Log/LogLevel.h"

#include <chrono>
#include <string>

namespace platform {

struct LogRecord {
    std::chrono::system_clock::time_point time;
    LogLevel level = LogLevel::notice;
    std::string subsystem;
    std::string category;
    std::string message;
};

} // namespace platform
