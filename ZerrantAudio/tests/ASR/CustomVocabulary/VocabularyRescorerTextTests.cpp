// The rescorer's helpers that need no rescorer: text normalisation,
// similarity, capitalisation, the adaptive weight, frame windows and word
// timings.
#include "ZerrantAudio/ASR/CustomVocabulary/VocabularyRescorer.h"

#include "TimedTokens.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace zerrant {
namespace {

using testsupport::timedToken;

using Rescorer = VocabularyRescorer;

TEST(VocabularyRescorerText, NormalisationKeepsWordCharactersAndOneSpaceBetweenWords)
{
    const struct {
        std::string text;
        std::string normalized;
    } cases[] = {
        {"  Hello,   World! ", "hello world"},
        {"rock'n'roll", "rock'n'roll"},
        {"e-mail", "e-mail"},
        {"R&D", "rd"},
        {"?!...", ""},
        {"", ""},
        {"a.b", "ab"},
        {"a . b", "a b"},
        {"tab\there\nand\r\nthere", "tab here and there"},
        {"ÉCOLE Über", "école über"},
        {"cafe\u0301", "caf\u00e9"}, // decomposed accent comes out composed
        {"VeloRA 2", "velora 2"},
        {"\u2019quoted\u2019", "quoted"}, // only U+0027 counts as an apostrophe
    };
    for (const auto& c : cases)
        EXPECT_EQ(Rescorer::normalizeText(c.text), c.normalized) << c.text;
}

TEST(VocabularyRescorerText, SimilarityIsOneMinusEditDistanceOverTheLongerText)
{
    const struct {
        std::string a;
        std::string b;
        float similarity;
    } cases[] = {
        {"", "", 1.0F},
        {"Cat", "cut", 1.0F - 1.0F / 3.0F},
        {"VeloRA", "velora", 1.0F},
        {"velo", "velora", 1.0F - 2.0F / 6.0F},
        {"abc", "", 0.0F},
        {"caf\u00e9", "cafe\u0301", 1.0F}, // canonically equal characters
        {"gpt", "chatgpt", 1.0F - 4.0F / 7.0F},
    };
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(Rescorer::stringSimilarity(c.a, c.b), c.similarity) << c.a << " / " << c.b;
        EXPECT_FLOAT_EQ(Rescorer::stringSimilarity(c.b, c.a), c.similarity) << c.b << " / " << c.a;
    }
}

