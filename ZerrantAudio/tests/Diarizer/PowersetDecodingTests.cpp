/*
 * Checks how class scores per frame become speaker slot weights, and how those weights are
 * resampled to another frame count. Decoding picks the best class of each frame, looks up its
 * slots in the powerset table and adds the frame to a Statistics object that the caller passes in;
 * the log functions later print from that object. The interpolator is built for one pair of
 * lengths and then applied to inputs of that length.
 */
#include "ZerrantAudio/Diarizer/Offline/FrameWeightInterpolator.h"
#include "ZerrantAudio/Diarizer/Offline/PowersetDecoding.h"
#include "ZerrantAudio/Logging/AppLogger.h"

#include "Platform/Log/Logging.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>

using namespace zerrant;
namespace decoding = zerrant::PowersetDecoding;

namespace {

// Scores of one frame: `high` for the listed classes, -5 elsewhere.
std::vector<float> frameScores(int64_t classes, std::initializer_list<int64_t> winners, float high = 5.0F)
{
    // The winners share one score, so listing two classes makes an exact tie.
    std::vector<float> row(static_cast<size_t>(classes), -5.0F);
    for (const auto k : winners)
        row[k] = high;
    return row;
}

std::vector<std::string> captured(std::vector<platform::LogRecord>& records)
{
    std::vector<std::string> texts;
    for (const auto& record : records)
        texts.push_back(record.message);
    // Clearing the records lets the next call return only the lines logged in between.
    records.clear();
    return texts;
}

} // namespace

