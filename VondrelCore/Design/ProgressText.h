#pragma once

#include <cstdint>
#include <string>

namespace vondrel {

// How a download's progress (a fraction, 0 to 1) is written and drawn, for
// every card and bar that shows one.
namespace ProgressText {

// The progress in whole percent, truncated toward zero ("42%" for 0.425,
// "28%" for 0.29, "-5%" for -0.05). A value that is not finite shows "0%";
// one beyond the integer range is capped at the range's end.
std::string percentText(double progress);
// The same as a number.
int64_t wholePercent(double progress);

// The part of a bar's track that its fill covers: the progress clamped to
// 0 to 1, and 0 for a value that is not finite.
double clampedFraction(double progress);

} // namespace ProgressText

} // namespace vondrel
