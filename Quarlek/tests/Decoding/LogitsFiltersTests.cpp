/*
 * Checks the filters that forbid tokens by setting their logits to minus infinity, and the range
 * maximum over logits. A tiny vocabulary makes it possible to write out the complete forbidden set
 * for each case. The filter tests build fresh logits in three memory layouts, run the filter, and
 * collect the ids that ended up at minus infinity. Fresh arrays matter because the filters write
 * in place. The expected sets therefore also state which tokens must remain allowed.
 */
#include "Quarlek/LogitsFilters/LanguageLogitsFilter.h"
#include "Quarlek/LogitsFilters/LogitsAccess.h"
#include "Quarlek/LogitsFilters/SuppressBlankFilter.h"
#include "Quarlek/LogitsFilters/SuppressTokensFilter.h"
#include "Quarlek/LogitsFilters/TimestampRulesFilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

using namespace quarlek;
using platform::MultiArray;
using platform::MultiArrayDataType;

namespace {

// A vocabulary of 24: text 0-9, end of text 10, start of transcript 11,
// "en" 12, translate 13, transcribe 14, start of previous 15, no speech 16,
// no timestamps 17, and the time tokens 18-23.
constexpr int64_t kVocabulary = 24;
// Filled by position, so the order must follow the struct's fields. The closing 3 is the blank
// token, which is why the blank filter is expected to forbid 3 together with end of text 10.
const SpecialTokens kSpecial{10, 12, 16, 17, 10, 15, 11, 18, 14, 13, 3};

// The logits of every layout a model may hand back: dense float32, dense
// float16, and float32 with a padded last dimension.
std::vector<MultiArray> layouts(const std::vector<float>& scores)
{
    const auto n = int64_t(scores.size());
    // Neighbouring logits lie three elements apart; for 24 scores the strides are 72, 72 and 3.
    // Code that walks the pointer one element at a time would hit the gaps.
    MultiArray padded({1, 1, n}, MultiArrayDataType::float32, {3 * n, 3 * n, 3});
    padded.copyIn(scores);
    return {MultiArray::fromValues({1, 1, n}, scores),
        MultiArray::fromValues({1, 1, n}, scores).converted(MultiArrayDataType::float16), padded};
}

// Text tokens at 5, every other token at 0.
std::vector<float> textLeads()
{
    // Ten text tokens at 5 keep the six time tokens from taking over: their combined score is
    // log(6) + 0, about 1.79, well below 5.
    std::vector<float> scores(kVocabulary, 0.0f);
    for (int t = 0; t < 10; ++t)
        scores[size_t(t)] = 5.0f;
    return scores;
}

// Counts only minus infinity as forbidden. It reads by linear index, so the same check serves
// dense, half and padded arrays.
std::set<int64_t> forbidden(const MultiArray& logits)
{
    std::set<int64_t> ids;
    for (int64_t t = 0; t < logits.count(); ++t)
        if (std::isinf(logits.value(t)) && logits.value(t) < 0)
            ids.insert(t);
    return ids;
}

// The interval is half open, and the ids passed in are kept. Calls can be nested to describe gaps:
// range(0, 12, range(15, 24)) leaves only 12, 13 and 14.
std::set<int64_t> range(int64_t begin, int64_t end, std::set<int64_t> more = {})
{
    for (auto t = begin; t < end; ++t)
        more.insert(t);
    return more;
}

} // namespace

// The largest score of a range, read in vector lanes where the scores are
// dense, is the scalar scan's on every layout: ranges off the lanes' edges,
// NaNs passed over, empty and clamped ranges.
TEST(LogitsAccess, LargestOfARangeIsTheScalarScans)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), none = -std::numeric_limits<float>::infinity();
    std::vector<float> scores(100);
    // The cosine keeps the ordinary scores within -4 and 4, so the 7 at index 40 and the 8 at
    // index 97 are clear maxima wherever a range includes them.
    for (size_t i = 0; i < scores.size(); ++i)
        scores[i] = float(std::cos(0.9 * double(i))) * 4.0f;
    scores[3] = nan;
    scores[40] = 7.0f;
    scores[97] = 8.0f;
    struct Case {
        int64_t begin, end;
    };
    // Pairs of ranges end just before and just after a peak: 0-40 misses index 40 and 1-41
    // includes it; 41-97 and 41-98 do the same for index 97. Range 3-4 holds only the NaN and
    // 50-50 nothing, so both give minus infinity.
    const Case cases[] = {{0, 100}, {0, 40}, {1, 41}, {41, 97}, {41, 98}, {3, 4}, {50, 50}, {-5, 7}, {90, 500}};
    for (const auto& layout : layouts(scores)) {
        const LogitsAccess access(layout);
        for (const auto& c : cases) {
            float expected = none;
            // The argument order of std::max matters here: comparing with a NaN is false, so the
            // running value is kept. Scores are read back from the layout, so float16 rounding is
            // part of the expectation.
            for (int64_t t = std::max<int64_t>(c.begin, 0); t < std::min<int64_t>(c.end, 100); ++t)
                expected = std::max(expected, float(layout.value(t)));
            EXPECT_EQ(access.max(c.begin, c.end), expected) << c.begin << "-" << c.end << " " << layout.description();
        }
    }
}

