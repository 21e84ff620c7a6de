/*
 * Feeds hand-written token lists to findSeekPointAndSegments and compares the returned seek
 * position and segments with worked-out values. The tests go through seek(), which takes a
 * DecodingResult from resultOf() and adds the special-token ids and a tokenizer shared by the
 * whole file. Positions are in samples at 16000 per second while segment times are in seconds, so
 * 40000 samples stand for 2.5 s. The shared tokenizer also remembers what it decoded, which the
 * last test reads after clearing it.
 */
#include "ScriptedTokenizer.h"

#include "Quarlek/Segmenting/SegmentSeeker.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quarlek;
using testsupport::ScriptedTokenizer;

namespace {

constexpr int64_t A = 1, B = 2, C = 3, D = 4;

// One tokenizer serves all the tests and its record of decoded lists grows from one to the next,
// so a test that reads the record has to clear it first. That works through a const reference
// because the record is mutable.
const ScriptedTokenizer& words()
{
    static const ScriptedTokenizer tokenizer({{A, " A"}, {B, " B"}, {C, " C"}, {D, " D"}});
    return tokenizer;
}

int64_t ts(double seconds) { return words().timestamp(seconds); }

DecodingResult resultOf(std::vector<int64_t> tokens)
{
    DecodingResult result;
    // Each position gets its own value, -0.1, -0.2, -0.3 and so on, so a slice taken at the wrong
    // offset shows up. The loop has to run before the tokens are moved into the result.
    for (std::size_t i = 0; i < tokens.size(); ++i)
        result.tokenLogProbs.push_back({{tokens[i], -0.1f * float(i + 1)}});
    result.tokens = std::move(tokens);
    result.avgLogProb = -0.3f;
    result.noSpeechProb = 0.1f;
    result.temperature = 0.2f;
    result.compressionRatio = 1.5f;
    return result;
}

SeekPointAndSegments seek(const DecodingResult& result, const DecodingOptions& options = {},
    int64_t allSegmentsCount = 0, int64_t currentSeek = 0, int64_t segmentSize = 480000)
{
    const auto& special = words().specialTokens();
    return SegmentSeeker().findSeekPointAndSegments(result, options, allSegmentsCount, currentSeek, segmentSize, 16000,
        special.timeTokenBegin, special.specialTokenBegin, words());
}

struct ExpectedSegment {
    float start;
    float end;
    std::vector<int64_t> tokens;
};

} // namespace

