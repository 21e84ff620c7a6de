#pragma once

#include <cstdint>

namespace zerrant {

// One decoded token of a long-audio window: its id, the global encoder frame
// (80 ms, frame 0 at sample 0) it was emitted at, its confidence and its
// duration in frames (0 when the decoder gave none).
struct ChunkToken {
    int64_t token = 0;
    int64_t timestamp = 0;
    float confidence = 0;
    int64_t duration = 0;

    bool operator==(const ChunkToken&) const = default;
};

} // namespace zerrant
