/*
 * Works through the steps between embeddings and speaker clusters: dropping non-finite vectors,
 * forming centroids from VBx weights or from labels, assigning vectors to the nearest centroid,
 * and writing labels into a matrix of chunks and speakers. The inputs are short vectors whose
 * results can be worked out by hand. Much of the coverage goes to fallbacks, such as mismatched
 * counts, empty input, NaN scores and clusters without weight.
 */
#include "ZerrantAudio/Diarizer/Offline/ClusterCentroids.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace zerrant;

namespace {

using Vectors = std::vector<std::vector<double>>;

TimedEmbedding embedding(int64_t chunk, int64_t speaker, std::vector<float> values = {1, 0})
{
    TimedEmbedding e;
    e.chunkIndex = chunk;
    e.speakerIndex = speaker;
    e.embedding256 = std::move(values);
    return e;
}

// A failed ASSERT returns only from this helper. That keeps the loops from indexing past a list of
// the wrong size, while the calling test goes on.
void expectNear(const Vectors& actual, const Vectors& expected, const char* name)
{
    ASSERT_EQ(actual.size(), expected.size()) << name;
    for (size_t i = 0; i < actual.size(); ++i) {
        ASSERT_EQ(actual[i].size(), expected[i].size()) << name << " centroid " << i;
        for (size_t j = 0; j < actual[i].size(); ++j)
            EXPECT_NEAR(actual[i][j], expected[i][j], 1e-12) << name << " centroid " << i << " value " << j;
    }
}

} // namespace

TEST(ClusterCentroids, FiniteIndicesFallBackToEverythingWhenNothingIsFinite)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Only the first and last survive: a NaN, an infinity or an empty vector each rule an
    // embedding out.
    const std::vector<TimedEmbedding> mixed{
        embedding(0, 0), embedding(0, 1, {1, nan}), embedding(1, 0, {-inf, 0}), embedding(1, 1, {}), embedding(2, 0)};
    EXPECT_EQ(finiteEmbeddingIndices(mixed), (std::vector<size_t>{0, 4}));
    const std::vector<TimedEmbedding> allBad{embedding(0, 0, {nan}), embedding(0, 1, {})};
    EXPECT_EQ(finiteEmbeddingIndices(allBad), (std::vector<size_t>{0, 1}));
    EXPECT_EQ(finiteEmbeddingIndices({}), std::vector<size_t>{});
}

TEST(ClusterCentroids, CentroidsFromVBxOrTheWarmStart)
{
    const Vectors vectors{{1, 0}, {0, 1}, {1, 1}};
    const std::vector<int64_t> labels{5, 2, 5};
    const Vectors byLabel{{0, 1}, {1, 0.5}}; // label 2, then the mean of label 5

    // Cluster 1 has a weight of 1e-8 and is dropped. Cluster 0 takes the vectors with 1, 0.5 and
    // 0, so (1, 0.5) / 1.5 = (2/3, 1/3); cluster 2 takes them with 0, 0.3 and 1, so (1, 1.3) / 1.3
    // = (1/1.3, 1).
    VBxOutput weighted;
    weighted.gamma = {{1, 0, 0}, {0.5, 0.2, 0.3}, {0, 0, 1}};
    weighted.pi = {0.6, 1e-8, 0.4};
    VBxOutput shortGamma = weighted; // rows beyond gamma add nothing
    // Without the last row cluster 2 is left with 0.3 of (0, 1), and dividing by 0.3 gives (0, 1).
    shortGamma.gamma.pop_back();
    VBxOutput silentCluster = weighted; // kept but with no responsibility: a zero vector
    silentCluster.gamma = {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}};
    VBxOutput noWeight = weighted;
    // A weight of exactly 1e-7 does not count either, so no cluster is left and the labels decide.
    noWeight.pi = {1e-7, 0, 1e-9};
    VBxOutput noGamma = weighted;
    noGamma.gamma.clear();
    VBxOutput noPi = weighted;
    noPi.pi.clear();
    VBxOutput adjusted = weighted;
    adjusted.wasAdjusted = true;
    adjusted.centroids = {{7, 7}, {8, 8}};
    VBxOutput adjustedWithout = weighted; // no K-means centroids: the weighted means again
    adjustedWithout.wasAdjusted = true;

    struct Case {
        const char* name;
        Vectors vectors;
        // A reference, so the outputs above must outlive the table.
        const VBxOutput& output;
        Vectors expected;
    };
    const Case cases[] = {
        {"responsibility-weighted means of the clusters with weight", vectors, weighted, {{2.0 / 3, 1.0 / 3}, {1 / 1.3, 1}}},
        {"gamma shorter than the vectors", vectors, shortGamma, {{2.0 / 3, 1.0 / 3}, {0, 1}}},
        {"a weighted cluster without responsibility", vectors, silentCluster, {{2.0 / 3, 2.0 / 3}, {0, 0}}},
        {"every weight at or below 1e-7", vectors, noWeight, byLabel},
        {"empty gamma", vectors, noGamma, byLabel},
        {"empty pi", vectors, noPi, byLabel},
        {"re-clustered centroids as they are", vectors, adjusted, {{7, 7}, {8, 8}}},
        {"adjusted without centroids", vectors, adjustedWithout, {{2.0 / 3, 1.0 / 3}, {1 / 1.3, 1}}},
        {"no vectors", {}, adjusted, {}},
    };
    for (const Case& c : cases)
        expectNear(computeCentroids(c.vectors, c.output, labels), c.expected, c.name);
}