TEST(VocabularyRescorerText, CapitalisationFollowsAnUpperCaseFirstLetterOnly)
{
    const struct {
        std::string original;
        std::string replacement;
        std::string result;
    } cases[] = {
        {"Velora", "veloRA", "VeloRA"},
        {"velora", "VeloRA", "VeloRA"},
        {"Velo", "velora", "Velora"},
        {"velo", "velora", "velora"},
        {"Velo", "VELORA", "VELORA"},
        {"", "velora", "velora"},
        {"Velo", "", ""},
        {"1velo", "velora", "velora"},
        {"Écoute", "élan", "Élan"},
        {"Velo", "ßtraße", "SStraße"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Rescorer::preserveCapitalization(c.original, c.replacement), c.result)
            << c.original << " / " << c.replacement;
}

TEST(VocabularyRescorerText, AdaptiveWeightGrowsWithTermsLongerThanTheReference)
{
    const Rescorer::Config adaptive = Rescorer::Config::defaultConfig();
    const Rescorer::Config fixed{false, 3};
    EXPECT_TRUE(adaptive.useAdaptiveThresholds);
    EXPECT_EQ(adaptive.referenceTokenCount, 3);
    const struct {
        Rescorer::Config config;
        int64_t tokens;
        float weight;
    } cases[] = {
        {adaptive, 1, 3.0F},
        {adaptive, 3, 3.0F},
        {adaptive, 6, 3.9F},
        {adaptive, 12, 4.8F},
        {fixed, 3, 3.0F},
        {fixed, 12, 3.0F},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(c.config.adaptiveCbw(3.0F, c.tokens), c.weight) << c.tokens << " tokens";
}

TEST(VocabularyRescorerText, FrameWindowWidensTheSpanByTheMarginWithinTheMatrix)
{
    using Window = Rescorer::FrameWindow;
    const double infinity = std::numeric_limits<double>::infinity();
    const double notANumber = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double start;
        double end;
        double frameDuration;
        double margin;
        int64_t frames;
        std::optional<Window> window;
    } cases[] = {
        {0.25, 1.0, 0.125, 0.5, 100, Window{0, 12}}, // 2 − 4 raised to 0; 8 + 4
        {0.25, 1.0, 0.125, 0.5, 10, Window{0, 10}},
        {2.0, 2.5, 0.125, 0.25, 100, Window{14, 22}},
        {0.3, 0.39, 0.08, 0.0, 100, Window{3, 4}},      // truncation toward zero
        {-1.1e18, 1.0, 1.0, 9e18, 100, Window{0, 100}}, // start − margin saturates
        {0.5, 1e18, 1.0, 9e18, 100, Window{0, 100}},    // end + margin saturates
        {0.25, 1.0, 0.125, 1e300, 100, std::nullopt},
        {0.25, 1.0, 0.0, 0.5, 100, std::nullopt},
        {0.25, 1.0, -0.125, 0.5, 100, std::nullopt},
        {0.25, 1.0, notANumber, 0.5, 100, std::nullopt},
        {0.25, 1.0, infinity, 0.5, 100, std::nullopt},
        {0.25, 1e300, 0.125, 0.5, 100, std::nullopt}, // no 64-bit frame index
        {-1e300, 1.0, 0.125, 0.5, 100, std::nullopt},
        {notANumber, 1.0, 0.125, 0.5, 100, std::nullopt},
        {0.25, 1.0, 0.125, infinity, 100, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto window = Rescorer::frameWindow(c.start, c.end, c.frameDuration, c.margin, c.frames);
        ASSERT_EQ(window.has_value(), c.window.has_value()) << c.start << "-" << c.end << " / " << c.frameDuration;
        if (window) {
            EXPECT_EQ(window->start, c.window->start) << c.start << "-" << c.end;
            EXPECT_EQ(window->end, c.window->end) << c.start << "-" << c.end;
        }
    }
}

TEST(VocabularyRescorerText, WordTimingsJoinPiecesUntilTheNextWordStart)
{
    using Word = Rescorer::WordTiming;
    const struct {
        const char* name;
        std::vector<TokenTiming> tokens;
        std::vector<Word> words;
    } cases[] = {
        {"word starts",
            {timedToken("\u2581velo", 0.0, 0.2), timedToken("ra", 0.2, 0.3), timedToken("\u2581rocks", 0.4, 0.6)},
            {{"velora", 0.0, 0.3}, {"rocks", 0.4, 0.6}}},
        {"blanks and padding ignored",
            {timedToken("<blank>", 0.0, 0.1), timedToken("\u2581velo", 0.1, 0.2), timedToken("<pad>", 0.2, 0.25),
                timedToken("ra", 0.25, 0.3), timedToken("", 0.3, 0.35), timedToken("\u2581rocks", 0.4, 0.6),
                timedToken("<blank>", 0.6, 0.7)},
            {{"velora", 0.1, 0.3}, {"rocks", 0.4, 0.6}}},
        {"first piece without a mark", {timedToken("velo", 0.0, 0.2), timedToken("ra", 0.2, 0.3)}, {{"velora", 0.0, 0.3}}},
        {"a space marks a word too", {timedToken(" Velo", 0.0, 0.2), timedToken(" ra", 0.3, 0.4)},
            {{"Velo", 0.0, 0.2}, {"ra", 0.3, 0.4}}},
        {"a bare mark starts the next piece afresh",
            {timedToken("\u2581velo", 0.0, 0.2), timedToken("\u2581", 0.2, 0.3), timedToken("ra", 0.4, 0.5)},
            {{"velo", 0.0, 0.2}, {"ra", 0.4, 0.5}}},
        {"punctuation stays with its word", {timedToken("\u2581rocks", 0.0, 0.2), timedToken(".", 0.2, 0.3)},
            {{"rocks.", 0.0, 0.3}}},
        {"no pieces", {}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Rescorer::buildWordTimings(c.tokens), c.words) << c.name;
}

TEST(VocabularyRescorerText, StopwordsAreTheFixedEnglishList)
{
    const auto& words = Rescorer::stopwords();
    EXPECT_EQ(words.size(), 122U);
    for (const char* word : {"the", "i", "thought", "between", "last"})
        EXPECT_TRUE(words.contains(word)) << word;
    for (const char* word : {"The", "velora", "rocks", ""})
        EXPECT_FALSE(words.contains(word)) << word;
}

} // namespace
} // namespace zerrant
