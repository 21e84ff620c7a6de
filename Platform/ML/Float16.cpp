/*
 * Converts between 32-bit floats and 16-bit halves by working on their bit patterns. The scalar
 * pair floatToHalfBits and halfBitsToFloat holds the rules, and the Float16 members and the bulk
 * loops go through it. On x86-64, bulk narrowing gives whole groups of eight to the processor when
 * it has the instructions, so both paths must round alike.
 */
#include "Platform/ML/Float16.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace platform {

Float16::Float16(float value)
    : bits(floatToHalfBits(value))
{
}

Float16 Float16::fromBits(uint16_t bits)
{
    Float16 half;
    half.bits = bits;
    return half;
}

float Float16::toFloat() const
{
    return halfBitsToFloat(bits);
}

uint16_t floatToHalfBits(float value)
{
    uint32_t f;
    std::memcpy(&f, &value, sizeof f);
    const uint32_t sign = (f >> 16) & 0x8000u;
    const uint32_t exponent = (f >> 23) & 0xFFu;
    uint32_t mantissa = f & 0x7FFFFFu;

    if (exponent == 0xFF) // infinity, or NaN kept quiet
        return static_cast<uint16_t>(sign | 0x7C00u | (mantissa ? 0x200u | (mantissa >> 13) : 0u));

    // Moves the exponent from the float's bias of 127 to the half's 15: 1.0f has exponent 127,
    // giving 15 here and 0x3C00 in the end.
    const int32_t halfExponent = static_cast<int32_t>(exponent) - 127 + 15;
    if (halfExponent >= 0x1F)
        return static_cast<uint16_t>(sign | 0x7C00u);

    if (halfExponent <= 0) {
        // Subnormal half, or zero when too small to round up to the smallest one.
        if (halfExponent < -10)
            return static_cast<uint16_t>(sign);
        // A subnormal half has no implicit leading one, so it is made explicit before shifting. At
        // halfExponent -10 the shift is 24: 2^-25 leaves half 0 with rest exactly halfway, and
        // stays 0, while the next float up becomes 1.
        mantissa |= 0x800000u;
        const uint32_t shift = static_cast<uint32_t>(14 - halfExponent);
        uint32_t half = mantissa >> shift;
        const uint32_t rest = mantissa & ((1u << shift) - 1);
        const uint32_t halfway = 1u << (shift - 1);
        if (rest > halfway || (rest == halfway && (half & 1u)))
            ++half;
        // If rounding carried half to 0x400, these are already the bits of the smallest normal
        // number.
        return static_cast<uint16_t>(sign | half);
    }

    uint32_t half = (static_cast<uint32_t>(halfExponent) << 10) | (mantissa >> 13);
    const uint32_t rest = mantissa & 0x1FFFu;
    // 65520.0f gives half 0x7BFF and rest 0x1000, a tie on an odd value, so it becomes 0x7C00,
    // infinity.
    if (rest > 0x1000u || (rest == 0x1000u && (half & 1u)))
        ++half; // may carry into the exponent, up to infinity: that is the right rounding
    return static_cast<uint16_t>(sign | half);
}

float halfBitsToFloat(uint16_t bits)
{
    const uint32_t sign = static_cast<uint32_t>(bits & 0x8000u) << 16;
    const uint32_t exponent = (bits >> 10) & 0x1Fu;
    uint32_t mantissa = bits & 0x3FFu;
    uint32_t f;
    if (exponent == 0) {
        if (mantissa == 0) {
            f = sign;
        } else {
            // Subnormal: normalise.
            int32_t e = -1;
            // Shifts until the leading one reaches bit 10, with e counting the shifts after the
            // first. For bits 0x0001 ten shifts leave e at 9, so the float's exponent field is
            // 103, which is 2^-24.
            do {
                ++e;
                mantissa <<= 1;
            } while ((mantissa & 0x400u) == 0);
            f = sign | (static_cast<uint32_t>(127 - 15 - e) << 23) | ((mantissa & 0x3FFu) << 13);
        }
    } else if (exponent == 0x1F) {
        f = sign | 0x7F800000u | (mantissa << 13);
    } else {
        f = sign | ((exponent - 15 + 127) << 23) | (mantissa << 13);
    }
    float value;
    std::memcpy(&value, &f, sizeof value);
    return value;
}

namespace {

#if defined(__x86_64__)
// The processor's conversion rounds as floatToHalfBits does, to nearest with
// ties to even, and keeps a NaN's sign and top payload bits, quieted.
__attribute__((target("avx,f16c"))) void convertEightsToHalf(const float* source, uint16_t* destination, size_t count)
{
    for (size_t i = 0; i + 8 <= count; i += 8)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + i),
            _mm256_cvtps_ph(_mm256_loadu_ps(source + i), _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC));
}

bool processorConvertsHalves()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx") && __builtin_cpu_supports("f16c");
}
#endif

} // namespace

void convertFloatToHalf(const float* source, uint16_t* destination, size_t count)
{
    size_t done = 0;
#if defined(__x86_64__)
    // The processor is asked once, on the first call.
    static const bool f16c = processorConvertsHalves();
    if (f16c) {
        // With a count of 19 the processor converts 16 and the loop below the last 3.
        done = count - count % 8;
        convertEightsToHalf(source, destination, done);
    }
#endif
    for (size_t i = done; i < count; ++i)
        destination[i] = floatToHalfBits(source[i]);
}

void convertHalfToFloat(const uint16_t* source, float* destination, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        destination[i] = halfBitsToFloat(source[i]);
}

} // namespace platform
