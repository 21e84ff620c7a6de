/*
 * Tests the decisions that turn per-chunk probabilities into speech ranges, both over a finished
 * recording and chunk by chunk, without a model. Expected positions are in samples at 16 kHz, with
 * chunks of 4096 and a padding of 1600. The offline tests cover closing, splitting and discarding
 * segments and the checks on their settings. The streaming test feeds each returned state into the
 * next call, which is how the detector remembers open speech and running quiet.
 */
#include "ZerrantAudio/VAD/VadSegmentation.h"
#include "ZerrantAudio/VAD/VadStreaming.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

using namespace zerrant;

TEST(VadSegmentation, SpeechRangesOfTheWorkedExamples)
{
    const VadSegmentationConfig defaults;
    struct Case {
        std::vector<float> probabilities;
        int64_t total;
        std::vector<SampleSpan> expected;
    };
    std::vector<float> twentySeconds(79, 0.9f);
    // Four quiet chunks close a segment but three do not. In the long case no quiet exists to
    // split at, so the first range ends at 53 × 4096 + 1600 = 218688 and the next starts at 54 ×
    // 4096 - 1600 = 219584. Its end is the real total of 320000, not 79 full chunks. The last two
    // cases bracket the shortest speech kept: 2000 samples are dropped, 2400 pass.
    const Case cases[] = {
        {{0.9f, 0.1f, 0.1f, 0.1f, 0.1f, 0.9f}, 24576, {{0, 5696}, {18880, 24576}}},
        {{0.9f, 0.9f, 0.1f, 0.1f, 0.1f, 0.9f}, 24576, {{0, 24576}}},
        {{0.9f, 0.8f, 0.75f, 0.72f, 0.71f, 0.8f}, 24576, {{0, 24576}}}, // between the thresholds: still speech
        {{0.8f, 0.75f, 0.8f}, 12288, {}},                               // nothing reaches 0.85
        {twentySeconds, 320000, {{0, 218688}, {219584, 320000}}},
        {{}, 0, {}},
        {{0.1f, 0.2f}, 8192, {}},
        // Speech in the last chunk only, 2000 samples long: below the minimum.
        {{0.1f, 0.1f, 0.9f}, 8192 + 2000, {}},
        {{0.1f, 0.1f, 0.9f}, 8192 + 2400, {{8192 - 1600, 10592}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.probabilities));
        EXPECT_EQ(speechRanges(c.probabilities, c.total, defaults, 0.85f), c.expected);
    }
}

TEST(VadSegmentation, SplitsALongSegmentAtItsBestSilence)
{
    // Two silences before the limit: a longer one whose lowest probability is
    // 0.5, a shorter one down to 0.2. At chunk 53 the segment passes the limit
    // and splits at the deeper one, although it is shorter.
    std::vector<float> probabilities(60, 0.9f);
    probabilities[20] = 0.5f;
    probabilities[21] = 0.5f;
    probabilities[40] = 0.2f;
    // Neither quiet stretch is long enough to end the speech by itself, so both stay mere
    // candidates until the limit is passed. The range after the split begins at the end of the
    // chosen silence, chunk 41, less the padding.
    const auto ranges = speechRanges(probabilities, 60 * 4096, VadSegmentationConfig{}, 0.85f);
    ASSERT_EQ(ranges.size(), 2u);
    EXPECT_EQ(ranges[0], (SampleSpan{0, 40 * 4096 + 1600}));
    EXPECT_EQ(ranges[1], (SampleSpan{41 * 4096 - 1600, 60 * 4096}));

    // Without a preferred candidate: the longest, or with the flag off the latest.
    probabilities[40] = 0.5f;
    VadSegmentationConfig latest;
    // With both silences at 0.5 the two-chunk one at 20 wins by length. With the flag off, the one
    // at 40 wins by position.
    EXPECT_EQ(speechRanges(probabilities, 60 * 4096, latest, 0.85f)[0].end, 20 * 4096 + 1600);
    latest.useMaxPossibleSilenceAtMaxSpeech = false;
    EXPECT_EQ(speechRanges(probabilities, 60 * 4096, latest, 0.85f)[0].end, 40 * 4096 + 1600);
}

