#pragma once

#include "Platform/Log/LogRecord.h"

#include <functional>

namespace platform {

using LogSink = std::function<void(const LogRecord&)>;
// The whole standard-error line of a record, its line feed included. A
// logger may bring a form of its own (the speech library writes its own).
using StandardErrorLine = std::string (*)(const LogRecord&);

// Process-wide log routing, one way for every module. Records at or above
// the threshold go to the sink (the system log by default); records of
// warning level and above are also written to standard error as one line,
// whatever the sink and its threshold.
namespace Logging {

LogLevel threshold();
void setThreshold(LogLevel level);

// Replaces the sink and returns the previous one. An empty sink restores the default.
LogSink setSink(LogSink sink);

// `line` is the standard-error form; none means formatLine's.
void dispatch(const LogRecord& record, StandardErrorLine line = nullptr);
// The sink half of dispatch alone: no standard-error line, for callers that
// write their own line in a form of their own (so a warning shows once).
void dispatchToSink(const LogRecord& record);

// One-line form used for standard error: time, level, subsystem:category,
// message (without the line feed).
std::string formatLine(const LogRecord& record);

} // namespace Logging

// Installs a sink for the life of the scope (tests capture log output with it).
class ScopedLogSink {
public:
    explicit ScopedLogSink(LogSink sink, LogLevel threshold = LogLevel::debug);
    ~ScopedLogSink();
    ScopedLogSink(const ScopedLogSink&) = delete;
    ScopedLogSink& operator=(const ScopedLogSink&) = delete;

private:
    LogSink previous_;
    LogLevel previousThreshold_;
};

} // namespace platform
