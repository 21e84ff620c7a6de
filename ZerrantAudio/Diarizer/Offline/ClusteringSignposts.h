#pragma once

#include "Platform/Log/Logger.h"
#include "ZerrantAudio/Diarizer/Offline/OfflineStageLogging.h"

namespace zerrant {

// The clustering passes time their work as signpost intervals in the offline
// diarizer's subsystem, points-of-interest category.
inline platform::Logger clusteringSignposter()
{
    return platform::Logger(offlineSignpostSubsystem, pointsOfInterestCategory);
}

} // namespace zerrant
