#pragma once

#include "Platform/Log/Logger.h"

#include <string_view>

namespace zerrant {

// The clustering passes time their work as signpost intervals under this
// subsystem, in the points-of-interest category.
inline constexpr std::string_view clusteringSignpostSubsystem = "dur.evoduvodover.eruzezedodi";
inline constexpr std::string_view pointsOfInterestCategory = "PointsOfInterest";

inline platform::Logger clusteringSignposter()
{
    return platform::Logger(clusteringSignpostSubsystem, pointsOfInterestCategory);
}

} // namespace zerrant
