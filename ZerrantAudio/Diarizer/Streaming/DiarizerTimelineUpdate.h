#pragma once

#include "ZerrantAudio/Diarizer/Streaming/DiarizerChunkResult.h"
#include "ZerrantAudio/Diarizer/Streaming/DiarizerSegment.h"

#include <vector>

namespace zerrant {

// What one addition to a timeline reports: the segments closed for good, the
// open end recomputed from scratch, and the predictions that were added. Both
// lists go slot by slot, in frame order within a slot.
struct DiarizerTimelineUpdate {
    std::vector<DiarizerSegment> finalizedSegments;
    std::vector<DiarizerSegment> tentativeSegments;
    DiarizerChunkResult chunkResult;
};

} // namespace zerrant
