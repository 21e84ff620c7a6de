#pragma once

#include <array>
#include <cstdint>

namespace zerrant {

// xoshiro256** seeded through SplitMix64: one seed, one sequence, on every
// platform. The flow decoder's noise comes from here, so a seed fixes the audio.
struct SeededRNG {
    std::array<uint64_t, 4> state {};

    explicit SeededRNG(uint64_t seed);
    uint64_t next();
    // Uniform in [0, bound) by multiply-and-reject; bound > 0.
    uint32_t next(uint32_t upperBound);
    bool operator==(const SeededRNG&) const = default;
};

} // namespace zerrant