TEST(VadSegmentation, ThresholdsAndValidation)
{
    VadSegmentationConfig config;
    // Without an explicit lower threshold it lies 0.15 below the upper one, but never under 0.01,
    // as 0.1 - 0.15 would be.
    EXPECT_EQ(config.thresholds(0.85f), std::make_pair(0.85f, 0.85f - 0.15f));
    EXPECT_EQ(config.thresholds(0.1f).second, 0.01f);
    config.negativeThreshold = 0.5f;
    // An explicit lower threshold reverses the derivation: the upper becomes 0.5 + 0.15 = 0.65 and
    // the 0.85 passed in is ignored. From 0.9 the sum would be 1.05, so it is capped at 1.
    EXPECT_FLOAT_EQ(config.thresholds(0.85f).first, 0.65f);
    EXPECT_EQ(config.thresholds(0.85f).second, 0.5f);
    config.negativeThreshold = 0.9f;
    EXPECT_EQ(config.thresholds(0.85f).first, 1.0f);

    // Each call starts from the defaults and breaks one field, so a throw can be traced to that
    // field. The returned closure owns its copy of the settings.
    const auto refused = [](auto change) {
        VadSegmentationConfig c;
        change(c);
        return [c] { c.validate(); };
    };
    EXPECT_NO_THROW(VadSegmentationConfig{}.validate());
    VadSegmentationConfig unlimited;
    // Infinity is valid for the maximum alone of the durations tried here, and means no limit. A
    // finite 1e300 seconds is refused, as its sample count would not fit in 64 bits.
    unlimited.maxSpeechDuration = std::numeric_limits<double>::infinity();
    EXPECT_NO_THROW(unlimited.validate());
    EXPECT_THROW(refused([](auto& c) { c.maxSpeechDuration = 0; })(), std::invalid_argument);
    EXPECT_THROW(refused([](auto& c) { c.minSpeechDuration = -0.1; })(), std::invalid_argument);
    // NaN compares false with everything, so a plain "less than zero" test would let it through.
    EXPECT_THROW(refused([](auto& c) { c.speechPadding = std::nan(""); })(), std::invalid_argument);
    EXPECT_THROW(refused([](auto& c) { c.minSilenceDuration = 1e300; })(), std::invalid_argument);
    EXPECT_THROW(refused([](auto& c) { c.silenceThresholdForSplit = 1.5f; })(), std::invalid_argument);
    EXPECT_THROW(refused([](auto& c) { c.negativeThreshold = -0.1f; })(), std::invalid_argument);
    EXPECT_NO_THROW(refused([](auto& c) { c.negativeThreshold = 0.0f; })());
}

TEST(VadStreaming, EventsOfTheWorkedExamples)
{
    struct Case {
        std::vector<float> probabilities;
        // Per chunk: the event's kind and sample, or none.
        std::vector<std::optional<std::pair<VadStreamEvent::Kind, int64_t>>> events;
    };
    using K = VadStreamEvent::Kind;
    // Quiet that is interrupted by 0.75 keeps its starting point, since that lies between the
    // thresholds, while 0.9 resets it: the three quiet chunks after it are too few to end the
    // speech. A start is moved back by the padding, 8192 - 1600 = 6592, but not below 0.
    const Case cases[] = {
        {{0.9f, 0.1f, 0.1f, 0.1f, 0.1f}, {std::pair{K::speechStart, 0}, {}, {}, {}, std::pair{K::speechEnd, 5696}}},
        {{0.9f, 0.1f, 0.75f, 0.1f, 0.1f}, {std::pair{K::speechStart, 0}, {}, {}, {}, std::pair{K::speechEnd, 5696}}},
        {{0.9f, 0.1f, 0.9f, 0.1f, 0.1f, 0.1f}, {std::pair{K::speechStart, 0}, {}, {}, {}, {}, {}}},
        {{0.1f, 0.1f, 0.9f}, {{}, {}, std::pair{K::speechStart, 6592}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.probabilities));
        auto state = makeStreamState();
        for (size_t i = 0; i < c.probabilities.size(); ++i) {
            const auto result = decideStreamingChunk(state, c.probabilities[i], 4096, 0.85f, 0.7f, 1600, 12000, true, 1);
            if (c.events[i]) {
                ASSERT_TRUE(result.event) << i;
                EXPECT_EQ(result.event->kind, c.events[i]->first) << i;
                EXPECT_EQ(result.event->sampleIndex, c.events[i]->second) << i;
            } else {
                EXPECT_FALSE(result.event) << i;
            }
            // The position advances on every chunk, with or without an event, because later sample
            // indexes are computed from it.
            EXPECT_EQ(result.state.processedSamples, 4096 * static_cast<int64_t>(i + 1));
            state = result.state;
        }
    }

    auto state = makeStreamState();
    auto start = decideStreamingChunk(state, 0.9f, 4096, 0.85f, 0.7f, 1600, 12000, true, 1);
    EXPECT_EQ(start.event->time, 0.0);
    state = start.state;
    VadStreamResult end;
    // The speech ends only on the fourth quiet chunk, so the last result of the loop carries the
    // event.
    for (int i = 0; i < 4; ++i) {
        end = decideStreamingChunk(state, 0.1f, 4096, 0.85f, 0.7f, 1600, 12000, true, 1);
        state = end.state;
    }
    ASSERT_TRUE(end.event);
    EXPECT_EQ(end.event->time, 0.4); // 0.356 to one place
    // With seconds switched off the event still occurs but has no time.
    EXPECT_FALSE(decideStreamingChunk(makeStreamState(), 0.9f, 1000, 0.85f, 0.7f, 1600, 12000, false, 1).event->time);
    // The counter moves by the actual chunk length, 1000 here, not by a fixed 4096.
    EXPECT_EQ(decideStreamingChunk(makeStreamState(), 0.1f, 1000, 0.85f, 0.7f, 1600, 12000, false, 1).state.processedSamples, 1000);
}