TEST(PowersetDecoding, FramesDecideTheirSlotsByTheBestClass)
{
    struct Case {
        const char* name;
        std::vector<float> row;
        std::vector<float> weights;
        bool speech;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The NaN sits at class 0, where a search for the maximum begins. Every comparison with NaN is
    // false, so a search that took it as its first best would stay at class 0 and miss class 3.
    std::vector<float> nanFirst = frameScores(7, {3});
    nanFirst[0] = nan;
    const Case cases[] = {
        {"class 0", frameScores(7, {0}), {0, 0, 0}, false},
        {"tie of 2 and 4 goes to 2", frameScores(7, {2, 4}), {0, 1, 0}, true},
        {"class 6", frameScores(7, {6}), {0, 1, 1}, true},
        {"NaN never wins", nanFirst, {0, 0, 1}, true},
        {"ninth class counts as the last entry", frameScores(9, {8}), {1, 1, 1}, true},
    };
    for (const auto& test : cases) {
        // Fresh statistics for each case, because decodeWindow adds to what they already hold.
        decoding::Statistics statistics(decoding::powerset().size());
        const auto classes = static_cast<int64_t>(test.row.size());
        const auto window = decoding::decodeWindow(test.row, 1, classes, decoding::powerset(), 0.5F, statistics);
        const auto row = window.speakerWeights.row(0);
        EXPECT_EQ(std::vector<float>(row.begin(), row.end()), test.weights) << test.name;
        EXPECT_EQ(statistics.speechFrames, test.speech ? 1 : 0) << test.name;
        // The log-probabilities keep every model class, also a ninth one that has no entry of its
        // own in the table.
        EXPECT_EQ(window.logProbs.columns(), classes) << test.name;
    }
    // Class 8 lies outside the eight counters. The frame still decodes as speech above, but no
    // class count takes it, so the counts add up to 0.
    decoding::Statistics statistics(8);
    decoding::decodeWindow(frameScores(9, {8}), 1, 9, decoding::powerset(), 0.5F, statistics);
    EXPECT_EQ(std::accumulate(statistics.classCounts.begin(), statistics.classCounts.end(), int64_t{0}), 0);
}

TEST(PowersetDecoding, LogProbabilitiesAndStatistics)
{
    // Scores that are already log-probabilities come back unchanged.
    const std::vector<float> logProbs{std::log(0.96F), std::log(0.01F), std::log(0.01F), std::log(0.01F), std::log(0.01F)};
    std::vector<float> scores = logProbs;
    // The second frame gives its 0.96 to class 1, so one frame is silent and one is speech.
    scores.insert(scores.end(), {std::log(0.01F), std::log(0.96F), std::log(0.01F), std::log(0.01F), std::log(0.01F)});
    decoding::Statistics statistics(8);
    const auto window = decoding::decodeWindow(scores, 2, 5, decoding::powerset(), 0.5F, statistics);
    for (int64_t k = 0; k < 5; ++k)
        EXPECT_NEAR(window.logProbs.at(0, k), logProbs[k], 1e-5);
    // There is one counter per table entry, eight in all, although these scores have five classes.
    EXPECT_EQ(statistics.classCounts, (std::vector<int64_t>{1, 1, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(statistics.speechFrames, 1);
    EXPECT_NEAR(statistics.winningProbabilityMax, 0.96F, 1e-5);
    // 0.96 reaches the first five thresholds.
    EXPECT_EQ(statistics.histogram, (std::array<int64_t, 9>{1, 1, 1, 1, 1, 0, 0, 0, 0}));
    // Only the speech frame adds its class 0 probability; the silent frame's 0.96 would otherwise
    // bring the sum to 0.97.
    EXPECT_NEAR(statistics.emptyClassProbabilitySum, 0.01, 1e-5);
    EXPECT_EQ(statistics.maskSpeechFrames, 1);

    // Reaching the threshold is enough: at 0.0 the silent frame's zero weights count as well,
    // which makes 2. At 1.5 even a slot weight of 1 falls short.
    for (const auto& [threshold, expected] : {std::pair{0.0F, 2}, std::pair{1.5F, 0}}) {
        decoding::Statistics s(8);
        decoding::decodeWindow(scores, 2, 5, decoding::powerset(), threshold, s);
        EXPECT_EQ(s.maskSpeechFrames, expected) << threshold;
    }

    EXPECT_NEAR(decoding::logSumExp(std::vector<float>{0, 0}), std::log(2.0F), 1e-6);
    // An empty sum is 0, and its logarithm is minus infinity.
    EXPECT_EQ(decoding::logSumExp({}), -std::numeric_limits<float>::infinity());
}

TEST(PowersetDecoding, RunLogLines)
{
    std::vector<platform::LogRecord> records;
    platform::ScopedLogSink sink([&](const platform::LogRecord& record) { records.push_back(record); });
    const AppLogger logger("OfflineSegmentation");

    decoding::Statistics silent(8);
    std::vector<float> scores;
    for (int f = 0; f < 4; ++f) {
        // Scores of 20 against -5 leave the six other classes about 8e-11 of the probability
        // together, so the averages print as 1.000 and 0.000.
        const auto row = frameScores(7, {0}, 20.0F);
        scores.insert(scores.end(), row.begin(), row.end());
    }
    decoding::decodeWindow(scores, 4, 7, decoding::powerset(), 0.5F, silent);
    decoding::logStatistics(silent, 1, 4, 0.5, logger);
    // Without a speech frame there are just two lines: the winner, distribution and empty-class
    // lines have nothing to average.
    EXPECT_EQ(captured(records),
        (std::vector<std::string>{"Segmentation histogram: speechFrames=0 totalFrames=4 speechRatio=0.000 avgNonSpeechProb=1.000",
            "Segmentation mask speech frames = 0 / 4 (ratio=0.000, speechSeconds≈0.0s)"}));

    decoding::Statistics speaking(8);
    scores.clear();
    for (int f = 0; f < 12; ++f) {
        const auto row = frameScores(7, {1}, 20.0F);
        scores.insert(scores.end(), row.begin(), row.end());
    }
    const auto window = decoding::decodeWindow(scores, 12, 7, decoding::powerset(), 0.5F, speaking);
    // Twelve frames of 0.25 s make the 3.0 s in the mask line.
    decoding::logStatistics(speaking, 1, 12, 0.25, logger);
    decoding::logFirstWindowCounts(window.speakerWeights, 0.5F, logger);
    const auto lines = captured(records);
    // Five lines come from logStatistics and the sixth from logFirstWindowCounts.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[1], "Segmentation mask speech frames = 12 / 12 (ratio=1.000, speechSeconds≈3.0s)");
    EXPECT_EQ(lines[2], "Winning speaker probability stats: count=12, avg=1.000, min=1.000, max=1.000");
    EXPECT_EQ(lines[3], "Winning probability distribution ≥0.500:12, ≥0.700:12, ≥0.800:12, ≥0.900:12, ≥0.950:12, "
                        "≥0.980:12, ≥0.990:12, ≥0.995:12, ≥0.999:12");
    EXPECT_EQ(lines[4], "Empty-class probability on speech frames: avg=0.000");
    EXPECT_EQ(lines[5], "Chunk 0 speaker frame counts: [12, 0, 0]");

    decoding::checkClassCount(9, decoding::powerset(), logger);
    // Fewer classes than table entries are accepted without a line; only the 9 above is reported.
    decoding::checkClassCount(7, decoding::powerset(), logger);
    const auto check = captured(records);
    EXPECT_EQ(check, std::vector<std::string>{"Segmentation model returned 9 classes but only 8 powerset entries available"});
}

TEST(FrameWeightInterpolator, ResamplesWithCentresAligned)
{
    struct Case {
        std::vector<float> input;
        int64_t target;
        std::vector<float> expected;
    };
    const float a = 1.0F, b = 5.0F, c = -2.0F, d = 8.0F;
    // Output i reads the input at (i + 0.5) × in / out - 0.5, clamped to the ends. From 2 to 4
    // values the positions are -0.25, 0.25, 0.75 and 1.25, so the outer two take a and b as they
    // are and the inner two blend to 2.0 and 4.0. From 4 to 2 they are 0.5 and 2.5, the means of
    // the pairs.
    const Case cases[] = {
        {{a, b}, 4, {a, 0.75F * a + 0.25F * b, 0.25F * a + 0.75F * b, b}},
        {{a, b, c, d}, 2, {(a + b) / 2, (c + d) / 2}},
        {{b}, 5, {b, b, b, b, b}},
        {{a, b, c}, 3, {a, b, c}},
    };
    for (const auto& test : cases) {
        const FrameWeightInterpolator plan(static_cast<int64_t>(test.input.size()), test.target);
        const auto output = plan.apply(test.input);
        ASSERT_EQ(output.size(), test.expected.size());
        for (size_t i = 0; i < output.size(); ++i)
            EXPECT_NEAR(output[i], test.expected[i], 1e-5) << test.input.size() << " -> " << test.target << " at " << i;
        // The highest index the plan reads must stay inside the input.
        EXPECT_LT(plan.maxIndex, static_cast<int64_t>(test.input.size()));
    }
    // An empty input is let through as an empty result, while any other length than the planned
    // one throws.
    EXPECT_TRUE(FrameWeightInterpolator(2, 4).apply({}).empty());
    EXPECT_THROW(FrameWeightInterpolator(4, 2).apply(std::vector<float>{1, 2}), std::invalid_argument);
    EXPECT_THROW(FrameWeightInterpolator(0, 2), std::invalid_argument);
}
