/*
 * Scores hypothesis turns against reference turns on a grid of frames and compares the missed,
 * false-alarm and confused seconds, the error rate and the speaker mapping with results worked out
 * by hand. The collar, which leaves frames around reference boundaries unscored, and the refusal
 * of unusable numbers have tests of their own. The assignment solver is called directly and
 * checked against a search through every permutation.
 */
#include "ZerrantAudio/Diarizer/Evaluation/DiarizationDER.h"
#include "ZerrantAudio/ML/DiarizerError.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>

using namespace zerrant;

namespace {

using Segments = std::vector<DERSpeakerSegment>;
using Mapping = std::map<std::string, std::string>;

// Steps of 0.25 s and 0.125 s keep every frame edge exact.
constexpr double kStep = 0.25;

// Times are in seconds. The rate der is miss, false alarm and confusion together over
// totalRefSpeech, or 0 without reference speech. The mapping runs from hypothesis speaker to
// reference speaker.
struct Expected {
    double miss;
    double falseAlarm;
    double confusion;
    double totalRefSpeech;
    double der;
    Mapping mapping;
};

void expectResult(const DERResult& result, const Expected& expected, const std::string& name)
{
    SCOPED_TRACE(name);
    EXPECT_DOUBLE_EQ(result.miss, expected.miss);
    EXPECT_DOUBLE_EQ(result.falseAlarm, expected.falseAlarm);
    EXPECT_DOUBLE_EQ(result.confusion, expected.confusion);
    EXPECT_DOUBLE_EQ(result.totalRefSpeech, expected.totalRefSpeech);
    EXPECT_DOUBLE_EQ(result.der, expected.der);
    EXPECT_EQ(result.mapping, expected.mapping);
}

} // namespace

TEST(DiarizationDER, RelabelledIdenticalTurnsScoreZero)
{
    // A and B overlap between 6 and 6.5 s, so frames with two speakers are covered too.
    const Segments reference{{"A", 0, 2}, {"B", 2, 5}, {"A", 5, 6.5}, {"B", 6, 7}};
    Segments hypothesis;
    for (const auto& segment : reference)
        hypothesis.push_back({segment.speaker == "A" ? "x" : "y", segment.start, segment.end});
    for (const double collar : {0.0, 0.5})
        for (const double step : {kStep, 0.01}) {
            // A step of 0.01 is not exact in binary, but both sides hold the same times, so the
            // errors must be 0 and not merely small.
            const auto result = DiarizationDER::compute(reference, hypothesis, step, collar);
            EXPECT_EQ(result.der, 0);
            EXPECT_EQ(result.miss + result.falseAlarm + result.confusion, 0);
            // Shows that the collar left something to score; otherwise zero errors would mean
            // nothing.
            EXPECT_GT(result.totalRefSpeech, 0);
            EXPECT_EQ(result.mapping, (Mapping{{"x", "A"}, {"y", "B"}}));
        }
}

