/*
 * Scans once for the largest score, using strict comparison so that the earliest of equals stays.
 */
#include "ZerrantAudio/Shared/LogitsArgMax.h"

#include <cmath>
#include <limits>

namespace zerrant {

int64_t firstArgMax(std::span<const float> scores, ArgMaxNaN nan)
{
    size_t best = 0;
    if (nan == ArgMaxNaN::compared) {
        for (size_t i = 1; i < scores.size(); ++i)
            if (scores[i] > scores[best])
                best = i;
        return static_cast<int64_t>(best);
    }
    // Ranking NaN lowest lets later scores replace a leading one: {NaN, 1, 3} gives 2 here, but 0
    // when compared.
    const auto rank = [](float value) { return std::isnan(value) ? -std::numeric_limits<float>::infinity() : value; };
    for (size_t i = 1; i < scores.size(); ++i)
        if (rank(scores[i]) > rank(scores[best]))
            best = i;
    return static_cast<int64_t>(best);
}

} // namespace zerrant
