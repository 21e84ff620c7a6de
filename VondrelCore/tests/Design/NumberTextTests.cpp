#include "VondrelCore/Design/NumberText.h"

#include "Platform/Testing/ScopedEnvironment.h"
#include "Platform/Testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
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
    platform::testsupport::TemporaryFolder scratch;
    const std::string command = "localedef -i de_DE -f UTF-8 '" + (scratch.path() / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << "localedef (package locales) compiles de_DE";
    platform::testsupport::ScopedEnvironment locales("LOCPATH", scratch.path().string());
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
    EXPECT_EQ(std::string(std::localeconv()->decimal_point), ",") << "the locale writes a comma";
    expectTable();
    std::setlocale(LC_ALL, previous.c_str());
}
