/*
 * Checks how a sequence of token ids is placed on the frames of a score matrix, with one row per
 * frame and one column per class. Ids must keep their order, the score is the mean over the ids
 * that are not wildcards, and the reported frames cover only the last placed id. The first tests
 * call the static scoring functions on small matrices made by hand. The fixture then gives a
 * matrix to a whole spotter, to check thresholds, the choice of ids and the conversion to times.
 */
#include "CtcLogLines.h"
#include "ZerrantAudio/ASR/CustomVocabulary/CtcKeywordSpotter.h"
#include "ZerrantAudio/ASR/CustomVocabulary/CustomVocabularyContext.h"
#include "ZerrantAudio/Testing/CtcTinyModels.h"

#include "Platform/Testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace zerrant {
namespace {

using Matrix = CtcKeywordSpotter::Matrix;
constexpr float ctcLowestFloat = -std::numeric_limits<float>::max();
constexpr float ctcMinusInfinity = -std::numeric_limits<float>::infinity();

// Rows of three classes; every value not given is -30.
Matrix ctcScoredRows(int64_t rows, const std::vector<std::tuple<int64_t, int64_t, float>>& values)
{
    // The filler is far below the values given, so those decide the best placement. Positions are
    // not checked: a column must be below 3 and a row below the row count.
    Matrix matrix(static_cast<size_t>(rows), std::vector<float>(3, -30.0f));
    for (const auto& [row, column, value] : values)
        matrix[static_cast<size_t>(row)][static_cast<size_t>(column)] = value;
    return matrix;
}

TEST(CtcKeywordScoring, PlacementsOfTokenSequences)
{
    // In the first case id 0 takes row 2 (-0.5) over row 0, and id 1 takes row 4 (-3) over row 1.
    // The sum -3.5 is divided by 2, giving -1.75, because the wildcard is not counted. The
    // reported frames 4 to 5 belong to the last id, with the end exclusive.
    const struct {
        const char* name;
        Matrix rows;
        std::vector<int64_t> ids;
        std::optional<SpotCandidate> detected; // at a threshold of -1000
    } cases[] = {
        {"a wildcard adds nothing", ctcScoredRows(5, {{0, 0, -1}, {2, 0, -0.5f}, {1, 1, -9}, {4, 1, -3}}), {0, -1, 1},
            SpotCandidate{(-0.5f - 3) / 2, 4, 5}},
        {"all wildcards score 0 on the last frame", ctcScoredRows(4, {}), {-1, -1}, SpotCandidate{0, 3, 4}},
        {"more ids than rows", ctcScoredRows(2, {}), {0, 1, 2}, std::nullopt},
        {"two equal maxima: the earlier", ctcScoredRows(6, {{1, 2, -0.25f}, {4, 2, -0.25f}}), {2}, SpotCandidate{-0.25f, 1, 2}},
        {"two maxima: the higher", ctcScoredRows(6, {{1, 2, -0.5f}, {4, 2, -0.25f}}), {2}, SpotCandidate{-0.25f, 4, 5}},
        {"an id outside the rows is never placed", ctcScoredRows(3, {}), {7}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The lowest cell is -30, so a threshold of -1000 lets every possible placement through,
        // and an empty result means that none exists.
        const auto found = CtcKeywordSpotter::ctcWordSpotDetections(c.rows, c.ids, -1000.0f);
        if (!c.detected) {
            EXPECT_TRUE(found.empty());
            continue;
        }
        ASSERT_EQ(found.size(), 1u);
        EXPECT_FLOAT_EQ(found[0].score, c.detected->score);
        EXPECT_EQ(found[0].startFrame, c.detected->startFrame);
        EXPECT_EQ(found[0].endFrame, c.detected->endFrame);
    }
}

TEST(CtcKeywordScoring, TheBestPairComesFromOrderedFrames)
{
    // a at 3 and b at 2 would sum higher, but b must follow a.
    const auto rows = ctcScoredRows(5, {{3, 0, -0.1f}, {0, 0, -1}, {2, 1, -0.2f}, {4, 1, -2}});
    const auto found = CtcKeywordSpotter::ctcWordSpotDetections(rows, std::vector<int64_t>{0, 1}, -1000.0f);
    ASSERT_EQ(found.size(), 1u);
    // Rows 0 and 2 give -0.6, while rows 3 and 4 give -1.05. The best single values, at rows 3 and
    // 2, are in the wrong order.
    EXPECT_FLOAT_EQ(found[0].score, (-1.0f - 0.2f) / 2);
    EXPECT_EQ(found[0].startFrame, 2);
}

TEST(CtcKeywordScoring, ScoresInsideAFrameRange)
{
    const auto rows = ctcScoredRows(6, {{1, 0, -1}, {4, 0, -0.5f}, {5, 1, -2}});
    const std::vector<int64_t> a{0};
    // The end is exclusive and both limits are clamped to the matrix, so -5 becomes 0 and 100
    // becomes 6. Without a placement, start and end are both the clamped start. In the last case
    // the ids fall on rows 4 and 5, and the result is 5 to 6, not counted from the start of the
    // range.
    const struct {
        const char* name;
        std::vector<int64_t> ids;
        int64_t start, end;
        SpotCandidate expected;
    } cases[] = {
        {"the range limits the frames", a, 0, 3, {-1, 1, 2}},
        {"a start before the matrix is 0", a, -5, 3, {-1, 1, 2}},
        {"an end past the matrix is its length", a, 2, 100, {-0.5f, 4, 5}},
        {"an empty range", a, 3, 3, {ctcMinusInfinity, 3, 3}},
        {"more ids than frames", {0, 1, 0}, 4, 6, {ctcMinusInfinity, 4, 4}},
        {"no ids", {}, 0, 6, {ctcMinusInfinity, 0, 0}},
        {"an id outside the rows", {9}, 2, 6, {ctcLowestFloat, 2, 2}},
        {"the frames come back in matrix coordinates", {0, 1}, 3, 6, {(-0.5f - 2) / 2, 5, 6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto score = CtcKeywordSpotter::ctcWordSpotScore(rows, c.ids, c.start, c.end);
        EXPECT_FLOAT_EQ(score.score, c.expected.score);
        EXPECT_EQ(score.startFrame, c.expected.startFrame);
        EXPECT_EQ(score.endFrame, c.expected.endFrame);
    }
    // Only -1 is a wildcard; 0 and -2 count as tokens.
    EXPECT_EQ(CtcKeywordSpotter::nonWildcardTokenCount(std::vector<int64_t>{-1, 3, -1, 0, -2}), 3);
}

// The CTC ids come first here but last in the term's constructor, so the two lists must not be
// swapped. Nullopt and an empty list are different inputs.
CustomVocabularyTerm ctcTermOf(const std::string& text, std::optional<std::vector<int64_t>> ctcIds,
    std::optional<std::vector<int64_t>> ids = std::nullopt)
{
    return CustomVocabularyTerm(text, std::nullopt, std::nullopt, std::move(ids), std::move(ctcIds));
}

// A spotter for spotting in matrices it is given; its models never run.
class CtcKeywordSpotting : public ::testing::Test {
protected:
    // The model files must be in place before a test body loads them.
    CtcKeywordSpotting()
    {
        testsupport::CtcTinyModels::writeRepository(folder.path());
    }
    platform::testsupport::TemporaryFolder folder;
    testsupport::CtcLogLines lines{"CtcKeywordSpotter"};
};

TEST_F(CtcKeywordSpotting, ThresholdsTermsAndTheirIds)
{
    CtcKeywordSpotter spotter(CtcModels::loadDirect(folder.path(), CtcModelVariant::ctc110m), 2);
    spotter.debugMode = true;
    // Every frame gives class 0 -11 and class 1 -40.
    const Matrix rows(8, std::vector<float>{-11.0f, -40.0f, -0.1f});
    CustomVocabularyContext vocabulary;
    // The plain ids are used only when the CTC ids are absent. An empty CTC list does not fall
    // back: its term is never found, though its plain id 0 would score -11.
    vocabulary.terms = {
        ctcTermOf("two ids", std::vector<int64_t>{0, 0}),
        ctcTermOf("four ids", std::vector<int64_t>{0, 0, 0, 0}),
        ctcTermOf("five ids", std::vector<int64_t>{0, 0, 0, 0, 0}),
        ctcTermOf("ab", std::vector<int64_t>{0}),
        ctcTermOf("falls back", std::nullopt, std::vector<int64_t>{0, 0, 0, 0, 0}),
        ctcTermOf("empty CTC ids", std::vector<int64_t>{}, std::vector<int64_t>{0}),
        ctcTermOf("no ids", std::nullopt),
        ctcTermOf("never said", std::vector<int64_t>{1}),
    };
    const auto detectedTexts = [&](std::optional<float> minScore) {
        std::vector<std::string> texts;
        for (const auto& detection : spotter.spotKeywordsFromLogProbs(rows, 0.5, vocabulary, minScore).detections)
            texts.push_back(detection.term.text());
        return texts;
    };
    // -10 holds up to three ids and is lowered by 1 per id beyond: -11 for
    // four, -12 for five; without a minimum -15 holds for any length.
    EXPECT_EQ(detectedTexts(-10.0f), (std::vector<std::string>{"four ids", "five ids", "falls back"}));
    EXPECT_EQ(detectedTexts(std::nullopt), (std::vector<std::string>{"two ids", "four ids", "five ids", "falls back"}));
    // Only this minimum is low enough for the -40 of the term that uses class 1.
    EXPECT_EQ(detectedTexts(-50.0f),
        (std::vector<std::string>{"two ids", "four ids", "five ids", "falls back", "never said"}));
    EXPECT_EQ(lines.all().front(), "  Skipping 'ab': too short (2 < 3 chars)");

    const auto result = spotter.spotKeywordsFromLogProbs(rows, 0.5, vocabulary, std::nullopt);
    EXPECT_EQ(result.totalFrames, 8);
    EXPECT_EQ(result.logProbs, rows);
    // This is the term with two ids. All frames score alike, so the earliest placement is kept:
    // frames 0 and 1. The last id covers frames 1 to 2, which at 0.5 per frame gives the times 0.5
    // and 1.0.
    const auto& detection = result.detections[0];
    EXPECT_FLOAT_EQ(detection.score, -11.0f);
    EXPECT_EQ(detection.totalFrames, 8);
    EXPECT_EQ(detection.startFrame, 1);
    EXPECT_EQ(detection.endFrame, 2);
    EXPECT_EQ(detection.startTime, 0.5);
    EXPECT_EQ(detection.endTime, 1.0);

    // Nothing to search: no rows, whatever the duration; no terms: the matrix as it is.
    const auto empty = spotter.spotKeywordsFromLogProbs({}, 0.5, vocabulary, std::nullopt);
    EXPECT_EQ(empty.frameDuration, 0.0);
    EXPECT_EQ(empty.totalFrames, 0);
    const auto noTerms = spotter.spotKeywordsFromLogProbs(rows, 0.5, CustomVocabularyContext{}, std::nullopt);
    EXPECT_TRUE(noTerms.detections.empty());
    EXPECT_EQ(noTerms.totalFrames, 8);
    EXPECT_EQ(noTerms.frameDuration, 0.5);
}

} // namespace
} // namespace zerrant
