/*
 * Checks how partial transcriptions are combined: results merged into one, their timings added up,
 * segments moved in time and printed, and word lists compared between two passes. The helpers
 * build results, runs and words with just the fields a test needs. Most expectations follow from
 * the small start and duration values passed in, so these can be traced by hand.
 */
#include "Quarlek/Results/TranscriptionUtilities.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace quarlek;

namespace {

TranscriptionSegment timedSegment(float start, float end, std::string text = {})
{
    TranscriptionSegment segment;
    segment.start = start;
    segment.end = end;
    segment.text = std::move(text);
    return segment;
}

// Each result gets a seek time of 5.0, so the merge test can show that the merged result does not
// carry it over.
std::shared_ptr<TranscriptionResult> result(std::string text, std::vector<TranscriptionSegment> segments,
    std::string language, TranscriptionTimings timings = {})
{
    return std::make_shared<TranscriptionResult>(std::move(text), std::move(segments), std::move(language), timings, 5.0f);
}

TranscriptionTimings ran(double start, double seconds)
{
    TranscriptionTimings timings;
    timings.pipelineStart = start;
    timings.fullPipeline = seconds;
    return timings;
}

// Each word lasts one second and has no tokens, so two words differ only in text and start.
WordTiming spoken(std::string word, float start = 0) { return WordTiming{std::move(word), {}, start, start + 1, 1}; }

} // namespace

TEST(TranscriptionUtilities, MergingJoinsTextsAndNumbersSegmentsByPosition)
{
    const auto a = result("A", {timedSegment(0, 1), timedSegment(1, 2)}, "de");
    const auto b = result("B", {timedSegment(30, 31), timedSegment(31, 32)}, "fr");

    const auto merged = TranscriptionUtilities::mergeTranscriptionResults({a, nullptr, b});
    // Texts are joined with single spaces, and the absent middle result still takes part as an
    // empty string, hence two spaces.
    EXPECT_EQ(merged->text.get(), "A  B") << "an absent result leaves its empty text";
    EXPECT_EQ(merged->language.get(), "de");
    EXPECT_FALSE(merged->seekTime.get());
    std::vector<int64_t> ids;
    std::vector<float> starts;
    for (const auto& segment : merged->segments.get()) {
        ids.push_back(segment.id);
        starts.push_back(segment.start);
    }
    // An id is the place of the result among those present plus the place of the segment within
    // it: 0+0, 0+1, 1+0, 1+1. Ids can therefore repeat after a merge and must not serve as unique
    // keys.
    EXPECT_EQ(ids, (std::vector<int64_t>{0, 1, 1, 2}));
    EXPECT_EQ(starts, (std::vector<float>{0, 1, 30, 31})) << "times are not shifted";

    const auto confirmed = TranscriptionUtilities::mergeTranscriptionResults({a, b}, std::vector{spoken("Hello"), spoken(" world")});
    // Confirmed words replace the texts of the results. They are joined without a separator,
    // because each word carries its own leading space.
    EXPECT_EQ(confirmed->text.get(), "Hello world");

    const auto empty = TranscriptionUtilities::mergeTranscriptionResults({});
    EXPECT_EQ(empty->text.get(), "");
    EXPECT_TRUE(empty->segments.get().empty());
    EXPECT_EQ(empty->language.get(), "en");
    TranscriptionTimings zero;
    // These fields do not start at zero in a default record, so they are cleared to match what
    // merging nothing gives.
    zero.pipelineStart = zero.firstTokenTime = zero.inputAudioSeconds = 0;
    EXPECT_EQ(empty->timings.get(), zero);
}

