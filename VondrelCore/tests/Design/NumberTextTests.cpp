/*
 * Runs one table of fixed-decimal texts twice, the second time under a locale that writes a
 * decimal comma, and wants identical output.
 */
#include "VondrelCore/Design/NumberText.h"

#include "Platform/Testing/CommaDecimalLocale.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

using namespace vondrel;

namespace {

struct Case {
    double value;
    int decimals;
    std::string text;
};

const std::vector<Case>& cases()
{
    // Exact ties go to the even digit, 2.5 to 2 and -3.25 to -3.2; 0.05 is stored slightly above
    // its tie and goes up. Negative decimals count as zero.
    static const std::vector<Case> table{
        {4.9, 1, "4.9"},
        {8, 1, "8.0"},
        {67.6, 1, "67.6"},
        {0, 1, "0.0"},
        {0.05, 1, "0.1"},
        {2.5, 0, "2"},
        {1234567.891, 2, "1234567.89"},
        {-3.25, 1, "-3.2"},
        {7, -2, "7"},
    };
    return table;
}

void expectTable()
{
    for (const Case& c : cases())
        EXPECT_EQ(NumberText::fixedDecimalText(c.value, c.decimals), c.text) << c.value << " with " << c.decimals;
}

} // namespace

TEST(NumberText, FixedDecimalsWithAPoint)
{
    expectTable();
}

TEST(NumberText, APointAlsoUnderACommaDecimalLocale)
{
    platform::testsupport::CommaDecimalLocale german;
    ASSERT_TRUE(german.active()) << "localedef (package locales) compiles de_DE";
    // Without a comma in force the second pass would prove nothing.
    EXPECT_EQ(std::string(std::localeconv()->decimal_point), ",") << "the locale writes a comma";
    expectTable();
}
