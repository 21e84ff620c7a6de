#pragma once

#include <cstdint>

namespace zerrant {

// Where a long-audio window's own audio begins, and whether it may carry
// warm-up audio in front of that start.
struct ChunkStartDecision {
    int64_t start = 0;
    bool useWarmupPrefix = false;

    bool operator==(const ChunkStartDecision&) const = default;
};

} // namespace zerrant
