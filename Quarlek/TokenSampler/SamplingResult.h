#pragma once

#include <cstdint>
#include <vector>

namespace quarlek {

// A token sequence after one sampling step.
struct SamplingResult {
    std::vector<int64_t> tokens;
    // One per sampled token, in step with the sampled end of `tokens`.
    std::vector<float> logProbs;
    // The sequence has reached the end-of-text token.
    bool completed = false;

    bool operator==(const SamplingResult&) const = default;
};

} // namespace quarlek
