#include "ZerrantAudio/ASR/StreamingAsrUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace zerrant {
namespace {

using StreamingAsrUtils::findBoundedMatch;
using StreamingAsrUtils::findSuffixPrefixOverlap;
using StreamingAsrUtils::longestCommonSubsequence;

std::string shown(const std::optional<SequenceMatch>& match)
{
    if (!match)
        return "none";
    return "(" + std::to_string(match->leftStartIndex) + ", " + std::to_string(match->rightStartIndex) + ", "
        + std::to_string(match->length) + ")";
}

TEST(StreamingAsrUtils, SuffixPrefixOverlapTakesTheLongestRunOfTwoOrMore)
{
    const struct {
        std::vector<int> left;
        std::vector<int> right;
        int64_t maxOverlap;
        std::optional<SequenceMatch> match;
    } cases[] = {
        {{1, 2, 3, 4}, {3, 4, 5}, 10, SequenceMatch{2, 0, 2}},
        {{1, 2, 3, 4}, {3, 4, 5}, 1, std::nullopt},
        {{1, 2, 3}, {3, 9}, 10, std::nullopt},
        {{5, 6, 5, 6}, {5, 6, 5, 6, 7}, 10, SequenceMatch{0, 0, 4}},
        {{5, 6, 5, 6}, {5, 6, 5, 6, 7}, 3, SequenceMatch{2, 0, 2}},
        {{7, 8}, {7, 8}, 2, SequenceMatch{0, 0, 2}},
        {{1, 2, 3}, {1, 2, 4}, 10, std::nullopt}, // a shared head is no overlap
        {{}, {1, 2}, 10, std::nullopt},
        {{1, 2}, {}, 10, std::nullopt},
        {{1, 2}, {1, 2}, -4, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shown(findSuffixPrefixOverlap(c.left, c.right, c.maxOverlap)), shown(c.match))
            << ::testing::PrintToString(c.left) << " / " << ::testing::PrintToString(c.right) << " max " << c.maxOverlap;
}

TEST(StreamingAsrUtils, BoundedMatchPrefersLongRunsThenEarlyStarts)
{
    const struct {
        std::vector<int> left;
        std::vector<int> right;
        int64_t maxLength;
        int64_t maxOffset;
        std::optional<SequenceMatch> match;
    } cases[] = {
        {{1, 2, 3, 4, 5}, {9, 3, 4, 8}, 5, 2, SequenceMatch{2, 1, 2}},
        {{1, 2, 3, 4, 5}, {9, 3, 4, 8}, 5, 1, std::nullopt},
        {{1, 2, 3, 4, 5}, {9, 3, 4, 8}, 5, 0, std::nullopt},
        // The longer run wins over an earlier shorter one.
        {{1, 2, 7, 3, 4, 5}, {1, 2, 3, 4, 5}, 6, 5, SequenceMatch{3, 2, 3}},
        // Two runs of one length: the earlier in the left sequence wins, even
        // when it starts later in the right one.
        {{1, 2, 3, 4}, {3, 4, 1, 2}, 4, 4, SequenceMatch{0, 2, 2}},
        // The same left run twice in the right: the earlier one.
        {{1, 2}, {1, 2, 1, 2}, 2, 4, SequenceMatch{0, 0, 2}},
        // The run is longer than maxLength allows: only part of it is found.
        {{1, 2, 3, 4}, {2, 3, 4}, 2, 4, SequenceMatch{2, 1, 2}},
        // Outside the contract: no match and no read past either end.
        {{1, 2, 3}, {1, 2, 3}, 1, 4, std::nullopt},
        {{1, 2, 3}, {1, 2, 3}, -7, 4, std::nullopt},
        {{1, 2, 3}, {1, 2, 3}, 3, -1, std::nullopt},
        {{1, 2, 3}, {1, 2, 3}, 100, 100, SequenceMatch{0, 0, 3}},
        {{1}, {1, 2}, 2, 4, std::nullopt},
        {{1, 2}, {2}, 2, 4, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shown(findBoundedMatch(c.left, c.right, c.maxLength, c.maxOffset)), shown(c.match))
            << ::testing::PrintToString(c.left) << " / " << ::testing::PrintToString(c.right) << " length "
            << c.maxLength << " offset " << c.maxOffset;
}

TEST(StreamingAsrUtils, BoundedMatchStaysInTheTailOfTheOlderSequence)
{
    std::vector<int> left;
    for (int i = 0; i < 20; ++i)
        left.push_back(i);
    // Runs at 0..4 repeat in the right sequence, but only the last 15 count.
    for (int start = 0; start < 5; ++start)
        EXPECT_FALSE(findBoundedMatch(left, std::vector<int>{start, start + 1, 99}, 15, 20).has_value()) << start;
    EXPECT_EQ(shown(findBoundedMatch(left, std::vector<int>{4, 5, 6, 99}, 15, 20)), shown(SequenceMatch{5, 1, 2}));
}

TEST(StreamingAsrUtils, LongestCommonSubsequenceAlignsOnePairAtATime)
{
    const auto equal = [](int a, int b) { return a == b; };
    const struct {
        std::vector<int> a;
        std::vector<int> b;
        std::vector<SequenceMatch> pairs;
    } cases[] = {
        {{1, 2, 3}, {2, 3, 4}, {{1, 0, 1}, {2, 1, 1}}},
        {{1, 2, 3}, {1, 2, 3}, {{0, 0, 1}, {1, 1, 1}, {2, 2, 1}}},
        {{1, 2, 3}, {4, 5}, {}},
        // Equal counts step back along b first, so the later a wins here.
        {{1, 2}, {2, 1}, {{1, 0, 1}}},
        {{5, 1, 5, 2}, {1, 2, 5}, {{1, 0, 1}, {3, 1, 1}}},
        {{}, {1}, {}},
        {{1}, {}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(longestCommonSubsequence(c.a, c.b, equal), c.pairs)
            << ::testing::PrintToString(c.a) << " / " << ::testing::PrintToString(c.b);
}

TEST(StreamingAsrUtils, LongestCommonSubsequenceTakesATolerantPredicate)
{
    // Token times within 0.1 s count as one token.
    const std::vector<double> a{0.0, 0.5, 1.02, 2.0};
    const std::vector<double> b{0.48, 1.0, 1.5, 2.05};
    int calls = 0;
    const auto close = [&](double x, double y) {
        ++calls;
        return std::abs(x - y) <= 0.1;
    };
    const std::vector<SequenceMatch> expected{{1, 0, 1}, {2, 1, 1}, {3, 3, 1}};
    EXPECT_EQ(longestCommonSubsequence(a, b, close), expected);
    EXPECT_GE(calls, 16);
}

} // namespace
} // namespace zerrant
