/*
 * Turns floating-point values into text that does not depend on the locale. Both shortestText
 * overloads go through one template, which answers NaN, infinities and zeros itself and has
 * to_chars write everything else in scientific form. layOut then takes that form apart and sets
 * the digits again in plain or exponent notation. fixedText skips this path and has to_chars write
 * the final form directly.
 */
#include "ZerrantAudio/Shared/NumberText.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace zerrant {

namespace {

// `scientific` is the shortest round-trip form from to_chars ("-4.41e+04").
std::string layOut(std::string_view scientific)
{
    std::string result;
    if (!scientific.empty() && scientific.front() == '-') {
        result += '-';
        scientific.remove_prefix(1);
    }
    const auto e = scientific.find('e');
    const std::string_view mantissa = scientific.substr(0, e);
    // atoi takes the sign and the leading zero along: "+04" gives 4, "-05" gives -5.
    const int exponent = std::atoi(std::string(scientific.substr(e + 1)).c_str());
    std::string digits;
    for (char c : mantissa)
        if (c != '.')
            digits += c;

    if (exponent < -4 || exponent >= 16) {
        result += digits.substr(0, 1);
        if (digits.size() > 1) {
            result += '.';
            result += digits.substr(1);
        }
        result += exponent < 0 ? "e-" : "e+";
        const int magnitude = std::abs(exponent);
        if (magnitude < 10)
            result += '0';
        result += std::to_string(magnitude);
        return result;
    }
    // "1e-04" has exponent -4, so three zeros go between the point and the digits: "0.0001".
    if (exponent < 0) {
        result += "0.";
        result.append(static_cast<size_t>(-exponent - 1), '0');
        result += digits;
        return result;
    }
    // "4.41e+04" leaves the digits "441" and five integer places, so two zeros are filled in and
    // ".0" follows: "44100.0". With "1.2345e+02" there are more digits than the three places, and
    // the point falls inside them: "123.45".
    const auto integerDigits = static_cast<size_t>(exponent) + 1;
    if (digits.size() <= integerDigits) {
        result += digits;
        result.append(integerDigits - digits.size(), '0');
        result += ".0";
    } else {
        result += digits.substr(0, integerDigits);
        result += '.';
        result += digits.substr(integerDigits);
    }
    return result;
}

template <typename T>
std::string text(T value)
{
    // NaN and the infinities have no exponent for layOut to split on, so they are answered before
    // it.
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    // -0.0 compares equal to 0, so only signbit can tell the two apart.
    if (value == 0)
        return std::signbit(value) ? "-0.0" : "0.0";
    char buffer[64];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific).ptr;
    return layOut(std::string_view(buffer, static_cast<size_t>(end - buffer)));
}

} // namespace

std::string shortestText(double value) { return text(value); }
std::string shortestText(float value) { return text(value); }

// A negative count of decimals means 6, as a negative precision does in printf.
std::string fixedText(double value, int decimals)
{
    // to_chars, unlike printf, ignores LC_NUMERIC, which the program sets
    // from the user's desktop: log lines keep a full stop.
    if (decimals < 0)
        decimals = 6;
    // The largest double has 309 integer digits; with a sign and the point that still fits into
    // 330, and the decimals come on top.
    std::string text(330 + static_cast<size_t>(decimals), '\0');
    const auto end = std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed, decimals).ptr;
    text.resize(static_cast<size_t>(end - text.data()));
    return text;
}

} // namespace zerrant
