#pragma once

#include "ZerrantAudio/Diarizer/Offline/FrameMatrix.h"

#include <cstdint>

namespace zerrant {

// One segmented window, streamed from segmentation to embedding extraction.
struct SegmentationChunk {
    int64_t chunkIndex = 0;
    double chunkOffsetSeconds = 0.0;
    double frameDuration = 0.0;
    FrameMatrix logProbs; // frames × powerset classes
    FrameMatrix speakerWeights; // frames × local speaker slots

    bool operator==(const SegmentationChunk&) const = default;
};

} // namespace zerrant
