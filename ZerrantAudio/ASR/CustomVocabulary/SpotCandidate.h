#pragma once

#include <cstdint>

namespace zerrant {

// A placement of a token sequence: its normalised score and its frames.
struct SpotCandidate {
    float score = 0;
    int64_t startFrame = 0;
    int64_t endFrame = 0;

    friend bool operator==(const SpotCandidate&, const SpotCandidate&) = default;
};

} // namespace zerrant
