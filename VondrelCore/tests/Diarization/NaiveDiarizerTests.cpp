#include "VondrelCore/Diarization/NaiveDiarizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace vondrel::NaiveDiarizer;

TEST(NaiveDiarizer, MeasuresZeroCrossingsOverAllSamplesAndTheRmsLevel)
{
    const float alternating[] = {1, -1, 1, -1};
    EXPECT_EQ(segmentFeatures(alternating), (Features{0.75f, 1.0f}));
    const float zeroThenNegative[] = {0, -0.5f};
    EXPECT_EQ(segmentFeatures(zeroThenNegative)[0], 0.5f); // 0 counts as non-negative
    const float one[] = {0.9f};
    EXPECT_EQ(segmentFeatures(one), (Features{0, 0}));

    // Fed in blocks, the same as fed whole.
    FeatureAccumulator blocks;
    blocks.add(std::span(alternating, 1));
    blocks.add(std::span(alternating + 1, 3));
    EXPECT_EQ(blocks.features(), segmentFeatures(alternating));
}

TEST(NaiveDiarizer, StandardizesColumnsAndFlattensConstantOnes)
{
    EXPECT_EQ(standardize({{1, 2}, {3, 2}}), (Matrix{{-1, 0}, {1, 0}}));
    EXPECT_TRUE(standardize({}).empty());
    EXPECT_EQ(standardize({{}, {}}), (Matrix{{}, {}}));
}

TEST(NaiveDiarizer, KMeansSeedsByRankAndBreaksTiesTowardsTheLowerCentroid)
{
    EXPECT_TRUE(kMeans({}, 2, 20).empty());
    EXPECT_EQ(kMeans({{0}, {5}}, 3, 20), (Labels{0, 0}));
    EXPECT_EQ(kMeans({{0}, {5}}, 2, 0), (Labels{0, 0}));
    EXPECT_EQ(kMeans({{0}, {5}}, 0, 20), (Labels{0, 0}));
    // Seeds are rows 0 and 2 of the ranking, [0] and [2]; [1] is as far from
    // both and goes to the first.
    EXPECT_EQ(kMeans({{3}, {1}, {0}, {2}}, 2, 20), (Labels{1, 0, 0, 1}));
    EXPECT_EQ(kMeans({{9, 0}, {0, 1}, {10, 1}, {1, 0}}, 2, 20), (Labels{1, 0, 1, 0}));
}

TEST(NaiveDiarizer, SilhouetteCountsALoneRowAsOne)
{
    // Rows 0 and 1: (10-2)/10 and (8-2)/8; row 2 alone: 1.
    EXPECT_FLOAT_EQ(silhouetteScore({{0}, {2}, {10}}, {0, 0, 1}), (0.8f + 0.75f + 1.0f) / 3);
    EXPECT_EQ(silhouetteScore({{0}, {2}}, {0, 0}), 0);
    EXPECT_EQ(silhouetteScore({{0}}, {0}), 0);
    // Everything at one point: no row has a positive distance, nothing counts.
    EXPECT_EQ(silhouetteScore({{1}, {1}}, {0, 1}), 0);
}

TEST(NaiveDiarizer, ChoosesTheSmallestCountWithTheBestScoreWhenItIsHighEnough)
{
    const Matrix pairs = {{0}, {0}, {10}, {10}};
    // k = 2 and k = 3 both score 1: the smaller count wins.
    EXPECT_EQ(bestClusterCount(pairs, 3, 0.2f), 2);
    EXPECT_EQ(bestClusterCount(pairs, 1, 0.2f), 1);
    EXPECT_EQ(bestClusterCount({{0}}, 6, 0.2f), 1);

    const Matrix spread = {{0}, {1}, {3}, {4.5f}, {6}};
    float score = silhouetteScore(spread, kMeans(spread, 2, kMeansPasses));
    ASSERT_GT(score, 0);
    EXPECT_EQ(bestClusterCount(spread, 2, score), 2); // exactly the minimum is enough
    EXPECT_EQ(bestClusterCount(spread, 2, std::nextafter(score, 2.0f)), 1);
}

TEST(NaiveDiarizer, RenumbersClustersLargestFirst)
{
    EXPECT_EQ(relabelBySize({1, 1, 0, 2, 1, 0}, 3), (Labels{0, 0, 1, 2, 0, 1}));
    EXPECT_EQ(relabelBySize({1, 0}, 2), (Labels{1, 0})); // equal sizes keep their order
    EXPECT_EQ(relabelBySize({5, 1, 1}, 2), (Labels{5, 0, 0}));
}

TEST(NaiveDiarizer, SeparatesTwoClearGroupsAndKeepsOneVoiceTogether)
{
    // High crossing rate and low level against low rate and high level.
    Matrix features;
    for (int i = 0; i < 5; ++i)
        features.push_back({0.30f + 0.01f * i, 0.05f});
    for (int i = 0; i < 3; ++i)
        features.push_back({0.02f + 0.005f * i, 0.6f});
    EXPECT_EQ(speakerIndexes(features), (Labels{0, 0, 0, 0, 0, 1, 1, 1}));

    // Same sizes: the lower crossing rates were seeded first and stay 0.
    // (Tight groups: with four rows, four singleton clusters would score 1.)
    Matrix even = {{0.3f, 0.05f}, {0.02f, 0.6f}, {0.3f, 0.05f}, {0.02f, 0.6f}};
    EXPECT_EQ(speakerIndexes(even), (Labels{1, 0, 1, 0}));

    EXPECT_EQ(speakerIndexes(Matrix(7, {0.1f, 0.2f})), Labels(7, 0));
    EXPECT_EQ(speakerIndexes({{0.1f, 0.2f}}), Labels{0});
    EXPECT_TRUE(speakerIndexes({}).empty());
}

TEST(NaiveDiarizer, NeverFindsMoreSpeakersThanSixOrThanSegments)
{
    Matrix many;
    for (int i = 0; i < 40; ++i)
        many.push_back({static_cast<float>(i % 10) * 10, static_cast<float>(i % 10)});
    auto labels = speakerIndexes(many);
    EXPECT_LE(*std::max_element(labels.begin(), labels.end()), 5);

    Matrix five = {{0, 0}, {10, 10}, {20, 0}, {30, 10}, {40, 0}};
    auto fewLabels = speakerIndexes(five);
    EXPECT_LE(*std::max_element(fewLabels.begin(), fewLabels.end()), 4);
}
