/*
 * Turns doubles into text for log lines, either as short as possible or with a fixed number of
 * places.
 */
#include "Quarlek/Support/NumberText.h"

#include <charconv>
#include <cstdio>

namespace quarlek {

std::string shortestDecimal(double value)
{
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    std::string decimal(text, result.ptr);
    // A point, an exponent, "inf" or "nan" each hold one of these characters and stay as they are.
    if (decimal.find_first_of(".eninf") == std::string::npos)
        decimal += ".0";
    return decimal;
}

std::string fixedDecimal(double value, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

} // namespace quarlek