TEST(SegmentSeeker, TimestampPairsCutTheWindowIntoSegments)
{
    const int64_t end = words().specialTokens().endToken;
    struct Case {
        const char* name;
        std::vector<int64_t> tokens;
        int64_t nextSeek;
        std::vector<ExpectedSegment> segments;
    };
    // Two timestamps in a row cut the list: the first closes a segment, the second opens the next.
    // {0, A, 1, 1, B, 2.5} yields one segment and a next seek of 1 * 16000; with one more token
    // after 2.5 the tail is closed too and the seek becomes 2.5 * 16000 = 40000. Text that runs to
    // the end has no closing timestamp, so its segment ends where it starts, at 1.0.
    const std::vector<Case> cases{
        {"no tokens: the whole window", {}, 480000, {{0.0f, 30.0f, {}}}},
        {"no pair: one segment to the last timestamp, the window consumed", {ts(0), A, B, ts(2.4)}, 480000,
            {{0.0f, 2.4f, {ts(0), A, B, ts(2.4)}}}},
        {"a pair, then an open tail: the tail waits for the next window", {ts(0), A, ts(1), ts(1), B, ts(2.5)}, 16000,
            {{0.0f, 1.0f, {ts(0), A, ts(1)}}}},
        {"a single timestamp before the last token closes the last segment",
            {ts(0), A, ts(1), ts(1), B, ts(2.5), end}, 40000,
            {{0.0f, 1.0f, {ts(0), A, ts(1)}}, {1.0f, 2.5f, {ts(1), B, ts(2.5)}}}},
        {"text to the end: a last segment and the window consumed", {ts(0), A, ts(1), ts(1), B, C, D}, 480000,
            {{0.0f, 1.0f, {ts(0), A, ts(1)}}, {1.0f, 1.0f, {ts(1), B, C, D}}}},
        {"a run of three timestamps cuts twice", {ts(0), A, ts(1), ts(1.5), ts(1.5), B, ts(2), ts(2)}, 32000,
            {{0.0f, 1.0f, {ts(0), A, ts(1)}}, {1.5f, 1.5f, {ts(1.5)}}, {1.5f, 2.0f, {ts(1.5), B, ts(2)}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = resultOf(c.tokens);
        const auto [nextSeek, segments] = seek(result);
        EXPECT_EQ(nextSeek, c.nextSeek);
        ASSERT_TRUE(segments);
        ASSERT_EQ(segments->size(), c.segments.size());
        // Segments take the tokens without gaps from the first one on, so the sizes of the earlier
        // segments add up to the place where the next slice starts in the result.
        std::size_t offset = 0;
        for (std::size_t i = 0; i < c.segments.size(); ++i) {
            const auto& segment = (*segments)[i];
            EXPECT_EQ(segment.id, int64_t(i));
            EXPECT_FLOAT_EQ(segment.start, c.segments[i].start) << i;
            EXPECT_FLOAT_EQ(segment.end, c.segments[i].end) << i;
            EXPECT_EQ(segment.tokens, c.segments[i].tokens) << i;
            // The log-probabilities are sliced with the tokens.
            ASSERT_EQ(segment.tokenLogProbs.size(), segment.tokens.size());
            for (std::size_t t = 0; t < segment.tokens.size(); ++t)
                EXPECT_EQ(segment.tokenLogProbs[t], result.tokenLogProbs[offset + t]);
            offset += segment.tokens.size();
            EXPECT_EQ(segment.text, words().decode(segment.tokens));
            EXPECT_EQ(segment.temperature, 0.2f);
            EXPECT_EQ(segment.avgLogprob, -0.3f);
            EXPECT_EQ(segment.compressionRatio, 1.5f);
            EXPECT_EQ(segment.noSpeechProb, 0.1f);
            // Finding segments leaves the word timings unset, which differs from an empty list of
            // words.
            EXPECT_FALSE(segment.words);
        }
    }
}

// The last window of a recording is mostly padding, and a real model may put
// a timestamp in it ("<|0.00|> [BLANK_AUDIO] <|10.00|>" after 1.48 s of
// sound): no time goes past the window's own samples.
TEST(SegmentSeeker, NoTimeGoesPastTheEndOfAShortWindow)
{
    const int64_t end = words().specialTokens().endToken;
    struct Case {
        const char* name;
        std::vector<int64_t> tokens;
        int64_t segmentSize;
        int64_t nextSeek;
        std::vector<std::pair<float, float>> times;
    };
    // The window starts at 1040000 / 16000 = 65 s. One of 23680 samples lasts 1.48 s, so a
    // timestamp of 10 s is held to 66.48 and the seek to the window's end. In the third row even a
    // start is held: 2.5 s in a 2 s window becomes 67. In the last row 1.5 s lies inside, so the
    // seek follows it by 24000 samples.
    const std::vector<Case> cases{
        {"no pair, a timestamp past the end", {ts(0), A, ts(10), end}, 23680, 1040000 + 23680, {{65.0f, 66.48f}}},
        {"a pair, the last segment past the end", {ts(0), A, ts(1), ts(1), B, ts(3), end}, 32000, 1040000 + 32000,
            {{65.0f, 66.0f}, {66.0f, 67.0f}}},
        {"a segment starting past the end", {ts(0), A, ts(1), ts(2.5), ts(2.5), B, ts(4), end}, 32000, 1040000 + 32000,
            {{65.0f, 66.0f}, {67.0f, 67.0f}, {67.0f, 67.0f}}},
        {"times inside the window stay", {ts(0), A, ts(1), ts(1), B, ts(1.5), end}, 32000, 1040000 + 24000,
            {{65.0f, 66.0f}, {66.0f, 66.5f}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [nextSeek, segments] = seek(resultOf(c.tokens), {}, 0, 1040000, c.segmentSize);
        EXPECT_EQ(nextSeek, c.nextSeek);
        ASSERT_TRUE(segments);
        ASSERT_EQ(segments->size(), c.times.size());
        for (std::size_t i = 0; i < c.times.size(); ++i) {
            EXPECT_FLOAT_EQ((*segments)[i].start, c.times[i].first) << i;
            EXPECT_FLOAT_EQ((*segments)[i].end, c.times[i].second) << i;
        }
    }
}

TEST(SegmentSeeker, SegmentsArePlacedAfterTheWindowStartAndNumberedOn)
{
    // 480000 samples are 30 s, so 1.0 and 2.5 become 31.0 and 32.5, and a count of seven earlier
    // segments makes 7 the first new id. The token after 2.5 closes the second segment.
    const auto [nextSeek, segments] = seek(resultOf({ts(0), A, ts(1), ts(1), B, ts(2.5), 50257}), {}, 7, 480000);
    EXPECT_EQ(nextSeek, 480000 + 40000);
    ASSERT_EQ(segments->size(), 2u);
    EXPECT_EQ((*segments)[0].id, 7);
    EXPECT_EQ((*segments)[1].id, 8);
    EXPECT_EQ((*segments)[1].seek, 480000);
    EXPECT_FLOAT_EQ((*segments)[1].start, 31.0f);
    EXPECT_FLOAT_EQ((*segments)[1].end, 32.5f);
}

TEST(SegmentSeeker, ASilentWindowHasNoSegments)
{
    struct Case {
        std::optional<float> noSpeechThreshold;
        std::optional<float> logProbThreshold;
        float avgLogProb;
        bool silent;
    };
    // The no-speech probability is 0.9 in each row. A window is silent when that exceeds its
    // threshold and the average log-probability does not exceed its own. Without a log-probability
    // threshold nothing can override (third row); without a no-speech threshold the test is off
    // (fourth row).
    const std::vector<Case> cases{
        {0.6f, -1.0f, -0.5f, false}, // a confident decoding overrides the no-speech probability
        {0.6f, -1.0f, -1.5f, true},
        {0.6f, std::nullopt, -0.5f, true},
        {std::nullopt, -1.0f, -1.5f, false},
        {0.95f, -1.0f, -1.5f, false},
    };
    for (const auto& c : cases) {
        auto result = resultOf({ts(0), A, ts(1)});
        result.noSpeechProb = 0.9f;
        result.avgLogProb = c.avgLogProb;
        const DecodingOptions options{.logProbThreshold = c.logProbThreshold, .noSpeechThreshold = c.noSpeechThreshold};
        const auto [nextSeek, segments] = seek(result, options, 0, 160000);
        EXPECT_EQ(!segments, c.silent) << c.avgLogProb;
        // The seek is the same either way: a silent window is skipped whole, and {0, A, 1} has no
        // pair to cut at, so it is consumed whole as well.
        EXPECT_EQ(nextSeek, 160000 + 480000);
    }
}

TEST(SegmentSeeker, SkippingSpecialTokensOnlyChangesTheText)
{
    const int64_t start = words().specialTokens().startOfTranscriptToken;
    const std::vector<int64_t> tokens{start, ts(0), A, ts(1), ts(1), B, ts(2)};
    for (const bool skip : {false, true}) {
        words().decoded.clear();
        const auto [nextSeek, segments] = seek(resultOf(tokens), DecodingOptions{.skipSpecialTokens = skip});
        ASSERT_EQ(segments->size(), 1u);
        EXPECT_EQ((*segments)[0].tokens, (std::vector<int64_t>{start, ts(0), A, ts(1)}));
        // Skipping removes the start token and both timestamps before decoding, which leaves {A},
        // while the segment keeps its four tokens. The record must hold exactly one list: the tail
        // from the second ts(1) on waits for the next window and is not decoded.
        const std::vector<int64_t> decoded = skip ? std::vector<int64_t>{A} : (*segments)[0].tokens;
        EXPECT_EQ(words().decoded, std::vector<std::vector<int64_t>>{decoded});
        EXPECT_EQ((*segments)[0].text, skip ? " A" : "<|50258|><|0.00|> A<|1.00|>");
    }
}
