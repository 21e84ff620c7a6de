#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace zerrant::PocketTtsSynthesizer {

// One decoded 80 ms frame: 1920 mono samples at 24 kHz.
struct AudioFrame {
    std::vector<float> samples;
    int64_t frameIndex = 0; // the step within its chunk, from 0
    int64_t chunkIndex = 0;
    int64_t chunkCount = 0;
    std::optional<int64_t> utteranceIndex; // sessions only
    bool operator==(const AudioFrame&) const = default;
};

} // namespace zerrant::PocketTtsSynthesizer
