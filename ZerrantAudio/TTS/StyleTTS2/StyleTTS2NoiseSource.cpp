/*
 * Turns a single 64-bit state into a repeatable stream of normal floats; every draw advances that
 * state, so the order in which callers ask decides which values they get.
 */
#include "ZerrantAudio/TTS/StyleTTS2/StyleTTS2NoiseSource.h"

#include <cmath>
#include <limits>

namespace zerrant {

StyleTTS2NoiseSource::StyleTTS2NoiseSource(uint64_t seed)
    : state_(seed == 0 ? defaultSeed : seed)
{
}

uint64_t StyleTTS2NoiseSource::nextBits()
{
    state_ += 0x9E3779B97F4A7C15ull;
    uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

float StyleTTS2NoiseSource::nextGaussian()
{
    constexpr double unit = 1.0 / 9007199254740992.0; // 2^-53
    double u1 = static_cast<double>(nextBits() >> 11) * unit;
    const double u2 = static_cast<double>(nextBits() >> 11) * unit;
    // log(0) is minus infinity, so a zero draw is raised to the smallest normal double, about
    // 2.2e-308, which keeps the result finite, at most about 37.6 in magnitude.
    if (u1 == 0.0)
        u1 = std::numeric_limits<double>::min();
    return static_cast<float>(std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * M_PI * u2));
}

std::vector<float> StyleTTS2NoiseSource::gaussians(int64_t count)
{
    std::vector<float> values(count > 0 ? static_cast<size_t>(count) : 0);
    fill(values.data(), static_cast<int64_t>(values.size()));
    return values;
}

void StyleTTS2NoiseSource::fill(float* out, int64_t count)
{
    for (int64_t i = 0; i < count; ++i)
        out[i] = nextGaussian();
}

} // namespace zerrant