TEST(DiarizationDER, ErrorsOfHandWorkedCases)
{
    struct Case {
        const char* name;
        Segments reference;
        Segments hypothesis;
        Expected expected;
    };
    // In the surplus case x explains 0-2 s, 2-3 s is confusion, 3-4 s a miss and 5-6 s a false
    // alarm, so the rate is (1 + 1 + 1) / 4 = 0.75. Pairs without shared time are left out of the
    // mapping. Time before 0 is not scored: of A's turn from -3 to 1 only 1 s counts, and x covers
    // half of it.
    const Case cases[] = {
        {"empty hypothesis", {{"A", 0, 2}, {"B", 3, 4}}, {}, {3, 0, 0, 3, 1.0, {}}},
        {"empty reference", {}, {{"x", 0, 2}}, {0, 2, 0, 0, 0, {}}},
        {"both empty", {}, {}, {0, 0, 0, 0, 0, {}}},
        // Frames 1-2 s hold two reference speakers against one hypothesis speaker.
        {"overlapped reference", {{"A", 0, 2}, {"B", 1, 2}}, {{"x", 0, 2}}, {1, 0, 0, 3, 1.0 / 3, {{"x", "A"}}}},
        // y talks over A's turn, z where nobody does, A's last second is missed.
        {"surplus hypothesis speakers", {{"A", 0, 4}}, {{"x", 0, 2}, {"y", 2, 3}, {"z", 5, 6}},
            {1, 1, 1, 4, 0.75, {{"x", "A"}}}},
        {"paired without shared time", {{"A", 0, 1}, {"B", 2, 3}}, {{"x", 0, 1}, {"y", 4, 5}},
            {1, 1, 0, 2, 1.0, {{"x", "A"}}}},
        // Labels with start = end or start > end take part in the matching but add no frames.
        {"start = end labels", {{"A", 0, 2}, {"B", 3, 3}, {"C", 2.5, 1}}, {{"x", 0, 2}, {"y", 2, 3}, {"w", 9, 9}},
            {0, 1, 0, 2, 0.5, {{"x", "A"}}}},
        {"tie goes to the first hypothesis", {{"A", 0, 2}}, {{"x", 0, 1}, {"y", 1, 2}}, {0, 0, 1, 2, 0.5, {{"x", "A"}}}},
        {"tie in the other order", {{"A", 0, 2}}, {{"y", 1, 2}, {"x", 0, 1}}, {0, 0, 1, 2, 0.5, {{"y", "A"}}}},
        // Frame f is active when its midpoint lies in the turn: both cover frame 1 only.
        {"midpoints decide activity", {{"A", 0.3, 0.6}}, {{"x", 0.2, 0.5}}, {0, 0, 0, kStep, 0, {{"x", "A"}}}},
        {"negative times", {{"A", -3, 1}}, {{"x", -1, 0.5}}, {0.5, 0, 0, 1, 0.5, {{"x", "A"}}}},
    };
    for (const auto& c : cases)
        expectResult(DiarizationDER::compute(c.reference, c.hypothesis, kStep, 0), c.expected, c.name);
}

TEST(DiarizationDER, CollarIsMeasuredOnFrameEdgesAroundReferenceBoundaries)
{
    // Frames of 0.125 s; A is active in frames 8-23. The hypothesis leaves a
    // gap at 2-2.5 s (frames 16-19): its own boundaries make no collar.
    const Segments reference{{"A", 1, 3}};
    const Segments hypothesis{{"x", 1, 2}, {"x", 2.5, 3}};
    struct Case {
        double collar;
        double scoredSeconds;
    };
    // Collar 0.2 unscores frames 7-8 and 23-24; 0.3 and 0.5 reach frames 6-9
    // and 22-25, since any frame touched by the zone is left out.
    const Case cases[] = {{0, 2.0}, {0.2, 1.75}, {0.3, 1.5}, {0.5, 1.5}};
    // The collar is the full width of the zone, half on each side of a boundary. A's 16 frames
    // give 2 s; with 0.2 its frames 8 and 23 drop out, leaving 14 x 0.125 = 1.75 s. The four
    // frames of the gap lie outside the zones, so the miss stays 0.5.
    for (const auto& c : cases) {
        const auto name = "collar " + std::to_string(c.collar);
        expectResult(DiarizationDER::compute(reference, hypothesis, 0.125, c.collar),
            {0.5, 0, 0, c.scoredSeconds, 0.5 / c.scoredSeconds, {{"x", "A"}}}, name);
        expectResult(DiarizationDER::compute(reference, {}, 0.125, c.collar),
            {c.scoredSeconds, 0, 0, c.scoredSeconds, 1.0, {}}, name + " without hypothesis");
    }
}

