#include "ZerrantAudio/ASR/Parakeet/DualDecodeChoice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zerrant {
namespace {

using Plan = DualDecodeChoice::Plan;
constexpr int64_t tolerance = 12;

// One probe chunk of `count` tokens with ids 1, 2, … at frames 10, 20, …;
// ids from `firstForeign` on are moved to 1000 + id, so that A's token of the
// same id is not found again. The confidence sum is set as given.
DualDecodeTally tally(int64_t count, float confidenceSum, int64_t firstForeign = std::numeric_limits<int64_t>::max(),
    int64_t shift = 0)
{
    std::vector<ChunkToken> chunk;
    for (int64_t i = 1; i <= count; ++i)
        chunk.push_back({i < firstForeign ? i : 1000 + i, i * 10 + shift, 0.5f, 1});
    DualDecodeTally result;
    result.add(std::move(chunk));
    result.confidenceSum = confidenceSum;
    return result;
}

TEST(DualDecodeChoice, EachRuleHoldsAtItsInclusiveBoundsAndFailsJustPastThem)
{
    // With two A tokens and four C tokens the means are exact, so C's mean
    // lands on A's ± 0.03 itself.
    const float meanA = 0.5f;
    const float top = meanA + 0.03f;
    const float bottom = meanA - 0.03f;
    const struct {
        const char* name;
        DualDecodeTally a, b, c;
        Plan plan;
    } cases[] = {
        {"no A tokens", tally(0, 0), tally(5, 4.5f), tally(9, 8.1f), Plan::a},
        {"C at 1.15 × A's count", tally(20, 10), tally(20, 10), tally(23, 11.5f), Plan::c},
        {"C just under 1.15 × A's count", tally(40, 20), tally(40, 20), tally(45, 22.5f), Plan::a},
        {"C agreeing on 0.75 of A's tokens", tally(4, 2), tally(4, 2), tally(8, 4, 4), Plan::c},
        {"C agreeing on less than 0.75", tally(8, 4), tally(8, 4), tally(16, 8, 6), Plan::a},
        {"C's mean at A's + 0.03", tally(2, 2 * meanA), tally(2, 1), tally(4, 4 * top), Plan::c},
        {"C's mean at A's − 0.03", tally(2, 2 * meanA), tally(2, 1), tally(4, 4 * bottom), Plan::c},
        {"C's mean at A's + 0.031", tally(2, 2 * meanA), tally(2, 1), tally(4, 4 * (meanA + 0.031f)), Plan::a},
        {"C's mean at A's − 0.031", tally(2, 2 * meanA), tally(2, 1), tally(4, 4 * (meanA - 0.031f)), Plan::a},
        {"B at 0.6 × A's count", tally(5, 2.5f), tally(3, 1.8f), tally(5, 2.5f), Plan::b},
        {"B at 0.9 × A's count", tally(10, 5), tally(9, 5.4f), tally(10, 5), Plan::b},
        {"B at 0.95 × A's count", tally(20, 10), tally(19, 11.4f), tally(20, 10), Plan::a},
        {"B under 0.6 × A's count", tally(5, 2.5f), tally(2, 1.2f), tally(5, 2.5f), Plan::a},
        {"B's mean only 0.001 above A's", tally(10, 5), tally(8, 8 * (0.5f + 0.001f)), tally(10, 5), Plan::a},
        {"B in band but not surer than A", tally(10, 5), tally(8, 4), tally(10, 5), Plan::a},
        {"C wins over B when both qualify", tally(10, 5), tally(8, 6), tally(12, 6), Plan::c},
        {"a NaN mean of C fails its band", tally(2, 1), tally(2, 1), tally(4, std::nanf("")), Plan::a},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DualDecodeChoice::choose(c.a, c.b, c.c, tolerance).plan, c.plan);
    }
}

TEST(DualDecodeChoice, AgreementCountsEachOfATokensOnceWithinTheToleranceOfTheSameChunk)
{
    const auto a = tally(4, 2);
    const struct {
        const char* name;
        DualDecodeTally c;
        float agreement;
    } cases[] = {
        {"same frames", tally(4, 2), 1.0f},
        {"12 frames later", tally(4, 2, std::numeric_limits<int64_t>::max(), 12), 1.0f},
        {"12 frames earlier", tally(4, 2, std::numeric_limits<int64_t>::max(), -12), 1.0f},
        {"13 frames later", tally(4, 2, std::numeric_limits<int64_t>::max(), 13), 0.0f},
        {"half the ids", tally(4, 2, 3), 0.5f},
        {"C twice as long", tally(8, 4), 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DualDecodeChoice::choose(a, a, c.c, tolerance).agreementC, c.agreement);
    }

    // A token is looked for in C's list of its own chunk only, and counted
    // once however often C holds it.
    DualDecodeTally twoChunks;
    twoChunks.add({{7, 100, 0.5f, 1}});
    twoChunks.add({{8, 300, 0.5f, 1}});
    DualDecodeTally crossed;
    crossed.add({{8, 300, 0.5f, 1}});
    crossed.add({{7, 100, 0.5f, 1}});
    EXPECT_EQ(DualDecodeChoice::choose(twoChunks, twoChunks, crossed, tolerance).agreementC, 0.0f);
    DualDecodeTally repeated;
    repeated.add({{7, 100, 0.5f, 1}, {7, 101, 0.5f, 1}});
    repeated.add({});
    EXPECT_EQ(DualDecodeChoice::choose(twoChunks, twoChunks, repeated, tolerance).agreementC, 0.5f);
}

TEST(DualDecodeChoice, TheProbeLinePrintsCountsMeansAndRatiosInTheirShortestForm)
{
    const auto none = DualDecodeChoice::choose({}, {}, {}, tolerance);
    EXPECT_EQ(none.probeLine(), "[dual-decode probe] A=(n=0, conf=-inf) B=(n=0, conf=-inf) C=(n=0, conf=-inf) "
                                "B/A=1.0 C/A=1.0 C-agree=1.0 -> A");

    DualDecodeTally a;
    a.add({{1, 10, 0.5f, 1}, {2, 20, 1.0f, 1}});
    DualDecodeTally b;
    b.add({{1, 10, 0.25f, 1}});
    DualDecodeTally c;
    c.add({{1, 10, 0.75f, 1}, {2, 20, 0.75f, 1}, {3, 30, 0.75f, 1}});
    c.add({});
    a.add({});
    b.add({});
    const auto chosen = DualDecodeChoice::choose(a, b, c, tolerance);
    EXPECT_EQ(chosen.probeLine(), "[dual-decode probe] A=(n=2, conf=0.75) B=(n=1, conf=0.25) C=(n=3, conf=0.75) "
                                  "B/A=0.5 C/A=1.5 C-agree=1.0 -> C");
}

TEST(DualDecodeChoice, ATallySumsItsChunksTokenByToken)
{
    DualDecodeTally tally;
    tally.add({{1, 10, 0.5f, 1}, {2, 20, 0.25f, 1}});
    tally.add({});
    tally.add({{3, 30, 0.125f, 2}});
    EXPECT_EQ(tally.count, 3);
    EXPECT_EQ(tally.confidenceSum, 0.875f);
    ASSERT_EQ(tally.chunks.size(), 3u);
    EXPECT_TRUE(tally.chunks[1].empty());
}

} // namespace
} // namespace zerrant
