/*
 * Exercises the text helpers with tables of inputs and expected results: edit distance, script
 * detection, language codes, the choice of a token in a given script, strict integer parsing and
 * splitting. The cases concentrate on the edges, such as empty text, canonically equivalent
 * spellings, characters that belong to no script and numbers at the 64-bit limits. The tests share
 * no state and can run in any order.
 */
#include "ZerrantAudio/Text/DecimalInteger.h"
#include "ZerrantAudio/Text/Language.h"
#include "ZerrantAudio/Text/ScriptCharacters.h"
#include "ZerrantAudio/Text/StringUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>

using namespace zerrant;

TEST(StringUtils, EditDistanceByCharactersAndWords)
{
    struct Case {
        std::string_view a, b;
        size_t distance;
    };
    // Characters here are whole grapheme clusters compared by canonical equivalence, not bytes or
    // code points. The family emoji is five code points joined into one cluster, so turning it
    // into "x" is one substitution, not five edits. With one side empty the distance is the length
    // of the other.
    const Case texts[] = {
        {"book", "back", 2},
        {"", "abc", 3},
        {"abc", "", 3},
        {"kitten", "sitting", 3},
        {"caf\u00e9", "cafe\u0301", 0},                         // canonically equivalent
        {"cafe", "cafe\u0301", 1},                              // e + accent is one character
        {"\U0001F468\u200D\U0001F469\u200D\U0001F467", "x", 1}, // one family emoji cluster
        {"\u043a\u043e\u0442", "\u043a\u0438\u0442", 1},
    };
    for (const auto& c : texts)
        EXPECT_EQ(StringUtils::editDistance(c.a, c.b), c.distance) << c.a << " / " << c.b;

    using Words = std::vector<std::string>;
    // In a list each element is one unit, whatever its length. Words are still matched by
    // canonical equivalence, so the two spellings of "café" cost nothing.
    EXPECT_EQ(StringUtils::editDistance(Words{"the", "cat"}, Words{"the", "hat"}), 1u);
    EXPECT_EQ(StringUtils::editDistance(Words{"caf\u00e9"}, Words{"cafe\u0301"}), 0u);
    EXPECT_EQ(StringUtils::editDistance(Words{}, Words{"a", "b"}), 2u);
    // The same algorithm takes other element types: dropping the 2 is the single edit.
    EXPECT_EQ(StringUtils::editDistance(std::vector<int>{1, 2, 3}, std::vector<int>{1, 3}), 1u);
}