// Each case gives the tokens so far and the full set that must be forbidden for the next one. The
// sample begin separates prompt from output, and only output tokens drive the pairing rules.
TEST(TimestampRulesFilter, EnforcesTheTimestampGrammar)
{
    struct Case {
        const char* name;
        bool multilingual;
        int64_t sampleBegin;
        std::vector<int64_t> tokens;
        std::vector<float> scores;
        std::set<int64_t> expected;
    };
    // Text still has the best single token, but the time tokens win on their combined probability,
    // about 5.79 against 5.
    auto timestampsLead = textLeads();
    for (int t = 18; t < kVocabulary; ++t)
        timestampsLead[size_t(t)] = 4.0f; // log(6) + 4 > 5
    // Rules add up within a case. After 20, 1, 2 the times 18 to 20 are forbidden, leaving three;
    // with the leading timestamps they still total 4 + log(3), about 5.1, which beats 5 and
    // forbids text as well. In the text, timestamp case the text is already gone, so times 20 to
    // 23 only have to outweigh special tokens at 0.
    const Case cases[] = {
        {"first output position: only no-timestamps", false, 2, {11, 18}, textLeads(), {17}},
        {"before the first output: nothing", false, 3, {11, 18}, textLeads(), {}},
        {"one timestamp: no timestamp next", false, 2, {11, 18, 20}, textLeads(), range(18, 24, {17})},
        {"text, text: timestamps up to the last one", false, 2, {11, 18, 20, 1, 2}, textLeads(), range(18, 21, {17})},
        {"text, timestamp: no text, no earlier timestamp; then timestamps outweigh the specials", false, 2,
            {11, 18, 1, 20}, textLeads(), range(0, 20)},
        {"timestamp, timestamp: text next", false, 2, {11, 18, 1, 19, 20}, textLeads(), range(18, 24, {17})},
        {"prompt timestamps do not count", false, 2, {11, 22, 1}, textLeads(), {17}},
        {"timestamps outweigh the best text token", false, 2, {11, 18}, timestampsLead, range(0, 18)},
        {"dominance forbids text the pair rules allowed", false, 2, {11, 18, 20, 1, 2}, timestampsLead, range(0, 21)},
        {"multilingual without a task token: nothing", true, 2, {11, 12, 1, 2}, textLeads(), {}},
        {"task token at 1, sample begin 4", true, 4, {11, 14, 1, 2}, textLeads(), {17}},
        {"task token at 1, three tokens", true, 4, {11, 14, 1}, textLeads(), {}},
        {"translate at 2 starts the output at 3", true, 0, {11, 12, 13, 21}, textLeads(), range(18, 24, {17})},
        // Previous text, start of transcript, "en", transcribe, time zero:
        // the prompt's words do not hide the task token.
        {"after previous text: one timestamp, no timestamp next", true, 7, {15, 1, 2, 11, 12, 14, 18, 20}, textLeads(),
            range(18, 24, {17})},
        {"after previous text: text, text, timestamps up to the last one", true, 7, {15, 1, 2, 11, 12, 14, 18, 20, 1, 2},
            textLeads(), range(18, 21, {17})},
    };
    for (const auto& c : cases) {
        const TimestampRulesFilter filter(kSpecial, c.sampleBegin, std::nullopt, c.multilingual);
        for (const auto& logits : layouts(c.scores)) {
            const auto returned = filter.filterLogits(logits, c.tokens);
            // The filter edits the array it is given and returns that same array, so the check
            // below can read the argument.
            EXPECT_TRUE(returned.isSameArray(logits)) << c.name;
            EXPECT_EQ(forbidden(logits), c.expected) << c.name << ", " << logits.description();
        }
    }
}

