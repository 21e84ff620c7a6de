/*
 * Expands one 64-bit seed into four state words and draws from them; both draw methods advance the
 * same state, so every extra call changes what follows.
 */
#include "ZerrantAudio/TTS/PocketTTS/SeededRNG.h"

namespace zerrant {

namespace {

constexpr uint64_t rotateLeft(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

} // namespace

SeededRNG::SeededRNG(uint64_t seed)
{
    uint64_t z = seed;
    for (auto& word : state) {
        z += 0x9e3779b97f4a7c15ULL;
        uint64_t mixed = z;
        mixed = (mixed ^ (mixed >> 30)) * 0xbf58476d1ce4e5b9ULL;
        mixed = (mixed ^ (mixed >> 27)) * 0x94d049bb133111ebULL;
        word = mixed ^ (mixed >> 31);
    }
}

uint64_t SeededRNG::next()
{
    auto& s = state;
    const uint64_t result = rotateLeft(s[1] * 5, 7) * 9;
    const uint64_t t = s[1] << 17;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = rotateLeft(s[3], 45);
    return result;
}

uint32_t SeededRNG::next(uint32_t upperBound)
{
    uint64_t m = uint64_t(uint32_t(next())) * upperBound;
    if (uint32_t(m) < upperBound) {
        // This is 2^32 mod upperBound, for example 6 for a bound of 10. Redrawing low halves below
        // it keeps each result equally likely.
        const uint32_t threshold = uint32_t(0u - upperBound) % upperBound;
        while (uint32_t(m) < threshold)
            m = uint64_t(uint32_t(next())) * upperBound;
    }
    return uint32_t(m >> 32);
}

} // namespace zerrant