TEST(Script, CharacterClassTests)
{
    struct Case {
        std::string_view text;
        bool nonLatin, nonCyrillic;
    };
    // The two flags are not opposites. Digits, spaces and punctuation count against neither
    // script, so "123 ,.!" is false for both, while control characters, Japanese text and a mix of
    // both alphabets are true for both. A combining accent passes as Latin.
    const Case cases[] = {
        {"", false, false},
        {"hello", false, true},
        {"123 ,.!", false, false},
        {"\u00e9\u017e\u0301\u1e9e", false, true}, // é ž combining acute ẞ
        {"\u043f\u0440\u0438\u0432\u0435\u0442", true, false},
        {"\u043f\u0440\u0438 1, 2", true, false},
        {"tab\there", true, true}, // control character
        {"\u0085", true, true},
        {"\u65e5\u672c", true, true},
        {"\u043f\u0440\u0438x", true, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(containsNonLatinCharacters(c.text), c.nonLatin) << c.text;
        EXPECT_EQ(containsNonCyrillicCharacters(c.text), c.nonCyrillic) << c.text;
    }
}

TEST(Language, CodesAndScripts)
{
    EXPECT_EQ(platform::allCases<Language>.size(), 18u);
    // Raw values match by exact case, so an upper-case code is unknown rather than folded to "en".
    EXPECT_EQ(platform::fromRawValue<Language>("EN"), std::nullopt);
    EXPECT_EQ(platform::fromRawValue<Language>("sr"), Language::serbian);
    EXPECT_EQ(script(Language::serbian), Script::cyrillic);
    EXPECT_EQ(script(Language::bosnian), Script::latin);
    // Counting over all cases catches a language added without a decision on its script: 13 of the
    // 18 are Latin.
    int latin = 0;
    for (auto language : platform::allCases<Language>)
        latin += script(language) == Script::latin;
    EXPECT_EQ(latin, 13);
}

TEST(Script, BestCandidate)
{
    const std::unordered_map<int64_t, std::string> vocabulary{
        {10, "\u2581\u043f\u0440\u0438\u0432\u0435\u0442"}, {11, "\u2581hello"}, {12, "\u2581"}, {13, "\u65e5"}};
    using Ids = std::vector<int64_t>;
    using Scores = std::vector<float>;

    // The Cyrillic token scores higher but is passed over for the Latin one. The probability is
    // still a softmax over both candidates, with the maximum of 2 subtracted first: exp(1 - 2) /
    // (1 + exp(-1)) is about 0.269, not 1.
    auto latin = bestCandidate(Ids{10, 11}, Scores{2.0f, 1.0f}, vocabulary, Script::latin);
    ASSERT_TRUE(latin);
    EXPECT_EQ(latin->first, 11);
    EXPECT_NEAR(latin->second, std::exp(-1.0) / (1 + std::exp(-1.0)), 1e-6);

    auto cyrillic = bestCandidate(Ids{11, 10}, Scores{3.0f, 1.0f}, vocabulary, Script::cyrillic);
    ASSERT_TRUE(cyrillic);
    EXPECT_EQ(cyrillic->first, 10);

    // A bare word marker competes in any script; the later equal score does not replace it.
    auto marker = bestCandidate(Ids{13, 12, 11}, Scores{5.0f, 1.0f, 1.0f}, vocabulary, Script::latin);
    ASSERT_TRUE(marker);
    EXPECT_EQ(marker->first, 12);

    // Ids without a vocabulary entry cannot be checked for script and are skipped, so two unknown
    // ids give no result at all.
    EXPECT_EQ(bestCandidate(Ids{98, 99}, Scores{1.0f, 2.0f}, vocabulary, Script::latin), std::nullopt);
    EXPECT_EQ(bestCandidate(Ids{}, Scores{}, vocabulary, Script::latin), std::nullopt);
    // Only min(ids, scores) candidates count.
    EXPECT_EQ(bestCandidate(Ids{10, 11}, Scores{2.0f}, vocabulary, Script::latin), std::nullopt);
    // A non-finite maximum gives probability 0.
    auto infinite = bestCandidate(Ids{11, 10}, Scores{1.0f, INFINITY}, vocabulary, Script::latin);
    // A candidate is still returned here, so a caller must not take a result as proof of a usable
    // probability.
    ASSERT_TRUE(infinite);
    EXPECT_EQ(infinite->second, 0.0f);
}

TEST(DecimalInteger, WholeTextWithinSixtyFourBits)
{
    // The whole text must be one optional sign followed by digits, with no spaces trimmed and no
    // prefix accepted. The negative limit has a magnitude one larger than the positive one, so
    // parsing the digits as a positive int64_t and negating afterwards would lose the minimum.
    const std::pair<std::string_view, std::optional<int64_t>> cases[] = {
        {"12", 12}, {"+5", 5}, {"-3", -3}, {"007", 7}, {"0", 0}, {"-0", 0},
        {"9223372036854775807", std::numeric_limits<int64_t>::max()},
        {"-9223372036854775808", std::numeric_limits<int64_t>::min()},
        {"+9223372036854775807", std::numeric_limits<int64_t>::max()},
        {"9223372036854775808", std::nullopt}, {"-9223372036854775809", std::nullopt},
        {"", std::nullopt}, {"+", std::nullopt}, {"-", std::nullopt}, {"12a", std::nullopt}, {"1.0", std::nullopt},
        {" 7", std::nullopt}, {"7 ", std::nullopt}, {"+-5", std::nullopt}, {"-+5", std::nullopt},
        {"++5", std::nullopt}, {"--5", std::nullopt}, {"Speaker 1", std::nullopt}, {"0x10", std::nullopt},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(decimalInteger(text), value) << "\"" << text << "\"";
}

TEST(StringUtils, PiecesBetweenDropEmptyOnes)
{
    using Pieces = std::vector<std::string_view>;
    // Leading, trailing and doubled separators leave no empty pieces, so text made up of
    // separators alone gives an empty list, as empty text does.
    EXPECT_EQ(StringUtils::piecesBetween("a::b:", ':'), (Pieces{"a", "b"}));
    EXPECT_EQ(StringUtils::piecesBetween(":", ':'), Pieces{});
    EXPECT_EQ(StringUtils::piecesBetween("", ':'), Pieces{});
    EXPECT_EQ(StringUtils::piecesBetween(" x y ", ' '), (Pieces{"x", "y"}));
}
