/*
 * Passes log lines through one process-wide threshold, held in an atomic so that checking it does
 * not need the callback's mutex. A line that passes goes first to the callback, when one is
 * installed, and then to the platform's logger. The memory line takes the same path at debug
 * level.
 */
#include "Quarlek/Support/Logging.h"

#include "Platform/Log/Logger.h"
#include "Platform/Values/NumberText.h"
#include "Quarlek/Support/LogSubsystem.h"

#include <atomic>
#include <fstream>
#include <mutex>
#include <unistd.h>

namespace quarlek::Logging {
namespace {

const platform::Logger& logger()
{
    static const platform::Logger instance(logSubsystem, logCategory);
    return instance;
}

// Silent until the engine sets a level.
std::atomic<Level> currentLevel{Level::none};

std::mutex& callbackMutex()
{
    static std::mutex mutex;
    return mutex;
}

Callback& installedCallback()
{
    static Callback callback;
    return callback;
}

} // namespace

Level level() { return currentLevel.load(); }
void setLevel(Level level) { currentLevel.store(level); }

Callback setCallback(Callback callback)
{
    std::lock_guard lock(callbackMutex());
    // The swap leaves the previous callback in the parameter, which is then returned.
    std::swap(installedCallback(), callback);
    return callback;
}

bool isEnabled(Level level)
{
    const Level threshold = currentLevel.load();
    // With a threshold of info, an error line passes and a debug line does not.
    return level != Level::none && threshold != Level::none && platformLevel(level) >= platformLevel(threshold);
}

void write(Level level, std::string_view message)
{
    if (!isEnabled(level))
        return;
    // The callback is copied under the lock and called after its release, so it may itself log or
    // call setCallback() without deadlock.
    Callback callback;
    {
        std::lock_guard lock(callbackMutex());
        callback = installedCallback();
    }
    if (callback)
        callback(std::string(message));
    logger().log(platformLevel(level), message);
}

void debugMemoryUsage(std::string_view label)
{
    if (!isEnabled(Level::debug))
        return;
    // The first two fields of statm are total and resident pages: 25600 resident pages of 4096
    // bytes give 100.00. An unreadable file leaves 0.
    long pages = 0, resident = 0;
    std::ifstream statm("/proc/self/statm");
    statm >> pages >> resident;
    const double mebibytes = double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
    debug(label, " - Memory usage: ", platform::fixedText(mebibytes, 2), " MB");
}

} // namespace quarlek::Logging
