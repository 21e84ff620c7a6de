/*
 * Keeps one process-wide default subsystem behind a mutex, read whenever a logger is made from a
 * category alone, and gives the platform logger the function that forms its standard-error lines.
 */
#include "ZerrantAudio/Logging/AppLogger.h"

#include "ZerrantAudio/Logging/LogConsole.h"

#include <mutex>
#include <utility>

namespace zerrant {

namespace {

// Ties the 0 to 5 range in levelFromRawValue to the platform's enumeration, so moving either end
// stops the build.
static_assert(static_cast<int>(AppLogger::Level::debug) == 0 && static_cast<int>(AppLogger::Level::fault) == 5);

struct DefaultSubsystem {
    std::mutex mutex;
    std::string value{librarySubsystem};
};

DefaultSubsystem& defaultSubsystemHolder()
{
    // Built on first use, so a logger created during static initialization elsewhere still finds
    // it ready.
    static DefaultSubsystem holder;
    return holder;
}

} // namespace

std::optional<AppLogger::Level> AppLogger::levelFromRawValue(int raw)
{
    if (raw < 0 || raw > 5)
        return std::nullopt;
    return static_cast<Level>(raw);
}

std::string AppLogger::defaultSubsystem()
{
    auto& holder = defaultSubsystemHolder();
    std::lock_guard lock(holder.mutex);
    return holder.value;
}

void AppLogger::setDefaultSubsystem(std::string subsystem)
{
    auto& holder = defaultSubsystemHolder();
    std::lock_guard lock(holder.mutex);
    holder.value = std::move(subsystem);
}

// The temporary string lives until the delegated constructor has returned.
AppLogger::AppLogger(std::string_view category)
    : AppLogger(defaultSubsystem(), category)
{
}

AppLogger::AppLogger(std::string_view subsystem, std::string_view category)
    : platform::Logger(subsystem, category, &LogConsole::standardErrorLine)
{
}

} // namespace zerrant
