#pragma once

#include <string>

namespace vondrel {

// Figures written for the screens with a point as the decimal separator,
// whatever the process locale (Qt takes it from the environment, so printf's
// "%.1f" could read "4,9").
namespace NumberText {

// `value` rounded to `decimals` places, always showing them: 8 with one
// place is "8.0". Negative `decimals` count as 0.
std::string fixedDecimalText(double value, int decimals);

} // namespace NumberText

} // namespace vondrel
