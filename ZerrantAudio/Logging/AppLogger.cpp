#include "ZerrantAudio/Logging/AppLogger.h"

#include "ZerrantAudio/Logging/LogConsole.h"

#include "Platform/Log/Logging.h"

#include <mutex>

namespace zerrant {

namespace {

struct DefaultSubsystem {
    std::mutex mutex;
    std::string value{librarySubsystem};
};

DefaultSubsystem& defaultSubsystemHolder()
{
    static DefaultSubsystem holder;
    return holder;
}

platform::LogLevel platformLevel(AppLogger::Level level)
{
    switch (level) {
    case AppLogger::Level::debug: return platform::LogLevel::debug;
    case AppLogger::Level::info: return platform::LogLevel::info;
    case AppLogger::Level::notice: return platform::LogLevel::notice;
    case AppLogger::Level::warning: return platform::LogLevel::warning;
    case AppLogger::Level::error: return platform::LogLevel::error;
    case AppLogger::Level::fault: return platform::LogLevel::fault;
    }
    return platform::LogLevel::notice;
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

AppLogger::AppLogger(std::string_view category)
    : subsystem_(defaultSubsystem())
    , category_(category)
{
}

AppLogger::AppLogger(std::string_view subsystem, std::string_view category)
    : subsystem_(subsystem)
    , category_(category)
{
}

bool AppLogger::isEnabled(Level level)
{
    return platformLevel(level) >= platform::Logging::threshold();
}

void AppLogger::log(Level level, std::string_view message) const
{
    // Only the sink here: the platform's own standard-error line would show
    // each warning twice, in another form.
    if (isEnabled(level))
        platform::Logging::dispatchToSink(platform::LogRecord{
            std::chrono::system_clock::now(), platformLevel(level), subsystem_, category_, std::string(message)});
    if (level >= Level::warning)
        LogConsole::write(message, level, category_);
}

} // namespace zerrant
