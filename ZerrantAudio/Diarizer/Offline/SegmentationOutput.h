#pragma once

#include "ZerrantAudio/Diarizer/Offline/FrameMatrix.h"

#include <cstdint>
#include <vector>

namespace zerrant {

// The segmentation of a whole recording: per window, frames × powerset
// classes of log-probabilities and frames × local speaker slots of activity
// weights (0 to 1). The matrices are the ones the chunks carried; the
// log-probabilities are empty when the processor kept only the weights.
struct SegmentationOutput {
    std::vector<FrameMatrix> logProbs;
    std::vector<FrameMatrix> speakerWeights;
    int64_t numChunks = 0;
    int64_t numFrames = 0;
    int64_t numSpeakers = 0;
    std::vector<double> chunkOffsets; // window starts, seconds
    double frameDuration = 0.0; // seconds per frame

    bool operator==(const SegmentationOutput&) const = default;
};

} // namespace zerrant
