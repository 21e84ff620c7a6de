#pragma once

#include <functional>
#include <string_view>

namespace zerrant {

class AppLogger;

// Writes "[Profiling] <message>\n" to standard error; a failed write is
// logged as a warning through `logger` and otherwise ignored.
void writeProfilingLog(std::string_view message, const AppLogger& logger);

// Runs a stage's warm-up; a failure other than cancellation is only logged
// at debug level as `prefix` + its description.
void warmUpOrLog(const std::function<void()>& warmUp, const AppLogger& logger, std::string_view prefix);

// The subsystem of the offline diarizer's signpost intervals.
inline constexpr std::string_view offlineSignpostSubsystem = "dur.evoduvodover.eruzezedodi";
inline constexpr std::string_view pointsOfInterestCategory = "PointsOfInterest";

} // namespace zerrant
