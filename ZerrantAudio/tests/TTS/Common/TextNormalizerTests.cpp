/*
 * Checks how text reaches an optional native normalisation library and what happens when parts of
 * it are absent. TextNormalizer takes a look-up function that maps symbol names to addresses; the
 * tests inject one that returns recording functions and can hide chosen names. The recorders keep
 * their state in statics, so the fixture resets it before each test and afterwards compares the
 * strings allocated with those freed. The last test uses the real look-up.
 */
#include "ZerrantAudio/TTS/Common/TextNormalizer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>

using namespace zerrant;

namespace {

// Fake entry points handed over by an injected look-up. Each function marks
// its text so the test sees which one ran and on what.
struct NormalizerFakes {
    // The last marked text, such as "S[a dot]", which tells both the function that ran and the
    // argument it got.
    static inline std::string lastInput;
    static inline uint32_t lastSpan = 0;
    static inline bool returnNull = false;
    // The two counters must agree at the end of each test: a result that is not handed back for
    // freeing, or is handed back twice, makes them differ.
    static inline int allocated = 0;
    static inline int freed = 0;

    static char* marked(const std::string& text)
    {
        // Recorded before the null check, so a test can see that a function ran even when it
        // returned nothing.
        lastInput = text;
        if (returnNull)
            return nullptr;
        ++allocated;
        // strdup allocates with malloc, which matches the std::free in freeString.
        return ::strdup(text.c_str());
    }
    static char* normalize(const char* text) { return marked(std::string("N[") + text + "]"); }
    static char* sentence(const char* text) { return marked(std::string("S[") + text + "]"); }
    static char* span(const char* text, uint32_t maxSpan)
    {
        lastSpan = maxSpan;
        return marked(std::string("M[") + text + "]");
    }
    static void freeString(char* text)
    {
        ++freed;
        std::free(text);
    }
    static const char* version() { return "fake 2"; }
    static void addRule(const char* pattern, const char* replacement) { lastInput = std::string("A[") + pattern + "|" + replacement + "]"; }
    static int32_t removeRule(const char* name)
    {
        lastInput = std::string("R[") + name + "]";
        return std::strcmp(name, "known") == 0 ? 1 : 0;
    }
    static void clearRules() { }
    // The largest 32-bit unsigned value, so a detour through a signed type would show.
    static uint32_t ruleCount() { return 4294967295u; }

    static void reset()
    {
        lastInput.clear();
        lastSpan = 0;
        returnNull = false;
        allocated = freed = 0;
    }
};

// The look-up deals in untyped addresses, so nothing checks the signatures: each function here has
// to match the type the normalizer casts its symbol to.
const std::map<std::string, void*>& allFakes()
{
    static const std::map<std::string, void*> fakes{
        {"nemo_normalize", reinterpret_cast<void*>(&NormalizerFakes::normalize)},
        {"nemo_free_string", reinterpret_cast<void*>(&NormalizerFakes::freeString)},
        {"nemo_version", reinterpret_cast<void*>(&NormalizerFakes::version)},
        {"nemo_normalize_sentence", reinterpret_cast<void*>(&NormalizerFakes::sentence)},
        {"nemo_normalize_sentence_with_max_span", reinterpret_cast<void*>(&NormalizerFakes::span)},
        {"nemo_add_rule", reinterpret_cast<void*>(&NormalizerFakes::addRule)},
        {"nemo_remove_rule", reinterpret_cast<void*>(&NormalizerFakes::removeRule)},
        {"nemo_clear_rules", reinterpret_cast<void*>(&NormalizerFakes::clearRules)},
        {"nemo_rule_count", reinterpret_cast<void*>(&NormalizerFakes::ruleCount)},
    };
    return fakes;
}

// Names are captured by value because the look-up outlives this call. A name that is neither
// hidden nor in the table makes at() throw, so a request for an unexpected symbol is noticed.
TextNormalizer normalizerWithout(std::set<std::string> missing)
{
    return TextNormalizer([missing](const char* name) -> void* {
        if (missing.contains(name))
            return nullptr;
        return allFakes().at(name);
    });
}

class TextNormalizerTest : public testing::Test {
protected:
    void SetUp() override { NormalizerFakes::reset(); }
    void TearDown() override { EXPECT_EQ(NormalizerFakes::allocated, NormalizerFakes::freed); }
};

} // namespace

