/*
 * Converts a time to a whole number of frames, settling NaN and out-of-range values before the
 * integer cast, which is undefined for them.
 */
#include "ZerrantAudio/Diarizer/Streaming/DiarizerFrames.h"

#include <cmath>
#include <limits>

namespace zerrant {

int64_t framesForSeconds(float seconds, float frameDurationSeconds)
{
    // 1 s at 0.08 s per frame is 12.5 and rounds to 13; 0 ÷ 0 is NaN.
    const float quotient = seconds / frameDurationSeconds;
    if (std::isnan(quotient))
        return 0;
    const double rounded = std::round(static_cast<double>(quotient));
    // 2^63 is exactly representable; anything at or beyond it saturates.
    constexpr double limit = 9223372036854775808.0;
    if (rounded >= limit)
        return std::numeric_limits<int64_t>::max();
    if (rounded < -limit)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(rounded);
}

} // namespace zerrant
