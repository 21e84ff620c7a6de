/*
 * Turns doubles, floats and 64-bit integers into decimal text through std::to_chars, so the
 * process locale has no influence. For the shortest texts, shortest() settles NaN, infinities and
 * zero itself and passes other values in scientific form to layOut, which only moves the digits
 * around and never rounds again. The JSON writers append to the caller's string instead of
 * returning one, and appendJsonNumber hands smaller integral values to the signed integer writer.
 */
#include "Platform/Values/NumberText.h"

#include "Platform/Values/JsonError.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace platform {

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
    // atoi needs a terminated string, hence the copy, and it accepts the sign and leading zero of
    // "+04". For "-4.41e+04" the digits are "441" and the exponent is 4.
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
        // At least two exponent digits are written: 1e-5 gives "1e-05".
        if (magnitude < 10)
            result += '0';
        result += std::to_string(magnitude);
        return result;
    }
    // 2.5e-04 has the digits "25" and exponent -4, so three zeros follow the point: "0.00025".
    if (exponent < 0) {
        result += "0.";
        result.append(static_cast<size_t>(-exponent - 1), '0');
        result += digits;
        return result;
    }
    // The point goes after exponent + 1 digits. 3.25e+01 splits into "32" and "5"; 4.41e+04 needs
    // five digits, so "441" is padded to "44100" and gains ".0".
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

// Kept generic so that a float reaches to_chars as a float: 0.1f gives "0.1", while widened to
// double it would give "0.10000000149011612".
template <typename T>
std::string shortest(T value)
{
    // Must come before layOut, which would take "nan" for digits and put a point in it.
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    if (value == 0)
        return std::signbit(value) ? "-0.0" : "0.0";
    char buffer[64];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific).ptr;
    return layOut(std::string_view(buffer, static_cast<size_t>(end - buffer)));
}

} // namespace

std::string fixedText(double value, int decimals)
{
    // to_chars, unlike printf, ignores LC_NUMERIC. Room for the largest
    // double written in full plus the places.
    std::array<char, 400> buffer{};
    // The upper limit keeps the result inside the buffer: a sign, 309 integer digits, the point
    // and 60 places make 371 characters, so to_chars cannot run out of room.
    const int places = std::clamp(decimals, 0, 60);
    const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, places).ptr;
    return std::string(buffer.data(), end);
}

std::string shortestText(double value) { return shortest(value); }
std::string shortestText(float value) { return shortest(value); }

void appendJsonNumber(std::string& out, double value)
{
    // JSON has no text for NaN or infinity. The check precedes any append, so `out` is unchanged
    // when this throws.
    if (!std::isfinite(value))
        throw JsonError("Cannot encode a non-finite number in JSON.");
    // Integral values print without a fraction ("3", not "3.0"), as the
    // platform encoder does.
    if (value == std::trunc(value) && std::fabs(value) < 1e15) {
        // Below 1e15 the cast to int64_t is exact. Negative zero also comes this way and is
        // written as "0".
        appendJsonInteger(out, static_cast<int64_t>(value));
        return;
    }
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void appendJsonInteger(std::string& out, int64_t value)
{
    // The longest values, the lowest int64_t and the highest uint64_t, both take 20 characters.
    char buffer[24];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void appendJsonInteger(std::string& out, uint64_t value)
{
    char buffer[24];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

} // namespace platform
