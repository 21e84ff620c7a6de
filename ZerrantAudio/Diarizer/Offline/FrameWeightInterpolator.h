#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace zerrant {

// A linear resampling plan from one length of per-frame weights to another,
// samples aligned at their centres. Both lengths are at least 1.
struct FrameWeightInterpolator {
    std::vector<int64_t> lowerIndices;
    std::vector<int64_t> upperIndices;
    std::vector<float> lowerWeights;
    std::vector<float> upperWeights;
    int64_t maxIndex = 0; // the largest upper index: inputs must be longer
    int64_t outputCount = 0;

    FrameWeightInterpolator(int64_t sourceCount, int64_t targetCount);

    // outputCount values from an input of the source length; empty for an empty input.
    std::vector<float> apply(std::span<const float> input) const;
};

} // namespace zerrant
