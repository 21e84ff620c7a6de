#pragma once

#include <cstdint>
#include <string>

namespace platform {

// Numbers as text, for every module. All of them write a full stop before
// the decimals whatever the process locale: the desktop program takes
// LC_NUMERIC from the user's desktop, where printf's "%.1f" may read "4,9".

// `value` rounded to `decimals` places, always showing them, as printf's
// "%.<decimals>f" writes it in the C locale: 8 with one place is "8.0",
// 3.27 with two "3.27" ("-0.0", "nan", "inf"). `decimals` below 0 count as
// 0, above 60 as 60.
std::string fixedText(double value, int decimals);

// The shortest decimal that reads back as the same value, with ".0" on
// whole numbers, and exponent form below 1e-4 or from 1e16 on ("44100.0",
// "0.0001", "1e-05", "1.5e+16", "-0.0", "nan", "inf", "-inf"): how log
// lines write rates, times and settings.
std::string shortestText(double value);
// The same for single precision: the shortest form that reads back as the float.
std::string shortestText(float value);

// Numbers of JSON text, as writeJson writes them. A finite number; integral
// values under 1e15 without a fraction ("3", not "3.0"), others in their
// shortest round-trip form ("0.25", "1e+20"). Throws JsonError for a
// non-finite number.
void appendJsonNumber(std::string& out, double value);
void appendJsonInteger(std::string& out, int64_t value);
void appendJsonInteger(std::string& out, uint64_t value);

} // namespace platform