TEST(DiarizationDER, RefusesUnscorableInputWithItsValue)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        Segments reference;
        Segments hypothesis;
        double step;
        double collar;
        // Text the error message must contain: the bad number, or the speaker whose turn has a
        // non-finite time. Null marks input that is accepted.
        const char* named;
    };
    const Segments fine{{"A", 0, 1}};
    // The last two rows hold finite values only, but the turn's length divided by the step gives a
    // frame count far beyond any integer type.
    const Case cases[] = {
        {fine, fine, 0, 0, "0.0"},
        {fine, fine, -0.25, 0, "-0.25"},
        {fine, fine, nan, 0, "nan"},
        {fine, fine, inf, 0, "inf"},
        {fine, fine, kStep, -0.5, "-0.5"},
        {fine, fine, kStep, nan, "nan"},
        {fine, fine, kStep, inf, "inf"},
        {{{"A", nan, 1}}, fine, kStep, 0, "A"},
        {fine, {{"x", 0, inf}}, kStep, 0, "x"},
        {fine, {{"y", -inf, 1}}, kStep, 0, "y"},
        {{}, {}, kStep, 0.0, nullptr},
        {fine, {{"x", 0, 1e300}}, 0.01, 0, "1e+300"},
        {fine, fine, 1e-300, 0, "1e-300"},
    };
    for (const auto& c : cases) {
        if (c.named == nullptr) {
            // Nothing to score is not an error.
            EXPECT_EQ(DiarizationDER::compute(c.reference, c.hypothesis, c.step, c.collar), DERResult{});
            continue;
        }
        // Caught by hand, as both the kind and the text of the error are checked.
        try {
            DiarizationDER::compute(c.reference, c.hypothesis, c.step, c.collar);
            ADD_FAILURE() << "accepted " << c.named;
        } catch (const DiarizerError& error) {
            EXPECT_EQ(error.kind(), DiarizerErrorKind::processingFailed) << c.named;
            EXPECT_NE(std::string(error.what()).find(c.named), std::string::npos) << error.what();
        }
    }
}

TEST(DiarizationDER, AssignmentMatchesTheCheapestPermutation)
{
    EXPECT_TRUE(DiarizationDER::hungarianAssignment({}, 0).empty());
    // Greedy row by row would take column 0 for row 0 and pay 1 + 100.
    EXPECT_EQ(DiarizationDER::hungarianAssignment(std::vector<int64_t>{1, 2, 2, 100}, 2), (std::vector<int64_t>{1, 0}));
    // All costs equal: each row takes the lowest free column.
    EXPECT_EQ(DiarizationDER::hungarianAssignment(std::vector<int64_t>(9, 7), 3), (std::vector<int64_t>{0, 1, 2}));

    std::mt19937 random(45);
    for (int round = 0; round < 200; ++round) {
        // Sides of 1 to 5 keep the search to at most 5! = 120 permutations.
        const int64_t side = 1 + round % 5;
        // Costs of 0 to 3 in the even rounds make equal totals common; the odd rounds spread them
        // widely.
        std::uniform_int_distribution<int64_t> cost(0, round % 2 == 0 ? 3 : 1000);
        std::vector<int64_t> costs(static_cast<size_t>(side * side));
        for (auto& value : costs)
            value = cost(random);
        const auto total = [&](const std::vector<int64_t>& columns) {
            int64_t sum = 0;
            for (int64_t row = 0; row < side; ++row)
                sum += costs[static_cast<size_t>(row * side + columns[static_cast<size_t>(row)])];
            return sum;
        };
        std::vector<int64_t> permutation(static_cast<size_t>(side));
        // next_permutation has to start from ascending order to visit every permutation.
        std::iota(permutation.begin(), permutation.end(), 0);
        int64_t best = std::numeric_limits<int64_t>::max();
        do
            best = std::min(best, total(permutation));
        while (std::next_permutation(permutation.begin(), permutation.end()));

        auto assigned = DiarizationDER::hungarianAssignment(costs, side);
        // Totals are compared and not columns, since several assignments can share the lowest
        // cost.
        EXPECT_EQ(total(assigned), best);
        std::sort(assigned.begin(), assigned.end());
        // When next_permutation returns false it leaves the columns in ascending order again, so
        // permutation is back at 0 to side - 1. The sorted assignment equals it only if each
        // column is used once.
        EXPECT_EQ(assigned, permutation) << "not a permutation";
    }
}

TEST(DiarizationDER, SegmentsEqualAndHashAcrossSignedZero)
{
    const DERSpeakerSegment positive{"A", 0.0, 1.0};
    const DERSpeakerSegment negative{"A", -0.0, 1.0};
    EXPECT_EQ(positive, negative);
    // The two zeros compare equal but differ in their bits, so a hash of the raw bits would break
    // the rule that equal values hash alike.
    EXPECT_EQ(std::hash<DERSpeakerSegment>{}(positive), std::hash<DERSpeakerSegment>{}(negative));
    EXPECT_NE(positive, (DERSpeakerSegment{"B", 0.0, 1.0}));
}
