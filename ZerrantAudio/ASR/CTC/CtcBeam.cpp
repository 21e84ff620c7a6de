/*
 * Adds two probabilities held as logarithms, factoring out the larger so that finite inputs cannot
 * overflow exp.
 */
#include "ZerrantAudio/ASR/CTC/CtcBeam.h"

#include <cmath>

namespace zerrant {

float logAddExp(float a, float b)
{
    constexpr float minusInfinity = -std::numeric_limits<float>::infinity();
    // Were both minus infinity, a - m below would be NaN.
    if (a == minusInfinity)
        return b;
    if (b == minusInfinity)
        return a;
    const float m = a > b ? a : b;
    return m + std::log(std::exp(a - m) + std::exp(b - m));
}

} // namespace zerrant
