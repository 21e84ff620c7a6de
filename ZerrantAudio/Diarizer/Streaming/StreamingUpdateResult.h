#pragma once

#include <cstdint>
#include <vector>

namespace zerrant {

// One state update's probabilities: the chunk's own frames (final) and its
// right context (tentative), frame-major.
struct StreamingUpdateResult {
    std::vector<float> confirmed;
    std::vector<float> tentative;
    int64_t numSpeakers = 1;

    int64_t confirmedFrameCount() const { return static_cast<int64_t>(confirmed.size()) / numSpeakers; }
    int64_t tentativeFrameCount() const { return static_cast<int64_t>(tentative.size()) / numSpeakers; }
};

} // namespace zerrant
