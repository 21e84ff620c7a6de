#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Numbers written with digits (dates, times, money, percentages, fractions,
// decimals, integers) read out as Chinese words, by fourteen ordered rules.
namespace zerrant::MandarinNumberNormalizer {

// Every rule applied in order, each to the previous one's output.
std::string normalize(std::string_view text);

// Digit by digit: each digit (any script) its word, "-" 负, "." 点; every
// other character dropped.
std::string readDigits(std::string_view text);
// The integer reading of a signed 64-bit decimal (ASCII digits, optional
// sign); the text unchanged when it is not one.
std::string readIntegerText(std::string_view text);
// Integer part, then 点 and the fraction digit by digit, trailing zeros of
// the fraction dropped ("7.0" reads 七).
std::string readDecimal(std::string_view text);
// 2019 → 二千零一十九; 10^16 and above digit by digit.
std::string readInteger(int64_t value);
// One group of four digits (1 to 9999); "leading" when nothing precedes it,
// so 10 to 19 read 十… rather than 一十…. Empty for 0.
std::string readGroup(int group, bool leading);

} // namespace zerrant::MandarinNumberNormalizer
