/*
 * Maps one frame probability to itself or to its log-odds.
 */
#include "ZerrantAudio/Diarizer/Streaming/DiarizerActivityType.h"

#include <cmath>

namespace zerrant {

float diarizerActivity(DiarizerActivityType type, float probability)
{
    if (type == DiarizerActivityType::sigmoids)
        return probability;
    float p = probability;
    // The clamp keeps the logarithm finite: 0 would give minus infinity and 1 would divide by
    // zero.
    if (p <= 0.000001f)
        p = 0.000001f;
    else if (p > 0.999999f)
        p = 0.999999f;
    return std::log(p / (1.0f - p));
}

} // namespace zerrant
