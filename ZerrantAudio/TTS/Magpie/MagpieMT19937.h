#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace zerrant {

// The standard 32-bit Mersenne Twister.
class MagpieMT19937 {
public:
    explicit MagpieMT19937(uint32_t seed);

    void seed(uint32_t value);
    void reseed(uint32_t value);
    uint32_t nextUInt32();
    // 53 random bits in [0, 1).
    double nextDouble();
    // The first draw in the low half.
    uint64_t next();
    // A categorical draw over non-empty double weights; std::invalid_argument when empty.
    int64_t sampleIndex(std::span<const double> weights);
    // The first index whose cumulative sum exceeds u (binary search), at most the last.
    static int64_t indexInCumulative(std::span<const double> cdf, double u);

private:
    std::array<uint32_t, 624> mt_{};
    int mti_ = 624;
};

} // namespace zerrant
