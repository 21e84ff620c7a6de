#pragma once

#include <string>

namespace quarlek {

// The shortest decimal that reads back to the same double, with ".0" after
// a whole number (44100 → "44100.0"), as the log lines write rates and times.
std::string shortestDecimal(double value);
// printf-style fixed notation with `decimals` places.
std::string fixedDecimal(double value, int decimals);

} // namespace quarlek
