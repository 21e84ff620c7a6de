/*
 * Holds number-to-text conversion to tables of expected strings: a fixed count of decimals, the
 * shortest form, and the JSON form. The first two tables go through expectTables twice, once in
 * the C locale and once under a locale that writes a decimal comma, so a conversion that follows
 * the locale is caught. The JSON form has its own table, since whole numbers carry no ".0" there.
 */
#include "Platform/Values/NumberText.h"

#include "Platform/Testing/CommaDecimalLocale.h"
#include "Platform/Values/JsonError.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

using namespace platform;

namespace {

struct FixedCase {
    double value;
    int decimals;
    std::string_view text;
};

const std::vector<FixedCase>& fixedCases()
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    // The exact binary value decides the rounding. 0.05 is stored slightly above itself and gives
    // 0.1, and -1.005 slightly nearer zero and gives -1.00. 2.5, 0.25 and 0.75 are true ties and
    // go to the even digit: 2, 0.2 and 0.8. A negative count of decimals acts as zero.
    static const std::vector<FixedCase> table{
        {4.9, 1, "4.9"},
        {8, 1, "8.0"},
        {67.6, 1, "67.6"},
        {0, 1, "0.0"},
        {0.05, 1, "0.1"},
        {2.5, 0, "2"},
        {1234567.891, 2, "1234567.89"},
        {-3.25, 1, "-3.2"},
        {7, -2, "7"},
        {13.5, 1, "13.5"},
        {2.0, 2, "2.00"},
        {1.0 / 30, 2, "0.03"},
        {0.75, 1, "0.8"},
        {0.25, 1, "0.2"},
        {3.27, 2, "3.27"},
        {-1.005, 2, "-1.00"},
        {1e20, 1, "100000000000000000000.0"},
        {42.4, 0, "42"},
        {-0.0, 1, "-0.0"},
        {inf, 1, "inf"},
        {nan, 2, "nan"},
    };
    return table;
}

struct ShortestCase {
    double value;
    std::string_view text;
};

const std::vector<ShortestCase>& shortestCases()
{
    // Pairs of rows fence in the switch to an exponent: 0.0001 stays plain but 1e-05 does not, and
    // 1234567890123456.0 stays plain but 1e16 becomes 1e+16. Plain whole numbers keep their ".0".
    static const std::vector<ShortestCase> table{
        {44100.0, "44100.0"}, {16000.0, "16000.0"}, {0.5, "0.5"}, {1e-05, "1e-05"}, {0.0001, "0.0001"},
        {1.5e-7, "1.5e-07"}, {1e16, "1e+16"}, {1234567890123456.0, "1234567890123456.0"}, {-2.25, "-2.25"},
        {0.0, "0.0"}, {-0.0, "-0.0"}, {100000.0, "100000.0"}, {1e6, "1000000.0"},
        {0.1 + 0.2, "0.30000000000000004"}, {3.0, "3.0"}, {2.5e-300, "2.5e-300"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"}, {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"}};
    return table;
}

// Both locale tests share these checks; `where` tells in a failure message which of them was
// running.
void expectTables(const char* where)
{
    for (const auto& c : fixedCases())
        EXPECT_EQ(fixedText(c.value, c.decimals), c.text) << where << ": " << c.value << " with " << c.decimals;
    for (const auto& c : shortestCases())
        EXPECT_EQ(shortestText(c.value), c.text) << where;
    // Floats must be shortened as floats: widened to double, 0.1f is about 0.10000000149 and would
    // print those extra digits.
    EXPECT_EQ(shortestText(0.1f), "0.1") << where;
    EXPECT_EQ(shortestText(0.85f), "0.85") << where;
    EXPECT_EQ(shortestText(1.0f), "1.0") << where;
}

} // namespace

TEST(NumberText, FixedAndShortestWithAPoint)
{
    expectTables("C locale");
}

TEST(NumberText, APointAlsoUnderACommaDecimalLocale)
{
    testsupport::CommaDecimalLocale german;
    ASSERT_TRUE(german.active()) << "localedef (package locales) compiles de_DE";
    EXPECT_EQ(std::string(std::localeconv()->decimal_point), ",") << "the locale writes a comma";
    char printed[16];
    // snprintf follows the C locale, so "13,5" proves the comma is in force. Without this check
    // the tables could pass while still running under a point locale.
    std::snprintf(printed, sizeof printed, "%.1f", 13.5);
    ASSERT_STREQ(printed, "13,5");
    expectTables("comma locale");
}

TEST(NumberText, JsonNumbers)
{
    // Here the exponent starts earlier than in the shortest form: 999999999999999 is written out,
    // 1e15 becomes 1e+15. Negative zero loses its sign.
    const std::vector<ShortestCase> cases{{3.0, "3"}, {-0.0, "0"}, {0.25, "0.25"}, {1e15, "1e+15"},
        {999999999999999.0, "999999999999999"}, {1e20, "1e+20"}, {0.1 + 0.2, "0.30000000000000004"}};
    for (const auto& c : cases) {
        // The bracket already in the string shows that the number is appended and does not replace
        // what was there.
        std::string out = "[";
        appendJsonNumber(out, c.value);
        EXPECT_EQ(out, "[" + std::string(c.text)) << c.value;
    }
    std::string out;
    appendJsonInteger(out, int64_t(-42));
    appendJsonInteger(out, std::numeric_limits<uint64_t>::max());
    // Two numbers without a separator: -42, then 18446744073709551615, which only an unsigned
    // 64-bit path can write.
    EXPECT_EQ(out, "-4218446744073709551615");
    // JSON has no notation for infinity or NaN, so they must throw.
    EXPECT_THROW(appendJsonNumber(out, std::numeric_limits<double>::infinity()), JsonError);
    EXPECT_THROW(appendJsonNumber(out, std::numeric_limits<double>::quiet_NaN()), JsonError);
}
