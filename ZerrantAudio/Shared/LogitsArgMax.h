#pragma once

#include <cstdint>
#include <span>

namespace zerrant {

// How a NaN score takes part in picking the largest.
enum class ArgMaxNaN {
    // Plain comparisons: a NaN never wins against what came before it, and
    // one in the first place stays the answer, as nothing compares above it.
    compared,
    // A NaN counts as −infinity.
    lowest,
};

// The index of the first largest score (the lowest index among equal
// maxima); 0 for no scores.
int64_t firstArgMax(std::span<const float> scores, ArgMaxNaN nan);

} // namespace zerrant
