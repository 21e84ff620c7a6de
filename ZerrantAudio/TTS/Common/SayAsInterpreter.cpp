/*
 * Turns the content of a say-as tag into the words to be spoken. interpret decodes and trims its
 * inputs and picks one reader by the interpret-as value; the readers pull numbers out of the
 * content and share helpers such as spelled, ordinalWords and yearWords. cardinal, ordinal, date,
 * time and fraction hand the content back when they find nothing they can read, whereas digits and
 * telephone then give an empty string. The tables and compiled patterns are constant, so calls do
 * not affect one another.
 */
#include "ZerrantAudio/TTS/Common/SayAsInterpreter.h"

#include "ZerrantAudio/Text/DecimalInteger.h"
#include "ZerrantAudio/Text/StringUtils.h"

#include "Platform/Text/Regex.h"
#include "Platform/Text/SpelledNumber.h"
#include "Platform/Text/TextCase.h"
#include "Platform/Text/UnicodeText.h"
#include "Platform/Values/Utf8.h"

#include <array>
#include <cstdlib>

namespace zerrant::SayAsInterpreter {

namespace {

// Indexed by the number itself, so entry 0 is a filler; ordinalWords checks for 1 to 19 first.
constexpr std::array<std::string_view, 20> ordinalTable = {"", "first", "second", "third", "fourth", "fifth", "sixth",
    "seventh", "eighth", "ninth", "tenth", "eleventh", "twelfth", "thirteenth", "fourteenth", "fifteenth", "sixteenth",
    "seventeenth", "eighteenth", "nineteenth"};
constexpr std::array<std::string_view, 10> digitWords = {
    "zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine"};
// Entry 0 is a filler here too, which makes the month number the index; monthName gives an empty
// string outside 1 to 12.
constexpr std::array<std::string_view, 13> monthNames = {"", "January", "February", "March", "April", "May", "June",
    "July", "August", "September", "October", "November", "December"};

struct SayAsPatterns {
    std::optional<platform::Regex> digitRun = platform::Regex::compile("\\d+");
    std::optional<platform::Regex> minutes = platform::Regex::compile("(\\d+)'");
    std::optional<platform::Regex> seconds = platform::Regex::compile("(\\d+)\"");
};

const SayAsPatterns& sayAsPatterns()
{
    // Compiled once, at the first call. If a pattern did not compile, date and time go on as if it
    // had not matched.
    static const SayAsPatterns patterns;
    return patterns;
}

// The spell-out, or the decimal digits where a reading has no way back.
std::string spelled(int64_t number)
{
    if (auto words = platform::spelledOut(number))
        return *words;
    return std::to_string(number);
}

// A user-perceived character counts as a number by its first scalar.
bool isNumberCharacter(std::string_view character)
{
    const auto points = platform::codePoints(character);
    return !points.empty() && platform::isNumeric(points.front());
}

// Judges whole characters and keeps their order, so "-1,200" gives "-1200" with keepMinus and
// "1200" without. A minus is kept wherever it stands, not just in front.
std::string keepingNumberCharacters(std::string_view content, bool keepMinus)
{
    std::string kept;
    for (const auto& character : platform::characters(content))
        if (isNumberCharacter(character) || (keepMinus && character == "-"))
            kept += character;
    return kept;
}

std::string joined(const std::vector<std::string>& words, std::string_view separator)
{
    std::string text;
    for (size_t i = 0; i < words.size(); ++i) {
        if (i > 0)
            text += separator;
        text += words[i];
    }
    return text;
}

std::optional<int64_t> trimmedInteger(std::string_view text)
{
    return decimalInteger(platform::trimmingHorizontalWhitespace(text));
}

std::optional<int64_t> firstGroupInteger(const std::optional<platform::Regex>& regex, std::string_view text)
{
    if (!regex)
        return std::nullopt;
    const auto group = regex->firstMatchGroup(text, 1);
    return group ? decimalInteger(*group) : std::nullopt;
}

std::string monthName(int64_t month)
{
    return month >= 1 && month <= 12 ? std::string(monthNames[static_cast<size_t>(month)]) : std::string();
}

} // namespace

std::string interpret(std::string_view content, std::string_view interpretAs, std::optional<std::string_view> format)
{
    const std::string passed = platform::decodeLossy(content);
    // Case and outer blanks do not matter, so " Date " selects date.
    const std::string kind = platform::lowercased(platform::trimmingHorizontalWhitespace(platform::decodeLossy(interpretAs)));
    const std::string trimmed = platform::trimmingHorizontalWhitespace(passed);
    if (kind == "characters" || kind == "spell-out")
        return spellCharacters(trimmed);
    if (kind == "cardinal" || kind == "number")
        return cardinal(trimmed);
    if (kind == "ordinal")
        return ordinal(trimmed);
    if (kind == "digits")
        return digits(trimmed);
    if (kind == "date") {
        if (format)
            return date(trimmed, platform::decodeLossy(*format));
        return date(trimmed, std::nullopt);
    }
    if (kind == "time")
        return time(trimmed);
    if (kind == "telephone")
        return telephone(trimmed);
    if (kind == "fraction")
        return fraction(trimmed);
    // An unknown kind returns the content untrimmed.
    return passed;
}

std::string spellCharacters(std::string_view content)
{
    return joined(platform::characters(content), " ");
}

// "1,234" is read as 1234. With no number characters, a value that decimalInteger rejects or a
// number without a spell-out, the content comes back unchanged.
std::string cardinal(std::string_view content)
{
    const std::string kept = keepingNumberCharacters(content, true);
    if (kept.empty())
        return std::string(content);
    const auto number = decimalInteger(kept);
    if (!number)
        return std::string(content);
    if (auto words = platform::spelledOut(*number))
        return *words;
    return std::string(content);
}

// Letters and signs are dropped, so "21st" is read as 21.
std::string ordinal(std::string_view content)
{
    const std::string kept = keepingNumberCharacters(content, false);
    const auto number = kept.empty() ? std::nullopt : decimalInteger(kept);
    if (!number)
        return std::string(content);
    return ordinalWords(*number);
}

// Zero, negatives and numbers from 20 on are spelled first, and ordinalize then changes the
// ending.
std::string ordinalWords(int64_t number)
{
    if (number >= 1 && number <= 19)
        return std::string(ordinalTable[static_cast<size_t>(number)]);
    if (auto words = platform::spelledOut(number))
        return ordinalize(*words, number);
    return std::to_string(number) + "th";
}

// The number picks the ending to look for, so `spelled` must be the reading of `number`:
// "twenty-one" with 21 becomes "twenty-first", and "thirty" with 30 becomes "thirtieth".
std::string ordinalize(std::string_view spelled, int64_t number)
{
    std::string words(spelled);
    const size_t lastWordStart = words.rfind(' ') == std::string::npos ? 0 : words.rfind(' ') + 1;
    const std::string_view lastWord = std::string_view(words).substr(lastWordStart);
    // The remainder of a negative number is negative, hence llabs; taking the remainder first
    // keeps even the smallest int64_t in range.
    const int64_t lastTwo = std::llabs(number % 100);
    static constexpr std::pair<std::string_view, std::string_view> teens[] = {
        {"eleven", "eleventh"}, {"twelve", "twelfth"}, {"thirteen", "thirteenth"}};
    // Tested before the last digit: 12 would otherwise look for "two", not find it in "twelve" and
    // give "twelveth".
    if (lastTwo >= 11 && lastTwo <= 13) {
        // Only the word itself is replaced; a number the spell-out writes in
        // digits (from 10^18 on) just takes "th".
        const auto& [cardinalWord, ordinalWord] = teens[lastTwo - 11];
        if (lastWord == cardinalWord)
            return words.substr(0, lastWordStart) + std::string(ordinalWord);
        return words + "th";
    }
    // Indexed by the last digit. An empty entry (4, 6, 7) means a plain "th", and so does an
    // ending the words do not have, as in "one hundred".
    static constexpr std::pair<std::string_view, std::string_view> endings[] = {
        {"y", "ieth"}, {"one", "first"}, {"two", "second"}, {"three", "third"}, {"", ""}, {"five", "fifth"},
        {"", ""}, {"", ""}, {"eight", "eighth"}, {"nine", "ninth"}};
    const auto& [ending, replacement] = endings[std::llabs(number % 10)];
    if (!ending.empty() && words.ends_with(ending))
        return words.substr(0, words.size() - ending.size()) + std::string(replacement);
    return words + "th";
}

// Going byte by byte is enough, because UTF-8 uses no ASCII byte inside a longer character.
// Anything but an ASCII digit is skipped: "4-2" gives "four two".
std::string digits(std::string_view content)
{
    std::vector<std::string> words;
    for (char c : content)
        if (c >= '0' && c <= '9')
            words.emplace_back(digitWords[static_cast<size_t>(c - '0')]);
    return joined(words, " ");
}

std::string telephone(std::string_view content)
{
    return digits(keepingNumberCharacters(content, false));
}

// Each run of digits is one number, whatever separates the runs: "03/14/2024" gives 3, 14 and
// 2024, read by the default "mdy" as "March fourteenth twenty twenty-four". An empty reading from
// formatDate means the numbers do not fit the layout, and the content is returned.
std::string date(std::string_view content, std::optional<std::string_view> format)
{
    std::vector<int64_t> numbers;
    const auto& pattern = sayAsPatterns().digitRun;
    if (pattern) {
        if (const auto runs = pattern->byteMatches(content))
            for (const auto& run : *runs)
                if (auto number = decimalInteger(content.substr(run[0]->offset, run[0]->length)))
                    numbers.push_back(*number);
    }
    if (numbers.empty())
        return std::string(content);
    const std::string reading = formatDate(numbers, format ? platform::lowercased(*format) : std::string("mdy"));
    return reading.empty() ? std::string(content) : reading;
}

// Numbers are assigned by position and those beyond the layout are ignored: 3, 14 and 2024 with
// "md" give "March fourteenth". Too few numbers or a month outside 1 to 12 gives an empty string.
std::string formatDate(const std::vector<int64_t>& numbers, std::string_view format)
{
    enum class Part {
        month,
        day,
        year
    };
    struct Layout {
        std::string_view format;
        std::vector<Part> parts;
    };
    static const Layout layouts[] = {
        {"mdy", {Part::month, Part::day, Part::year}},
        {"dmy", {Part::day, Part::month, Part::year}},
        {"ymd", {Part::year, Part::month, Part::day}},
        {"md", {Part::month, Part::day}},
        {"dm", {Part::day, Part::month}},
        {"y", {Part::year}},
        {"m", {Part::month}},
        {"d", {Part::day}},
    };
    // An unknown format keeps this first layout. The comparison is exact, so the format must come
    // in lower case, as date passes it.
    const Layout* layout = &layouts[0];
    for (const auto& candidate : layouts)
        if (candidate.format == format)
            layout = &candidate;
    if (numbers.size() < layout->parts.size())
        return {};
    std::vector<std::string> words;
    for (size_t i = 0; i < layout->parts.size(); ++i) {
        switch (layout->parts[i]) {
        case Part::month: {
            std::string month = monthName(numbers[i]);
            if (month.empty())
                return {};
            words.push_back(std::move(month));
            break;
        }
        case Part::day:
            words.push_back(ordinalWords(numbers[i]));
            break;
        case Part::year:
            words.push_back(yearWords(numbers[i]));
            break;
        }
    }
    return joined(words, " ");
}

// Splits a four-digit year into two pairs: 1984 is read as "nineteen eighty-four", 1905 as
// "nineteen oh five" and 1900 as "nineteen hundred". The years 2000 to 2009 are exceptions, as in
// "two thousand five". Years of other lengths are spelled as plain numbers.
std::string yearWords(int64_t year)
{
    if (year < 1000 || year >= 10000)
        return spelled(year);
    const int64_t hi = year / 100;
    const int64_t lo = year % 100;
    if (lo == 0)
        return year == 2000 ? std::string("two thousand") : spelled(hi) + " hundred";
    if (year >= 2001 && year <= 2009)
        return "two thousand " + spelled(lo);
    if (lo >= 10)
        return spelled(hi) + " " + spelled(lo);
    return spelled(hi) + " oh " + spelled(lo);
}

std::string time(std::string_view content)
{
    // Quote marks mean a duration and win over a colon: 5'30" gives "five minutes thirty seconds".
    // A part that is absent or 0 is left out; with neither left, the content comes back.
    if (content.find('\'') != std::string_view::npos || content.find('"') != std::string_view::npos) {
        const int64_t minutes = firstGroupInteger(sayAsPatterns().minutes, content).value_or(0);
        const int64_t seconds = firstGroupInteger(sayAsPatterns().seconds, content).value_or(0);
        std::vector<std::string> parts;
        if (minutes >= 1)
            parts.push_back(spelled(minutes) + (minutes == 1 ? " minute" : " minutes"));
        if (seconds >= 1)
            parts.push_back(spelled(seconds) + (seconds == 1 ? " second" : " seconds"));
        return parts.empty() ? std::string(content) : joined(parts, " ");
    }
    if (content.find(':') == std::string_view::npos)
        return std::string(content);
    std::vector<int64_t> numbers;
    // Pieces that are not integers are skipped, and numbers after the second have no effect. 3:00
    // gives "three o'clock", 3:05 "three oh five" and 3:30 "three thirty".
    for (auto piece : StringUtils::piecesBetween(content, ':'))
        if (auto number = trimmedInteger(piece))
            numbers.push_back(*number);
    if (numbers.size() < 2)
        return std::string(content);
    const int64_t hour = numbers[0];
    const int64_t minute = numbers[1];
    if (minute == 0)
        return spelled(hour) + " o'clock";
    if (minute >= 1 && minute <= 9)
        return spelled(hour) + " oh " + spelled(minute);
    return spelled(hour) + " " + spelled(minute);
}

std::string fraction(std::string_view content)
{
    // A '+' counts as a blank, so "1+1/2" and "1 1/2" both split into a whole number and a
    // fraction and give "one and one half".
    std::string spaced(content);
    for (char& c : spaced)
        if (c == '+')
            c = ' ';
    const auto pieces = StringUtils::piecesBetween(spaced, ' ');
    if (pieces.size() == 2) {
        const auto whole = decimalInteger(pieces[0]);
        const auto part = parseFraction(pieces[1]);
        if (whole && part)
            return spelled(*whole) + " and " + fractionWords(part->numerator, part->denominator);
    }
    // Also reached by "1 / 2", which splits into three pieces above: parseFraction trims around
    // the slash and still leads to "one half".
    if (const auto part = parseFraction(content))
        return fractionWords(part->numerator, part->denominator);
    return std::string(content);
}

// Needs two pieces that are integers once trimmed, and a denominator of at least 1, so "1/0" gives
// nothing.
std::optional<Fraction> parseFraction(std::string_view text)
{
    const auto pieces = StringUtils::piecesBetween(text, '/');
    if (pieces.size() != 2)
        return std::nullopt;
    const auto numerator = trimmedInteger(pieces[0]);
    const auto denominator = trimmedInteger(pieces[1]);
    if (!numerator || !denominator || *denominator < 1)
        return std::nullopt;
    return Fraction{*numerator, *denominator};
}

// Halves and quarters have words of their own; other denominators use the ordinal, with an "s"
// unless the numerator is 1: 1/8 is "one eighth", 2/3 is "two thirds".
std::string fractionWords(int64_t numerator, int64_t denominator)
{
    if (denominator == 2)
        return numerator == 1 ? std::string("one half") : spelled(numerator) + " halves";
    if (denominator == 4)
        return numerator == 1 ? std::string("one quarter") : spelled(numerator) + " quarters";
    return spelled(numerator) + " " + ordinalWords(denominator) + (numerator == 1 ? "" : "s");
}

} // namespace zerrant::SayAsInterpreter
