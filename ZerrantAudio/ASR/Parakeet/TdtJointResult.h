#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace zerrant {

// One joint-network decision. The top-K pair is both present, with equal
// lengths, or both absent.
struct TdtJointResult {
    int64_t tokenId = 0;
    float probability = 0;
    int64_t durationBin = 0;
    std::optional<std::vector<int64_t>> topKIds;
    std::optional<std::vector<float>> topKLogits;
};

} // namespace zerrant
