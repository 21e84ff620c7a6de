/*
 * Draws an index at random in proportion to the given weights, which need not sum to 1.
 */
#include "ZerrantAudio/TTS/Magpie/MagpieSamplerRng.h"

#include "Platform/Values/SystemRandom.h"

#include <vector>

namespace zerrant {

namespace {

uint32_t magpieSamplerSeed(std::optional<uint64_t> seed)
{
    // Seeds that differ only above bit 31 give the same stream: 0x100000005 becomes 5.
    return static_cast<uint32_t>((seed ? *seed : platform::systemRandom64()) & 0xFFFFFFFFu);
}

} // namespace

MagpieSamplerRng::MagpieSamplerRng(std::optional<uint64_t> seed)
    : mt(magpieSamplerSeed(seed))
{
}

int64_t MagpieSamplerRng::sampleIndex(std::span<const float> probabilities)
{
    if (probabilities.empty())
        return -1;
    std::vector<double> cdf(probabilities.size());
    float sum = 0;
    for (size_t i = 0; i < probabilities.size(); ++i) {
        const float p = probabilities[i];
        sum += p > 0 ? p : 0.0f; // negative, -0 and NaN add nothing
        cdf[i] = static_cast<double>(sum);
    }
    const auto count = static_cast<int64_t>(probabilities.size());
    if (sum <= 0)
        return count - 1;
    // Scaling by the sum replaces normalising: weights 0.5, -1, 0.25 give cdf 0.5, 0.5, 0.75, and
    // u is drawn on the 0.75 scale.
    const double u = mt.nextDouble() * static_cast<double>(sum);
    return MagpieMT19937::indexInCumulative(cdf, u);
}

} // namespace zerrant
