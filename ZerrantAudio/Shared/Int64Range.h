#pragma once

namespace zerrant {

// Whether the value, truncated, is an int64_t: −2^63 ≤ value < 2^63 (−2^63
// itself fits; 2^63 is the first double past the range). NaN and the
// infinities do not fit.
constexpr bool fitsInt64(double value)
{
    return value >= -9223372036854775808.0 && value < 9223372036854775808.0;
}

} // namespace zerrant
