/*
 * Checks the wording that say-as content is turned into, mostly through tables fed to
 * SayAsInterpreter::interpret with a kind and an optional format. The common rule is that content
 * a kind cannot read comes back as written, although digits and telephone give an empty string
 * when no digit is found. Year wording is also tested on its own through yearWords.
 */
#include "ZerrantAudio/TTS/Common/SayAsInterpreter.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace zerrant;

namespace {

// One row of a table. An empty format means that none is passed, which is how the default of a
// kind is reached.
struct Reading {
    const char* content;
    const char* interpretAs;
    std::optional<const char*> format;
    const char* expected;
};

// Adds the content, kind and format to each failure, since all rows of a table report from the
// same line.
void expectReadings(std::initializer_list<Reading> readings)
{
    for (const auto& r : readings) {
        std::optional<std::string_view> format;
        if (r.format)
            format = *r.format;
        EXPECT_EQ(SayAsInterpreter::interpret(r.content, r.interpretAs, format), r.expected)
            << '"' << r.content << "\" as " << r.interpretAs << (r.format ? std::string(" format ") + *r.format : "");
    }
}

} // namespace

TEST(SayAsInterpreter, DispatchByTrimmedLowerCaseKind)
{
    expectReadings({
        {"21", " CARDINAL\t", {}, "twenty-one"},
        {"21", "Number", {}, "twenty-one"},
        {" 21 ", "currency", {}, " 21 "}, // unknown: untrimmed, as passed
        {"ab", "spell-out", {}, "a b"},
        {" 7 ", "ordinal", {}, "seventh"},
    });
}

TEST(SayAsInterpreter, CardinalOrdinalDigitsTelephoneCharacters)
{
    // Cardinals drop whatever is not a digit, so "3.14" reads as 314, but a minus sign counts only
    // in front: "5-3" is left alone. The largest 64-bit value comes back as grouped digits instead
    // of words, and the smallest, which has no positive counterpart in 64 bits, as written.
    // Ordinals ignore the sign and any letters. For characters the space is itself one, so "a b"
    // gets three spaces between its letters.
    expectReadings({
        {"1,000", "cardinal", {}, "one thousand"},
        {"+42", "cardinal", {}, "forty-two"},
        {"-5", "cardinal", {}, "minus five"},
        {"3.14", "cardinal", {}, "three hundred fourteen"},
        {"0", "cardinal", {}, "zero"},
        {"105", "cardinal", {}, "one hundred five"},
        {"1234", "cardinal", {}, "one thousand two hundred thirty-four"},
        {"-7", "cardinal", {}, "minus seven"},
        {"lots", "cardinal", {}, "lots"},
        {"5-3", "cardinal", {}, "5-3"},
        {"-9223372036854775808", "cardinal", {}, "-9223372036854775808"},
        {"9223372036854775807", "cardinal", {}, "9,223,372,036,854,775,807"},
        {"9223372036854775808", "cardinal", {}, "9223372036854775808"}, // beyond 64 bits: as written
        {"99999999999999999999999", "ordinal", {}, "99999999999999999999999"},
        {"21st", "ordinal", {}, "twenty-first"},
        {"12", "ordinal", {}, "twelfth"},
        {"20", "ordinal", {}, "twentieth"},
        {"100", "ordinal", {}, "one hundredth"},
        {"104", "ordinal", {}, "one hundred fourth"},
        {"111", "ordinal", {}, "one hundred eleventh"},
        {"112", "ordinal", {}, "one hundred twelfth"},
        {"113", "ordinal", {}, "one hundred thirteenth"},
        {"23", "ordinal", {}, "twenty-third"},
        {"35", "ordinal", {}, "thirty-fifth"},
        {"48", "ordinal", {}, "forty-eighth"},
        {"99", "ordinal", {}, "ninety-ninth"},
        {"0", "ordinal", {}, "zeroth"},
        {"-3", "ordinal", {}, "third"},
        {"first", "ordinal", {}, "first"},
        {"2024", "digits", {}, "two zero two four"},
        {"1a2", "digits", {}, "one two"},
        {"abc", "digits", {}, ""},
        {"+1 (555) 123-4567", "telephone", {}, "one five five five one two three four five six seven"},
        {"none", "telephone", {}, ""},
        {"a b", "characters", {}, "a   b"},
        {"A.b", "characters", {}, "A . b"},
        {"", "characters", {}, ""},
    });
}

