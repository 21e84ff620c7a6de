#pragma once

#include <cstdint>
#include <vector>

namespace zerrant {

// Per-frame CTC log-probabilities of a stretch of audio.
struct CtcLogProbResult {
    // One row per kept encoder frame, one value per class (blank included).
    std::vector<std::vector<float>> logProbs;
    // Seconds of audio per row; 0 without rows.
    double frameDuration = 0.0;
    int64_t totalFrames = 0;
    int64_t audioSamplesUsed = 0;
};

} // namespace zerrant
