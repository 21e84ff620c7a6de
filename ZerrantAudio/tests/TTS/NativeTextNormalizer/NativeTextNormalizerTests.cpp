/*
 * Checks TextNormalizer against the fake library linked into the test program. The mark at the
 * front of each answer ("normalize:", "sentence:", "span:") tells which library function was
 * reached, and the recorded input tells what text it was given. The fixture resets the fake's
 * shared state before each test and balances its allocation counts afterwards.
 */
#include "ZerrantAudio/TTS/Common/TextNormalizer.h"

#include "FakeNemo/FakeNemoLibrary.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace zerrant;

namespace {

// Every returned text is freed exactly once, whatever the test did.
class NativeTextNormalizerTest : public testing::Test {
protected:
    // The fake's state lives as long as the process, so rules, counts and the null switch would
    // otherwise leak from one test into the next.
    void SetUp() override { fake_nemo_reset(); }
    void TearDown() override
    {
        // A text that is never freed leaves frees below allocations; a double free shows in the
        // bad count instead.
        EXPECT_EQ(fake_nemo_frees(), fake_nemo_allocations());
        EXPECT_EQ(fake_nemo_bad_frees(), 0);
    }
};

} // namespace

TEST_F(NativeTextNormalizerTest, TheProgramsOwnFunctionsAreFound)
{
    const TextNormalizer normalizer;
    ASSERT_TRUE(normalizer.isNativeAvailable());
    EXPECT_TRUE(TextNormalizer::shared().isNativeAvailable());
    EXPECT_EQ(normalizer.version(), "fake-nemo 1.0");

    // Runs of spaces survive normalize(), and also normalizeSentence() when the text holds no
    // spoken symbol. A word such as "dot", in either case, makes the sentence call shrink them to
    // one space.
    EXPECT_EQ(normalizer.normalize("  two  spaces "), "normalize:  two  spaces ");
    EXPECT_EQ(normalizer.normalizeSentence("a  dot   b"), "sentence:a dot b");
    EXPECT_EQ(normalizer.normalizeSentence("a  DOT   b"), "sentence:a DOT b");
    EXPECT_EQ(normalizer.normalizeSentence("no  symbol   words"), "sentence:no  symbol   words");
    EXPECT_EQ(normalizer.normalizeSentence("x  slash y", 9), "span:x slash y");
    EXPECT_EQ(fake_nemo_last_span(), 9u);
    // Five normalising calls give five allocations; version() returns a literal and adds none.
    EXPECT_EQ(fake_nemo_allocations(), 5);
}

TEST_F(NativeTextNormalizerTest, NullResultsAndRules)
{
    const TextNormalizer normalizer;
    fake_nemo_return_null(1);
    // With a null answer the caller gets the text that was sent, here already with its spaces
    // shrunk, not the text it passed in.
    EXPECT_EQ(normalizer.normalizeSentence("a  plus b"), "a plus b");
    EXPECT_EQ(std::string(fake_nemo_last_input()), "a plus b");
    EXPECT_EQ(normalizer.normalize("kept  as is"), "kept  as is");
    fake_nemo_return_null(0);

    normalizer.addRule("twenty one", "21");
    normalizer.addRule("x", "y");
    EXPECT_EQ(normalizer.ruleCount(), 2u);
    EXPECT_EQ(normalizer.normalize("twenty one"), "normalize:21");
    EXPECT_TRUE(normalizer.removeRule("x"));
    // The first removal took the rule away, so the library now answers 0.
    EXPECT_FALSE(normalizer.removeRule("x"));
    normalizer.clearRules();
    EXPECT_EQ(normalizer.ruleCount(), 0u);
}

TEST_F(NativeTextNormalizerTest, RecognitionResultsLoseTheirMetricsWhenChanged)
{
    ASRResult result;
    result.text = "see  dot com";
    result.tokenTimings = std::vector<TokenTiming>{{"see", 3, 0, 0.5, 0.8f}};
    result.performanceMetrics = ASRPerformanceMetrics{};
    const auto normalized = TextNormalizer().normalize(result);
    // A recognition result goes through the sentence function, as the mark shows. Its timings are
    // kept although the text no longer matches them letter for letter.
    EXPECT_EQ(normalized.text, "sentence:see dot com");
    EXPECT_EQ(normalized.tokenTimings, result.tokenTimings);
    EXPECT_FALSE(normalized.performanceMetrics.has_value());
}

TEST_F(NativeTextNormalizerTest, IllFormedTextReachesTheLibraryAsReplacementCharacters)
{
    const TextNormalizer normalizer;
    // U+FFFD in UTF-8, three bytes long.
    const std::string replacement = "\xEF\xBF\xBD";
    const struct {
        const char* what;
        // Held as a function so that it runs inside the loop, just before the fake's last input is
        // read; calling it while the table is built would leave only the last row's input.
        std::function<std::string()> call;
        std::string input;
        std::string result;
    } rows[] = {
        {"a cut sequence", [&] { return normalizer.normalize("caf\xC3"); }, "caf" + replacement, "normalize:caf" + replacement},
        {"a lone continuation byte", [&] { return normalizer.normalizeSentence("a\x80  dot b"); }, "a" + replacement + " dot b",
            "sentence:a" + replacement + " dot b"},
        {"a byte never in UTF-8", [&] { return normalizer.normalizeSentence("x\xFF", 3); }, "x" + replacement, "span:x" + replacement},
        {"an encoded surrogate", [&] { return normalizer.normalize("\xED\xA0\x80!"); }, replacement + replacement + replacement + "!",
            "normalize:" + replacement + replacement + replacement + "!"},
        {"well-formed text", [&] { return normalizer.normalize("caf\xC3\xA9"); }, "caf\xC3\xA9", "normalize:caf\xC3\xA9"},
    };
    // Each bad byte here becomes one U+FFFD, so the three bytes of the encoded surrogate give
    // three.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(row.call(), row.result);
        EXPECT_EQ(std::string(fake_nemo_last_input()), row.input);
    }
    // A null answer gives back the text as the library read it.
    fake_nemo_return_null(1);
    EXPECT_EQ(normalizer.normalize("bad\xFE"), "bad" + replacement);
    fake_nemo_return_null(0);

    // Rules are read the same way, so the pattern matches the text it was written for.
    normalizer.addRule("\xFFname", "\xC3");
    EXPECT_EQ(normalizer.normalize(replacement + "name"), "normalize:" + replacement);
    // 0xFE and 0xFF both turn into U+FFFD, so this names the same rule that was added with 0xFF.
    EXPECT_TRUE(normalizer.removeRule("\xFEname"));
    EXPECT_EQ(normalizer.ruleCount(), 0u);
}