// An English-only filter returns the sample begin whatever the tokens are. A multilingual one
// looks for the task token and returns the index after it, but not less than the sample begin, or
// nothing if there is no task token where it looks.
TEST(TimestampRulesFilter, FirstSampledIndex)
{
    const TimestampRulesFilter english(kSpecial, 4, 50, false);
    EXPECT_EQ(english.firstSampledIndex({}), 4);
    const TimestampRulesFilter multilingual(kSpecial, 1, std::nullopt, true);
    // Transcribe is at index 2, so output starts at 3 although the sample begin is 1.
    EXPECT_EQ(multilingual.firstSampledIndex({11, 12, 14, 18}), 3);
    EXPECT_EQ(multilingual.firstSampledIndex({14}), 1);
    EXPECT_EQ(multilingual.firstSampledIndex({11, 12, 1, 14}), std::nullopt) << "only the first three count";
    EXPECT_EQ(multilingual.firstSampledIndex({15, 1, 2, 11, 12, 14, 18}), 6) << "counted from the start of transcript";
    EXPECT_EQ(multilingual.firstSampledIndex({15, 1, 2, 11, 12, 1, 14}), std::nullopt)
        << "the three from the start of transcript";
    EXPECT_EQ(multilingual.firstSampledIndex({}), std::nullopt);
}

// Filters are held through their common interface so that both kinds share one loop. A repeated id
// has no further effect, and kVocabulary itself is one past the last valid id.
TEST(SuppressFilters, ForbidTheirTokens)
{
    struct Case {
        const char* name;
        std::shared_ptr<LogitsFiltering> filter;
        std::vector<int64_t> tokens;
        std::set<int64_t> expected;
    };
    const Case cases[] = {
        {"listed tokens at every step", std::make_shared<SuppressTokensFilter>(std::vector<int64_t>{1, 7, 7}),
            {11, 18, 1, 2, 3}, {1, 7}},
        {"ids outside the vocabulary are ignored",
            std::make_shared<SuppressTokensFilter>(std::vector<int64_t>{-1, 2, kVocabulary, 500}), {}, {2}},
        {"an empty list changes nothing", std::make_shared<SuppressTokensFilter>(std::vector<int64_t>{}), {}, {}},
        {"blank and end of text at the first output", std::make_shared<SuppressBlankFilter>(kSpecial, 2), {11, 18},
            {3, 10}},
        {"not before", std::make_shared<SuppressBlankFilter>(kSpecial, 2), {11}, {}},
        {"not after", std::make_shared<SuppressBlankFilter>(kSpecial, 2), {11, 18, 4}, {}},
    };
    // All logits start at the same finite value, so whatever reads as minus infinity was put there
    // by the filter.
    for (const auto& c : cases)
        for (const auto& logits : layouts(std::vector<float>(kVocabulary, 0.123f))) {
            c.filter->filterLogits(logits, c.tokens);
            EXPECT_EQ(forbidden(logits), c.expected) << c.name;
        }
}

// The expected sets are the gaps between the language ids, including ids at both ends of the
// vocabulary. Language 100 lies outside it and must be ignored, and with fewer tokens than the
// sample begin the filter does nothing.
TEST(LanguageLogitsFilter, LeavesOnlyLanguageTokens)
{
    struct Case {
        std::set<int64_t> languages;
        int64_t sampleBegin;
        std::vector<int64_t> tokens;
        std::set<int64_t> expected;
    };
    const Case cases[] = {
        {{12, 13, 14}, 0, {}, range(0, 12, range(15, kVocabulary))},
        {{0, 5, kVocabulary - 1}, 0, {11}, range(1, 5, range(6, kVocabulary - 1))},
        {{2, 100}, 1, {11}, range(0, 2, range(3, kVocabulary))},
        {{12}, 2, {11}, {}},
    };
    for (const auto& c : cases) {
        const LanguageLogitsFilter filter(c.languages, kVocabulary, c.sampleBegin);
        for (const auto& logits : layouts(std::vector<float>(kVocabulary, 0.123f))) {
            filter.filterLogits(logits, c.tokens);
            EXPECT_EQ(forbidden(logits), c.expected) << *c.languages.begin();
        }
    }
}