TEST_F(TextNormalizerTest, EachRequiredSymbolMissingMeansNoLibrary)
{
    // One missing required symbol switches off everything, the spoken-symbol pass included: the
    // double space before "dot" survives. The empty record at the end shows that not even the
    // functions that were found have been called.
    for (const char* missing : {"nemo_normalize", "nemo_free_string", "nemo_version"}) {
        const auto normalizer = normalizerWithout({missing});
        EXPECT_FALSE(normalizer.isNativeAvailable()) << missing;
        EXPECT_EQ(normalizer.normalize("a  b"), "a  b");
        EXPECT_EQ(normalizer.normalizeSentence(" a  dot b "), " a  dot b ");
        EXPECT_EQ(normalizer.normalizeSentence(" a  dot b ", 3), " a  dot b ");
        EXPECT_FALSE(normalizer.removeRule("known"));
        EXPECT_EQ(normalizer.ruleCount(), 0u);
        EXPECT_EQ(normalizer.version(), std::nullopt);
        EXPECT_TRUE(NormalizerFakes::lastInput.empty()) << missing;
    }
}

TEST_F(TextNormalizerTest, SentenceFunctionsAndTheirFallbacks)
{
    struct Case {
        std::set<std::string> missing;
        std::string sentence; // normalizeSentence("x  dot y")
        std::string withSpan; // normalizeSentence("x  dot y", 7)
    };
    // The function with a span falls back to the sentence function, and that one to plain
    // normalize. The chain is walked separately for each call: with only the sentence function
    // hidden, the span call still gets its own. The single space inside the brackets shows that
    // the spoken-symbol pass ran before the library.
    const Case cases[] = {
        {{}, "S[x dot y]", "M[x dot y]"},
        {{"nemo_normalize_sentence_with_max_span"}, "S[x dot y]", "S[x dot y]"},
        {{"nemo_normalize_sentence"}, "N[x dot y]", "M[x dot y]"},
        {{"nemo_normalize_sentence", "nemo_normalize_sentence_with_max_span"}, "N[x dot y]", "N[x dot y]"},
    };
    for (const auto& c : cases) {
        const auto normalizer = normalizerWithout(c.missing);
        ASSERT_TRUE(normalizer.isNativeAvailable());
        EXPECT_EQ(normalizer.normalizeSentence("x  dot y"), c.sentence);
        EXPECT_EQ(normalizer.normalizeSentence("x  dot y", 7), c.withSpan);
    }
    // Left over from the third case, as the fourth has no span function to record anything.
    EXPECT_EQ(NormalizerFakes::lastSpan, 7u);
    // normalize itself runs no spoken-symbol pass.
    EXPECT_EQ(normalizerWithout({}).normalize(" a  dot "), "N[ a  dot ]");
}

