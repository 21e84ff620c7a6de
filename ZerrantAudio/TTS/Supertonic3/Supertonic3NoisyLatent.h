#pragma once

#include <cstdint>
#include <vector>

namespace zerrant {

// The vector estimator's starting point: Gaussian noise laid out [B][C][T],
// zero beyond each item's own length, and the mask [B][T] of valid frames.
struct Supertonic3NoisyLatent {
    std::vector<float> noise;
    std::vector<float> latentMask;
    int64_t batchSize = 0;
    int64_t channels = 0;
    int64_t latentLength = 0;
};

} // namespace zerrant
