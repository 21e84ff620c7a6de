#pragma once

#include <cstdint>
#include <vector>

namespace zerrant {

// The embedding of one local speaker slot in one window.
struct TimedEmbedding {
    int64_t chunkIndex = 0;
    int64_t speakerIndex = 0;
    // First and last frame (inclusive) whose mask weight is above 0.001;
    // both 0 when there is none.
    int64_t startFrame = 0;
    int64_t endFrame = 0;
    std::vector<float> frameWeights; // the mask, one weight per window frame
    double startTime = 0.0; // offset + startFrame × frame duration
    double endTime = 0.0; // offset + (endFrame + 1) × frame duration
    std::vector<float> embedding256;
    std::vector<double> rho128;

    bool operator==(const TimedEmbedding&) const = default;
};

} // namespace zerrant