TEST(SayAsInterpreter, DatesByFormat)
{
    // The integers are taken out of the text whatever separates them, and the format then says
    // which is which. No format, or an unknown one, means mdy. A month outside 1 to 12 returns the
    // whole text unchanged: 13 in "13/25/2023" is not taken for a day.
    expectReadings({
        {"12/25/2023", "date", {}, "December twenty-fifth twenty twenty-three"},
        {"25/12/2023", "date", "dmy", "twenty-fifth December twenty twenty-three"},
        {"2024-01-05", "date", "ymd", "twenty twenty-four January fifth"},
        {"2024-01-05", "date", "YMD", "twenty twenty-four January fifth"},
        {"12/25", "date", "md", "December twenty-fifth"},
        {"25.12", "date", "dm", "twenty-fifth December"},
        {"1984", "date", "y", "nineteen eighty-four"},
        {"7", "date", "m", "July"},
        {"31", "date", "d", "thirty-first"},
        {"40", "date", "d", "fortieth"}, // no range for days
        {"1/2/2000", "date", "unknown", "January second two thousand"},
        {"13/25/2023", "date", {}, "13/25/2023"},
        {"12/25", "date", {}, "12/25"}, // too few integers for mdy
        {"yesterday", "date", {}, "yesterday"},
        {"0", "date", "m", "0"},
    });
    // Years are read as two pairs of digits: 1984 is 19 and 84, 1905 puts "oh" before the 5, and
    // 1900 ends in "hundred". 2000, 2001 and 2005 are read as plain numbers, while 2010 is back to
    // pairs. 999 and 10000 fall outside the four-digit scheme and are plain numbers too.
    const std::pair<int64_t, const char*> years[] = {
        {2000, "two thousand"},
        {2001, "two thousand one"},
        {2005, "two thousand five"},
        {2010, "twenty ten"},
        {2024, "twenty twenty-four"},
        {1984, "nineteen eighty-four"},
        {1900, "nineteen hundred"},
        {1905, "nineteen oh five"},
        {1000, "ten hundred"},
        {999, "nine hundred ninety-nine"},
        {10000, "ten thousand"},
    };
    for (auto [year, words] : years)
        EXPECT_EQ(SayAsInterpreter::yearWords(year), words) << year;
}

TEST(SayAsInterpreter, ClockTimesAndDurations)
{
    // With colons, empty parts are skipped and blanks trimmed, so ":7: 15 :" is 7 and 15; a third
    // part is not spoken. With quote marks the text is a duration, ' for minutes and " for
    // seconds. Zero parts are left out, and if nothing remains, as in 0'0", the input is returned.
    expectReadings({
        {"12:00", "time", {}, "twelve o'clock"},
        {"3:05", "time", {}, "three oh five"},
        {"14:45", "time", {}, "fourteen forty-five"},
        {"10:30 pm", "time", {}, "10:30 pm"},
        {"1:02:03", "time", {}, "one oh two"},
        {":7: 15 :", "time", {}, "seven fifteen"},
        {"noon", "time", {}, "noon"},
        {"5'30\"", "time", {}, "five minutes thirty seconds"},
        {"1'", "time", {}, "one minute"},
        {"1\"", "time", {}, "one second"},
        {"0'45\"", "time", {}, "forty-five seconds"},
        {"0'0\"", "time", {}, "0'0\""},
        {"99999999999999999999'", "time", {}, "99999999999999999999'"},
    });
}

TEST(SayAsInterpreter, Fractions)
{
    // Denominators 2 and 4 have words of their own; the others use the ordinal, with an "s" when
    // the numerator is above one. A space or a plus sign sets off a whole number, but spaces
    // around the slash do not: "3 / 4" is no mixed number.
    expectReadings({
        {"3/4", "fraction", {}, "three quarters"},
        {"1/4", "fraction", {}, "one quarter"},
        {"1/2", "fraction", {}, "one half"},
        {"3/2", "fraction", {}, "three halves"},
        {"1/3", "fraction", {}, "one third"},
        {"2/3", "fraction", {}, "two thirds"},
        {"3/8", "fraction", {}, "three eighths"},
        {"1 1/2", "fraction", {}, "one and one half"},
        {"1+1/2", "fraction", {}, "one and one half"},
        {"3 / 4", "fraction", {}, "three quarters"},
        {"5/0", "fraction", {}, "5/0"},
        {"1/2/3", "fraction", {}, "1/2/3"},
        {"half", "fraction", {}, "half"},
    });
}

TEST(SayAsInterpreter, IllFormedTextReadsAsReplacementCharacters)
{
    // The repair comes before the reading. U+FFFD then counts as a character, is dropped as a
    // non-digit from a cardinal, and shows up even for an unknown kind, whose text is otherwise
    // returned as passed.
    EXPECT_EQ(SayAsInterpreter::interpret("\xFF", "characters"), "\xEF\xBF\xBD");
    EXPECT_EQ(SayAsInterpreter::interpret("4\xC3", "cardinal"), "four");
    EXPECT_EQ(SayAsInterpreter::interpret("a\xFF", "nothing"), "a\xEF\xBF\xBD");
}