TEST_F(TextNormalizerTest, SpokenSymbolPass)
{
    // The text is split at spaces only. If one piece is a symbol word in any case, the pieces are
    // joined again with single spaces and the outer ones are lost; if none is, the text stays
    // untouched. In "slash\n  hash" the first piece is "slash" plus the line break, which does not
    // match, but "hash" does.
    const std::pair<const char*, const char*> cases[] = {
        {"a  dot   b", "a dot b"},
        {"  version DOT two  ", "version DOT two"},
        {"x Percent", "x Percent"},
        {" keep  these   spaces ", " keep  these   spaces "},
        {"a\tdot b", "a\tdot b"},          // a tab does not split
        {"dot\t  x", "dot\t  x"},          // "dot\t" is not the word
        {"slash\n  hash", "slash\n hash"}, // "hash" is
        {"dots  x", "dots  x"},
        {"", ""},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(TextNormalizer::spokenSymbolPass(text), expected) << text;
    // Losing the outer spaces is the sign that the word was recognised; the word itself is not
    // turned into a symbol.
    for (const char* word : {"period", "dash", "colon", "pipe", "slash", "dot", "plus", "hash", "percent"})
        EXPECT_EQ(TextNormalizer::spokenSymbolPass(std::string(" ") + word + " "), word);
}

TEST_F(TextNormalizerTest, NullResultsReturnTheTextPassedIn)
{
    NormalizerFakes::returnNull = true;
    const auto normalizer = normalizerWithout({});
    EXPECT_EQ(normalizer.normalize("a  b"), "a  b");
    // The fallback is the text after the spoken-symbol pass, so the double space is gone; the "a
    // b" further down has no symbol word and keeps its own.
    EXPECT_EQ(normalizer.normalizeSentence("a  dot"), "a dot");
    EXPECT_EQ(NormalizerFakes::lastInput, "S[a dot]");
    EXPECT_EQ(normalizer.normalizeSentence("a  b", 2), "a  b");
    // Together with the check in TearDown this means that a null result is not passed to
    // freeString.
    EXPECT_EQ(NormalizerFakes::allocated, 0);
}

TEST_F(TextNormalizerTest, RulesAndVersion)
{
    const auto full = normalizerWithout({});
    EXPECT_TRUE(full.removeRule("known"));
    EXPECT_FALSE(full.removeRule("other"));
    EXPECT_EQ(full.ruleCount(), 4294967295u);
    EXPECT_EQ(full.version(), "fake 2");
    // The rule functions are optional: without them the library still counts as available, adding
    // and clearing do nothing, removing reports false and the count is 0.
    const auto bare = normalizerWithout({"nemo_add_rule", "nemo_remove_rule", "nemo_clear_rules", "nemo_rule_count"});
    EXPECT_TRUE(bare.isNativeAvailable());
    bare.addRule("a", "b");
    bare.clearRules();
    EXPECT_FALSE(bare.removeRule("known"));
    EXPECT_EQ(bare.ruleCount(), 0u);
}

TEST_F(TextNormalizerTest, EveryTextHandedOnKeepsWhatFollowsANul)
{
    // A C string ends at its first NUL: one inside the text becomes U+FFFD,
    // as an ill-formed byte does, and the rest still reaches the library.
    const std::string text("a\0b \xFF c", 7);
    // The literal is split because a hex escape takes in every hex digit that follows, and "b" is
    // one.
    const std::string kept = "a\xEF\xBF\xBD" "b \xEF\xBF\xBD c";
    const auto normalizer = normalizerWithout({});
    // Each entry pairs the mark of the expected function with a call that leads to it. addRule
    // stands apart below because it hands on two texts.
    const std::pair<const char*, std::function<void()>> paths[] = {
        {"N[", [&] { normalizer.normalize(text); }},
        {"S[", [&] { normalizer.normalizeSentence(text); }},
        {"M[", [&] { normalizer.normalizeSentence(text, 3); }},
        {"R[", [&] { normalizer.removeRule(text); }},
    };
    for (const auto& [mark, call] : paths) {
        SCOPED_TRACE(mark);
        call();
        EXPECT_EQ(NormalizerFakes::lastInput, mark + kept + "]");
    }
    normalizer.addRule(text, text);
    EXPECT_EQ(NormalizerFakes::lastInput, "A[" + kept + "|" + kept + "]");
}

TEST_F(TextNormalizerTest, RecognitionResults)
{
    ASRResult result;
    result.text = "see  dot  com";
    result.confidence = 0.9f;
    result.duration = 2;
    result.processingTime = 0.5;
    result.tokenTimings = std::vector<TokenTiming>{{"see", 5, 0, 0.4, 0.9f}};
    result.performanceMetrics = ASRPerformanceMetrics{};
    result.ctcDetectedTerms = std::vector<std::string>{"dot"};

    ASRResult expected = result;
    // A result goes through the sentence function, as the "S" shows. Once the library has supplied
    // the text, the performance metrics are dropped and the other fields are carried over.
    expected.text = "S[see dot com]";
    expected.performanceMetrics.reset();
    EXPECT_EQ(normalizerWithout({}).normalize(result), expected);

    NormalizerFakes::returnNull = true;
    ASRResult spaced = result;
    spaced.text = "plain  words";
    // With no text from the library the result comes back equal to the input, metrics included.
    EXPECT_EQ(normalizerWithout({}).normalize(spaced), spaced);
}

// This program links no normalisation library: the real look-up finds none.
TEST_F(TextNormalizerTest, WithoutTheLibraryTextPassesThrough)
{
    const TextNormalizer normalizer;
    EXPECT_FALSE(normalizer.isNativeAvailable());
    EXPECT_FALSE(TextNormalizer::shared().isNativeAvailable());
    // Even with "dot" present the spaces stay, because the spoken-symbol pass runs only when the
    // library is there.
    EXPECT_EQ(normalizer.normalizeSentence("  a  dot   b "), "  a  dot   b ");
    EXPECT_EQ(normalizer.normalizeSentence("  a  dot   b ", 4), "  a  dot   b ");
    EXPECT_EQ(normalizer.version(), std::nullopt);
    ASRResult result;
    result.text = " spaced  dot ";
    // Metrics are set so that the comparison below would fail if they were dropped without a
    // library.
    result.performanceMetrics = ASRPerformanceMetrics{};
    EXPECT_EQ(normalizer.normalize(result), result);
}
