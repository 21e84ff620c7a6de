/*
 * Routes each log record to a replaceable sink and, from warning up, to standard error as well.
 * dispatch calls dispatchToSink, which applies the threshold, and then writes the line whatever
 * the threshold said. The threshold is an atomic, the sink sits behind a mutex, and standard error
 * has a mutex of its own. ScopedLogSink swaps sink and threshold together and puts both back.
 */
#include "Platform/Log/Logging.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <syslog.h>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

std::atomic<LogLevel> gThreshold{LogLevel::notice};

int syslogPriority(LogLevel level)
{
    switch (level) {
    case LogLevel::debug: return LOG_DEBUG;
    case LogLevel::info: return LOG_INFO;
    case LogLevel::notice: return LOG_NOTICE;
    case LogLevel::warning: return LOG_WARNING;
    case LogLevel::error: return LOG_ERR;
    case LogLevel::fault: return LOG_CRIT;
    }
    return LOG_NOTICE;
}

void systemLogSink(const LogRecord& record)
{
    static std::once_flag opened;
    std::call_once(opened, [] { openlog("vondrel", LOG_PID, LOG_USER); });
    // The texts are passed as arguments, so a percent sign in a message is printed and not read as
    // a format.
    syslog(syslogPriority(record.level), "%s:%s %s", record.subsystem.c_str(), record.category.c_str(),
        record.message.c_str());
}

struct SinkHolder {
    std::mutex mutex;
    std::shared_ptr<const LogSink> sink = std::make_shared<const LogSink>(systemLogSink);
};

SinkHolder& holder()
{
    static SinkHolder instance;
    return instance;
}

std::mutex& standardErrorMutex()
{
    static std::mutex mutex;
    return mutex;
}

// One write call a line, so lines of different threads never interleave.
// A failed write is told on standard output, once, and goes no further.
void writeStandardError(const std::string& line)
{
    std::lock_guard lock(standardErrorMutex());
    ssize_t written;
    do {
        written = ::write(STDERR_FILENO, line.data(), line.size());
    } while (written < 0 && errno == EINTR);
    if (written < 0)
        std::printf("Failed to write to stderr: %s\n", std::strerror(errno));
}

} // namespace

namespace Logging {

// Relaxed order is enough because the threshold guards no other data.
LogLevel threshold() { return gThreshold.load(std::memory_order_relaxed); }

void setThreshold(LogLevel level) { gThreshold.store(level, std::memory_order_relaxed); }

LogSink setSink(LogSink sink)
{
    // Built before the lock is taken, so the mutex covers little more than the exchange of
    // pointers.
    auto next = std::make_shared<const LogSink>(sink ? std::move(sink) : LogSink(systemLogSink));
    std::lock_guard lock(holder().mutex);
    auto previous = std::exchange(holder().sink, next);
    return *previous;
}

std::string formatLine(const LogRecord& record)
{
    using namespace std::chrono;
    const auto seconds = system_clock::to_time_t(record.time);
    // 12345 ms since the epoch gives 345, printed as ".345". A time before the epoch gives a
    // negative remainder, which is shown as 000.
    const auto millis = duration_cast<milliseconds>(record.time.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    char withMillis[40];
    std::snprintf(withMillis, sizeof withMillis, "%s.%03d", stamp, static_cast<int>(millis < 0 ? 0 : millis));

    std::string line;
    line.reserve(record.message.size() + 64);
    line += withMillis;
    line += " [";
    line += rawValue(record.level);
    line += "] ";
    line += record.subsystem;
    line += ':';
    line += record.category;
    line += ' ';
    // One record is one line: embedded line breaks would split it.
    for (char c : record.message)
        line += (c == '\n' || c == '\r') ? ' ' : c;
    return line;
}

void dispatchToSink(const LogRecord& record)
{
    if (record.level < threshold())
        return;
    // The pointer is copied under the lock and called outside it: a sink may call setSink without
    // a deadlock, and one replaced meanwhile lives until its call returns.
    std::shared_ptr<const LogSink> sink;
    {
        std::lock_guard lock(holder().mutex);
        sink = holder().sink;
    }
    (*sink)(record);
}

void dispatch(const LogRecord& record, StandardErrorLine line)
{
    dispatchToSink(record);
    if (record.level < LogLevel::warning)
        return;
    if (line) {
        writeStandardError(line(record));
        return;
    }
    std::string text = formatLine(record);
    text += '\n';
    writeStandardError(text);
}

} // namespace Logging

// Scopes must nest, the last opened closing first, since each puts back what it found.
ScopedLogSink::ScopedLogSink(LogSink sink, LogLevel threshold)
    : previous_(Logging::setSink(std::move(sink)))
    , previousThreshold_(Logging::threshold())
{
    Logging::setThreshold(threshold);
}

ScopedLogSink::~ScopedLogSink()
{
    Logging::setThreshold(previousThreshold_);
    Logging::setSink(std::move(previous_));
}

} // namespace platform
