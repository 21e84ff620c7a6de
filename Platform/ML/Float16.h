#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// An IEEE 754 half-precision number, stored as its 16 bits. Arithmetic goes
// through float; conversion from float rounds to nearest, ties to even.
struct Float16 {
    uint16_t bits = 0;

    Float16() = default;
    explicit Float16(float value);
    static Float16 fromBits(uint16_t bits);

    float toFloat() const;
    explicit operator float() const { return toFloat(); }

    // The same bits: a NaN equals itself, +0 differs from -0.
    bool operator==(const Float16&) const = default;
};

uint16_t floatToHalfBits(float value);
float halfBitsToFloat(uint16_t bits);

// Bulk conversions of dense runs.
void convertFloatToHalf(const float* source, uint16_t* destination, size_t count);
void convertHalfToFloat(const uint16_t* source, float* destination, size_t count);

} // namespace platform
