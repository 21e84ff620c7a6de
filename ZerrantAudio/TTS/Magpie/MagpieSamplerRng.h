#pragma once

#include "ZerrantAudio/TTS/Magpie/MagpieMT19937.h"

#include <cstdint>
#include <optional>
#include <span>

namespace zerrant {

// The sampler's random source: seeded with the low 32 bits of the option's
// seed, or from the system's random source.
class MagpieSamplerRng {
public:
    explicit MagpieSamplerRng(std::optional<uint64_t> seed);

    // -1 for no probabilities, the last index when they sum to nothing.
    int64_t sampleIndex(std::span<const float> probabilities);

    MagpieMT19937 mt;
};

} // namespace zerrant
