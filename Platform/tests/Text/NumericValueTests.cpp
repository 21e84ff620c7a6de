/*
 * Checks that wholeNumberValue reads digits, a Roman numeral, a circled number and an ideograph as
 * integers, and returns nullopt for a letter, a fraction and a hyphen.
 */
#include "Platform/Text/NumericValue.h"

#include <gtest/gtest.h>

#include <optional>

using namespace platform;

TEST(NumericValue, WholeNumbersOfAnyScript)
{
    const struct {
        char32_t c;
        std::optional<int64_t> value;
    } cases[] = {
        {U'7', 7}, {U'\uFF12', 2}, {U'\u0663', 3}, {U'\u2168', 9}, {U'\u2462', 3},
        {U'\u4E07', 10000}, {U'a', std::nullopt}, {U'\u00BD', std::nullopt}, {U'-', std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wholeNumberValue(c.c), c.value) << static_cast<uint32_t>(c.c);
}
