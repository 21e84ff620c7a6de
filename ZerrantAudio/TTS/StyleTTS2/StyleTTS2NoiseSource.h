#pragma once

#include <cstdint>
#include <vector>

namespace zerrant {

// Seeded standard normal values: SplitMix64 steps, two per value, through
// the cosine branch of Box–Muller. Equal seeds give equal streams, so equal
// requests give equal audio; seed 0 stands for 0xDEADBEEFCAFEBABE.
class StyleTTS2NoiseSource {
public:
    static constexpr uint64_t defaultSeed = 0xDEADBEEFCAFEBABEull;

    explicit StyleTTS2NoiseSource(uint64_t seed);

    float nextGaussian();
    // The next `count` values of the same stream; empty for count ≤ 0.
    std::vector<float> gaussians(int64_t count);
    // The same into `out`.
    void fill(float* out, int64_t count);

    uint64_t state() const { return state_; }

private:
    uint64_t nextBits();
    uint64_t state_;
};

} // namespace zerrant
