#pragma once

#include <string>

namespace zerrant {

// A number as messages of the library print it: the shortest decimal form
// that reads back as the same value, with ".0" on whole numbers, and
// exponent form below 1e-4 or from 1e16 on ("44100.0", "0.0001", "1e-05",
// "1.5e+16", "nan", "inf", "-inf").
std::string shortestText(double value);
// The same for single precision: the shortest form that reads back as the float.
std::string shortestText(float value);
// A fixed number of decimals, as printf's "%.<decimals>f" writes it ("3.27").
std::string fixedText(double value, int decimals);

} // namespace zerrant
