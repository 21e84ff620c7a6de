/*
 * Checks sentence splitting by locale and two code point classes, each from a table of rows. A
 * trace names the row in a failure, since the checks inside the loops look alike.
 */
#include "Platform/Text/CharacterProperties.h"
#include "Platform/Text/SentenceBreaks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using platform::sentences;

TEST(SentenceBreaks, CutsAtSentenceEndsAndCoversTheText)
{
    // The space after a sentence stays with that sentence, so the pieces joined together give the
    // text back. Text without an end mark is one piece, and empty text gives no pieces.
    const struct {
        const char* text;
        const char* locale;
        std::vector<std::string> expected;
    } rows[] = {
        {"Hello there. How are you? Fine!", "en", {"Hello there. ", "How are you? ", "Fine!"}},
        {"No end mark", "en", {"No end mark"}},
        {"", "en", {}},
        {"你好。今天天气很好！", "zh_Hans", {"你好。", "今天天气很好！"}},
        {"Hola. Adiós.", "es", {"Hola. ", "Adiós."}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(sentences(row.text, row.locale), row.expected);
    }
}

TEST(CharacterProperties, AlphabeticAndSeparatorClasses)
{
    const struct {
        char32_t c;
        bool alphabetic;
        bool separator;
    } rows[] = {
        {U'a', true, false},
        {U'\u00E9', true, false},
        {U'\u0915', true, false},  // Devanagari KA
        {U'\u093E', true, false},  // Devanagari vowel sign AA: alphabetic, a mark
        {U'\u4E2D', true, false},  // CJK ideograph
        {U'7', false, false},
        {U'\'', false, false},
        {U' ', false, true},
        {U'\u00A0', false, true},  // no-break space
        {U'\u2028', false, true},  // line separator
        {U'\t', false, false},     // white space but no separator
        {U'\n', false, false},
    };
    for (const auto& row : rows) {
        // Shown as a decimal number: a failure on 'a' is traced as 97.
        SCOPED_TRACE(static_cast<uint32_t>(row.c));
        EXPECT_EQ(platform::isAlphabetic(row.c), row.alphabetic);
        EXPECT_EQ(platform::isSeparator(row.c), row.separator);
    }
}
