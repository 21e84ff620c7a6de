#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// English readings of SSML say-as content, independent of the user's locale:
// numbers as cardinal or ordinal words, digit strings and telephone numbers
// digit by digit, dates, clock times and durations, fractions. A content that
// cannot be read the asked way comes back, trimmed, so it is spoken as
// written; nothing here fails. Whole numbers are spelled by ICU's English
// spell-out (platform::spelledOut); numbers beyond 64 bits come back as
// written. Ill-formed UTF-8 reads as U+FFFD.
namespace zerrant::SayAsInterpreter {

// `interpretAs` is lower-cased and trimmed of blanks and tabs; an unknown
// value gives the content exactly as passed.
std::string interpret(std::string_view content, std::string_view interpretAs, std::optional<std::string_view> format = std::nullopt);

// The readings; each takes the trimmed content.
std::string spellCharacters(std::string_view content);
std::string cardinal(std::string_view content);
std::string ordinal(std::string_view content);
std::string digits(std::string_view content);
std::string telephone(std::string_view content);
// `format` lower-cased ("mdy" when none): "mdy", "dmy", "ymd", "md", "dm",
// "y", "m" or "d"; anything else reads as "mdy".
std::string date(std::string_view content, std::optional<std::string_view> format);
std::string time(std::string_view content);
std::string fraction(std::string_view content);

// Word operations the readings share.
std::string ordinalWords(int64_t number);
std::string ordinalize(std::string_view spelled, int64_t number);
std::string yearWords(int64_t year);
std::string fractionWords(int64_t numerator, int64_t denominator);
// The date's words from its integers; empty when there are too few or the
// month lies outside 1 to 12.
std::string formatDate(const std::vector<int64_t>& numbers, std::string_view format);
// "a/b" with a denominator of at least 1.
struct Fraction {
    int64_t numerator;
    int64_t denominator;
};
std::optional<Fraction> parseFraction(std::string_view text);

} // namespace zerrant::SayAsInterpreter
