#pragma once

#include <cstdint>
#include <vector>

namespace zerrant {

// One model step's probabilities as a diarizer hands them to its timeline,
// frame-major (frame × numSpeakers + slot).
struct DiarizerChunkResult {
    int64_t startFrame = 0;
    std::vector<float> finalizedPredictions;
    int64_t finalizedFrameCount = 0;
    std::vector<float> tentativePredictions;
    int64_t tentativeFrameCount = 0;

    int64_t endFrame() const { return startFrame + finalizedFrameCount; }

    // The value of a slot in a frame counted from the block's first frame; 0
    // outside the block or the slots.
    float finalizedPrediction(int64_t speaker, int64_t frame, int64_t numSpeakers) const;
    float tentativePrediction(int64_t speaker, int64_t frame, int64_t numSpeakers) const;

    bool operator==(const DiarizerChunkResult&) const = default;
};

} // namespace zerrant