TEST(ClusterCentroids, LabelAndMeanCentroids)
{
    const Vectors vectors{{1, 0}, {0, 1}, {1, 1}};
    // Centroids come in ascending label order, not in order of appearance: 2 before 5.
    expectNear(centroidsFromLabels(vectors, {5, 2, 5}), {{0, 1}, {1, 0.5}}, "labels 5, 2, 5");
    expectNear(centroidsFromLabels(vectors, {-1, 3, 3}), {{1, 0}, {0.5, 1}}, "a negative label sorts first");
    // Labels and vectors must match in number; a mismatch either way gives no centroids rather
    // than an error.
    expectNear(centroidsFromLabels(vectors, {0, 0}), {}, "fewer labels");
    expectNear(centroidsFromLabels(vectors, {0, 0, 0, 0}), {}, "more labels");
    expectNear(centroidsFromLabels({}, {}), {}, "nothing");
    expectNear(meanCentroid(vectors), {{2.0 / 3, 2.0 / 3}}, "mean");
    expectNear(meanCentroid({}), {}, "mean of nothing");
}

TEST(ClusterCentroids, NearestCentroidByCosine)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Centroids 1 and 2 point the same way to provoke a tie; the last has three values where the
    // others have two.
    const Vectors centroids{{1, 0}, {0, 1}, {0, 5}, {1, 1, 1}};
    struct Case {
        const char* name;
        std::vector<double> vector;
        int64_t index;
    };
    const Case cases[] = {
        {"closest direction, whatever the length", {3, 0.5}, 0},
        {"tie between 1 and 2 goes to 1", {0, 3}, 1},
        {"every score negative or 0: the first 0", {-1, 0}, 1},
        {"a zero vector scores 0 everywhere", {0, 0}, 0},
        {"another length only matches that length", {1, 1, 1}, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(assignToNearestCentroid({c.vector}, centroids), std::vector<int64_t>{c.index}) << c.name;
    // Without the three-value centroid every score against (NaN, 1) is NaN; none can win, and the
    // index stays 0.
    const Vectors sameLength(centroids.begin(), centroids.begin() + 3);
    EXPECT_EQ(assignToNearestCentroid({{nan, 1}}, sameLength), std::vector<int64_t>{0}); // every score NaN
    // With no centroids each vector still gets index 0, so the result keeps the length of the
    // input.
    EXPECT_EQ(assignToNearestCentroid({{1, 0}, {0, 1}}, {}), (std::vector<int64_t>{0, 0}));
    EXPECT_EQ(assignToNearestCentroid({}, centroids), std::vector<int64_t>{});
}

TEST(ClusterCentroids, ChunkAssignmentMatrix)
{
    SegmentationOutput segmentation;
    segmentation.numChunks = 2;
    segmentation.numSpeakers = 3;
    const std::vector<TimedEmbedding> embeddings{
        embedding(0, 0), // overwritten by the next one
        embedding(0, 0),
        embedding(1, 2),
        embedding(2, 0), // no such chunk
        embedding(1, 3), // no such speaker
        embedding(-1, 0),
        embedding(1, 1), // label outside the clusters
        embedding(0, 1), // past the labels
    };
    // Seven labels for eight embeddings. Slot (0, 0) gets 1 and then 0, and the later one stays;
    // slots that nothing fills hold -2.
    const std::vector<int64_t> labels{1, 0, 1, 0, 0, 0, 2};
    EXPECT_EQ(buildChunkAssignments(segmentation, embeddings, labels, 2),
        (std::vector<std::vector<int64_t>>{{0, -2, -2}, {-2, -2, 1}}));
    // With three clusters label 2 is in range, so slot (1, 1) is filled; the embedding past the
    // labels still is not.
    EXPECT_EQ(buildChunkAssignments(segmentation, embeddings, labels, 3),
        (std::vector<std::vector<int64_t>>{{0, -2, -2}, {-2, 2, 1}}));
}
