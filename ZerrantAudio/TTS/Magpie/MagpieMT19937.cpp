/*
 * Generates a reproducible stream of random numbers and draws weighted indices from it. Every draw
 * comes from nextUInt32, so the same seed and the same order of calls give the same results.
 */
#include "ZerrantAudio/TTS/Magpie/MagpieMT19937.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace zerrant {

MagpieMT19937::MagpieMT19937(uint32_t value) { seed(value); }

void MagpieMT19937::seed(uint32_t value)
{
    mt_[0] = value;
    for (uint32_t i = 1; i < 624; ++i)
        mt_[i] = 1812433253u * (mt_[i - 1] ^ (mt_[i - 1] >> 30)) + i;
    // Marks the block as used up, so the next draw generates a fresh one.
    mti_ = 624;
}

void MagpieMT19937::reseed(uint32_t value)
{
    mt_.fill(0);
    seed(value);
}

uint32_t MagpieMT19937::nextUInt32()
{
    if (mti_ >= 624) {
        // Runs in place and upwards: from i = 227 on, the word 397 ahead wraps round to one
        // already renewed in this pass.
        for (int i = 0; i < 624; ++i) {
            const uint32_t y = (mt_[i] & 0x80000000u) | (mt_[(i + 1) % 624] & 0x7FFFFFFFu);
            mt_[i] = mt_[(i + 397) % 624] ^ (y >> 1) ^ ((y & 1u) ? 0x9908B0DFu : 0u);
        }
        mti_ = 0;
    }
    uint32_t y = mt_[mti_++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y;
}

double MagpieMT19937::nextDouble()
{
    const uint64_t a = nextUInt32() >> 5;
    const uint64_t b = nextUInt32() >> 6;
    // 27 high bits and 26 low bits make a 53-bit integer, divided by 2^53.
    return static_cast<double>(a * 67108864ull + b) / 9007199254740992.0;
}

uint64_t MagpieMT19937::next()
{
    const uint64_t low = nextUInt32();
    const uint64_t high = nextUInt32();
    return low | (high << 32);
}

int64_t MagpieMT19937::sampleIndex(std::span<const double> weights)
{
    if (weights.empty())
        throw std::invalid_argument("sampleIndex needs at least one weight");
    std::vector<double> cdf(weights.size());
    double sum = 0;
    for (size_t i = 0; i < weights.size(); ++i) {
        sum += weights[i] > 0 ? weights[i] : 0.0;
        cdf[i] = sum;
    }
    const auto count = static_cast<int64_t>(weights.size());
    // Without a positive weight the last index is returned and no random number is consumed.
    if (sum <= 0)
        return count - 1;
    const double u = sum * nextDouble();
    return indexInCumulative(cdf, u);
}

int64_t MagpieMT19937::indexInCumulative(std::span<const double> cdf, double u)
{
    const auto count = static_cast<int64_t>(cdf.size());
    int64_t lo = 0;
    int64_t hi = count;
    while (lo < hi) {
        const int64_t mid = (lo + hi) / 2;
        // The strict comparison skips zero weights: {0, 2, 0, 1} sums to {0, 2, 2, 3}, so u = 0
        // gives 1 and u = 2 gives 3.
        if (u < cdf[static_cast<size_t>(mid)])
            hi = mid;
        else
            lo = mid + 1;
    }
    return std::min(lo, count - 1);
}

} // namespace zerrant
