#pragma once

#include "Platform/Log/Logger.h"

#include <optional>
#include <string>
#include <string_view>

namespace zerrant {

// The speech library's logger: a platform logger, with the platform's face,
// named by a subsystem (the library's unless told otherwise) and a category
// (the owning component's name). Records go to the platform's log sink like
// every other module's; warnings, errors and faults are also written to
// standard error, always, in the library's own line form (LogConsole).
// Copied freely; nothing in it changes.
class AppLogger : public platform::Logger {
public:
    // The platform's six levels, whose raw values here are 0 to 5 in order.
    using Level = platform::LogLevel;
    // No level outside 0 to 5.
    static std::optional<Level> levelFromRawValue(int raw);
    static int rawValue(Level level) { return static_cast<int>(level); }

    // The subsystem of loggers made from a category alone; a logger copies
    // the value current at its creation.
    static std::string defaultSubsystem();
    static void setDefaultSubsystem(std::string subsystem);

    explicit AppLogger(std::string_view category);
    AppLogger(std::string_view subsystem, std::string_view category);
};

// The subsystem of almost every component of the library.
inline constexpr std::string_view librarySubsystem = "zid.irezivureriroder";
// The subsystem of three speech-synthesis components.
inline constexpr std::string_view synthesisSubsystem = "zur.izorezovezuv.izu";

} // namespace zerrant
