#pragma once

#include <cstdint>

namespace zerrant {

// Seconds to model frames: seconds ÷ frameDurationSeconds in Float, rounded
// to the nearest frame, halves away from zero. A quotient that is not finite
// or lies beyond the 64-bit range saturates (NaN gives 0) instead of
// overflowing.
int64_t framesForSeconds(float seconds, float frameDurationSeconds);

} // namespace zerrant
