#include "ZerrantAudio/TTS/Magpie/MagpieSamplerRng.h"

#include "Platform/Values/SystemRandom.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace zerrant {

namespace {

uint32_t magpieSamplerSeed(std::optional<uint64_t> seed)
{
    if (seed)
        return static_cast<uint32_t>(*seed & 0xFFFFFFFFu);
    uint8_t bytes[4];
    platform::fillWithSystemRandom(bytes);
    uint32_t value = 0;
    std::memcpy(&value, bytes, sizeof value);
    return value;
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
    const uint64_t a = mt.nextUInt32();
    const uint64_t b = mt.nextUInt32();
    const double u = static_cast<double>((a >> 5) * 67108864ull + (b >> 6)) * 0x1p-53 * static_cast<double>(sum);
    return MagpieMT19937::indexInCumulative(cdf, u);
}

} // namespace zerrant
