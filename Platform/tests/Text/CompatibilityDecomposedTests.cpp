/*
 * Runs sample texts through compatibilityDecomposed and compares the results, covering accents,
 * Hangul, ligatures, full-width letters, an ill-formed byte and empty text.
 */
#include "Platform/Text/CompatibilityDecomposed.h"

#include <gtest/gtest.h>

#include <utility>

TEST(CompatibilityDecomposed, DecomposesAndFoldsCompatibilityForms)
{
    // For U+1EC7 the dot below comes before the circumflex: canonical order puts the lower
    // combining class first.
    const std::pair<std::string, std::string> cases[] = {
        {"plain ASCII", "plain ASCII"},
        {"caf\u00E9", "cafe\u0301"},
        {"\uAC00\uD55C", "\u1100\u1161\u1112\u1161\u11AB"},
        {"\uFB01 \uFF21", "fi A"},
        {"\u00B4", " \u0301"},
        {"\u2011", "\u2010"},
        {"\u1EC7", "e\u0323\u0302"},
        {"bad \xff", "bad \uFFFD"},
        {"", ""},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(platform::compatibilityDecomposed(text), expected) << text;
}