TEST(TranscriptionUtilities, MergedTimingsCountParallelRunsOnce)
{
    struct Case {
        TranscriptionTimings first, second;
        double fullPipeline;
    };
    // The merged length is the smaller of the summed durations and the span from first start to
    // last end. Starts of 100 and 105 give min(20, 115 - 100) = 15; starts of 100 and 130 give
    // min(20, 40) = 20.
    const std::vector<Case> cases{
        {ran(100, 10), ran(100, 10), 10},
        {ran(100, 10), ran(110, 10), 20},
        {ran(100, 10), ran(105, 10), 15},
        {ran(100, 10), ran(130, 10), 20}, // a gap between runs is not counted
    };
    for (const auto& c : cases) {
        const auto merged = TranscriptionUtilities::mergeTranscriptionResults(
            {result("", {}, "en", c.first), result("", {}, "en", c.second)});
        EXPECT_DOUBLE_EQ(merged->timings.get().fullPipeline, c.fullPipeline);
        EXPECT_DOUBLE_EQ(merged->timings.get().pipelineStart, 100);
    }

    // The second run starts earlier, so a merge that simply trusted list order would fail. Start
    // and first token take the earliest value, model loading the largest, encoding and loop counts
    // the sum.
    TranscriptionTimings first = ran(100, 10), second = ran(90, 5);
    first.firstTokenTime = 102;
    second.firstTokenTime = 95;
    first.modelLoading = 3;
    second.modelLoading = 7;
    first.encoding = 1.5;
    second.encoding = 2;
    first.totalDecodingLoops = 40;
    second.totalDecodingLoops = 2;
    first.encoderSpecializationTime = second.encoderSpecializationTime = 4;
    const auto merged = TranscriptionUtilities::mergeTranscriptionResults(
        {result("", {}, "en", first), result("", {}, "en", second)})->timings.get();
    EXPECT_EQ(merged.pipelineStart, 90);
    EXPECT_EQ(merged.firstTokenTime, 95);
    EXPECT_EQ(merged.modelLoading, 7);
    EXPECT_EQ(merged.encoding, 3.5);
    EXPECT_EQ(merged.totalDecodingLoops, 42);
    // Two default lengths of 0.001 s added together.
    EXPECT_EQ(merged.inputAudioSeconds, 0.002);
    // Not every field is carried over: both inputs hold 4, yet the merged value is 0.
    EXPECT_EQ(merged.encoderSpecializationTime, 0);
    EXPECT_EQ(merged.fullPipeline, 15) << "min(10 + 5, 110 - 90)";
}

TEST(TranscriptionUtilities, SegmentsMoveAndPrint)
{
    auto segment = timedSegment(1.0f, 2.0f, " Hello");
    segment.words = std::vector{spoken(" Hello", 1.0f)};
    const auto moved = TranscriptionUtilities::updateSegmentTimings(segment, 30.0f);
    // The seek position is in samples: 30 s at 16000 per second is 480000.
    EXPECT_EQ(moved.seek, 480000);
    EXPECT_FLOAT_EQ(moved.start, 31.0f);
    EXPECT_FLOAT_EQ(moved.end, 32.0f);
    // The words move with their segment; otherwise their times would fall outside it.
    EXPECT_FLOAT_EQ((*moved.words)[0].start, 31.0f);
    EXPECT_FLOAT_EQ((*moved.words)[0].end, 32.0f);
    EXPECT_EQ(moved.text, segment.text);

    const std::vector segments{timedSegment(0, 2.4f, " Hello"), timedSegment(29.995f, 31.0f, "x")};
    EXPECT_EQ(TranscriptionUtilities::formatSegments(segments, true),
        (std::vector<std::string>{"[0.00 --> 2.40]  Hello", "[30.00 --> 31.00] x"}));
    EXPECT_EQ(TranscriptionUtilities::formatSegments(segments, false), (std::vector<std::string>{" Hello", "x"}));
}

TEST(TranscriptionUtilities, CommonWordPrefixIgnoresCaseAndPunctuation)
{
    const std::vector<WordTiming> before{spoken("Hello,"), spoken(" world")};
    const std::vector<WordTiming> after{spoken("hello", 5), spoken(" World!", 6), spoken(" again", 7)};
    const auto prefix = TranscriptionUtilities::findLongestCommonPrefix(before, after);
    ASSERT_EQ(prefix.size(), 2u);
    // Both lists match after normalising, so the start time is what shows which list was returned.
    EXPECT_EQ(prefix[0].start, 5) << "the words come from the second list";
    // The suffix is what remains of the second list after the common prefix.
    EXPECT_EQ(TranscriptionUtilities::findLongestDifferentSuffix(before, after),
        std::vector<WordTiming>{spoken(" again", 7)});

    // Comparison stops at the first mismatch, so the shared " world" does not count and the whole
    // second list is the suffix.
    const std::vector<WordTiming> differing{spoken("Goodbye"), spoken(" world")};
    EXPECT_TRUE(TranscriptionUtilities::findLongestCommonPrefix(differing, after).empty());
    EXPECT_EQ(TranscriptionUtilities::findLongestDifferentSuffix(differing, after), after);
}

TEST(TranscriptionUtilities, FailedBatchItemsBecomeAbsentLists)
{
    const auto a = result("A", {}, "en");
    // Three outcomes: a result, a failure, and a success that produced nothing. The output keeps
    // one entry per item in the same order, so callers can match lists to inputs by index.
    const auto lists = TranscriptionUtilities::optionalResultLists(
        {{{a}, nullptr}, {{}, std::make_exception_ptr(std::runtime_error("failed"))}, {{}, nullptr}});
    ASSERT_EQ(lists.size(), 3u);
    EXPECT_EQ(lists[0], std::vector{a});
    // A failure becomes an absent list, while the empty success below stays a present, empty one,
    // so the two can be told apart.
    EXPECT_FALSE(lists[1]);
    EXPECT_EQ(lists[2], std::vector<std::shared_ptr<TranscriptionResult>>{});
}
