/*
 * Checks the k-means clustering of vectors and the rules that turn requested speaker counts into
 * bounds. The clustering tests use either a few hand-written vectors or two noisy groups drawn
 * from a fixed generator seed, and a counting seed source shows whether randomness was asked for.
 * Results are compared whole, assignments together with centroids, so one seed has to reproduce
 * both. The constraint tests walk a table of inputs and then listen to the log for the warning
 * about contradictory bounds.
 */
#include "ZerrantAudio/Diarizer/Offline/KMeansClustering.h"
#include "ZerrantAudio/Diarizer/Offline/SpeakerCountConstraints.h"

#include "Platform/Log/Logging.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <vector>

using namespace zerrant;

namespace {

using Vectors = std::vector<std::vector<double>>;

// Two groups of directions around (1, 0, 0) and (0, 1, 0), of varied lengths.
Vectors twoGroups(size_t perGroup, uint32_t seed)
{
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0, 0.05);
    std::uniform_real_distribution<double> length(0.5, 3);
    Vectors vectors;
    for (size_t i = 0; i < 2 * perGroup; ++i) {
        const double l = length(random);
        // Even indices lie near the first axis and odd ones near the second, so i % 2 is the true
        // group, which the separation test relies on. The noise is scaled by l as well, so length
        // does not change how far a direction strays.
        vectors.push_back({l * ((i % 2 == 0) + noise(random)), l * ((i % 2 == 1) + noise(random)), l * noise(random)});
    }
    return vectors;
}

// The returned source keeps a reference to calls, so the counter must outlive it.
KMeansClustering::SeedSource countingSource(int& calls, uint64_t seed)
{
    return [&calls, seed] {
        ++calls;
        return seed;
    };
}

} // namespace

TEST(KMeansClustering, DegenerateInputs)
{
    const Vectors three{{3, 4}, {0, 2}, {1, 1}};
    struct Case {
        const char* name;
        Vectors vectors;
        int64_t k;
        KMeansClustering::Result expected;
    };
    // With k = 0 each vector still gets assignment 0, but there are no centroids. From k = n on,
    // each vector is its own cluster and keeps its length: {3, 4} stays {3, 4} and is not scaled
    // to {0.6, 0.8}.
    const Case cases[] = {
        {"no vectors", {}, 2, {}},
        {"k = 0", three, 0, {{0, 0, 0}, {}}},
        {"empty vectors", {{}, {}}, 1, {{0, 0}, {}}},
        {"k = n: the raw vectors", three, 3, {{0, 1, 2}, three}},
        {"k > n", three, 5, {{0, 1, 2}, three}},
    };
    int calls = 0;
    for (const Case& c : cases)
        EXPECT_EQ(KMeansClustering::cluster(c.vectors, c.k, 100, std::nullopt, countingSource(calls, 1)), c.expected)
            << c.name;
    EXPECT_EQ(calls, 0); // no randomness needed for any of them
}

TEST(KMeansClustering, SeparatesTwoGroupsReproduciblyPerSeed)
{
    const Vectors vectors = twoGroups(10, 3);
    for (uint64_t seed : {1ULL, 2ULL, 99ULL, 0xdeadbeefULL}) {
        const auto result = KMeansClustering::cluster(vectors, 2, 100, seed);
        ASSERT_EQ(result.assignments.size(), vectors.size());
        // Which group gets number 0 depends on the seed, so members are compared with vectors 0
        // and 1, one from each group, and not with fixed numbers.
        for (size_t i = 2; i < vectors.size(); ++i)
            EXPECT_EQ(result.assignments[i], result.assignments[i % 2]) << "seed " << seed << " vector " << i;
        EXPECT_NE(result.assignments[0], result.assignments[1]) << "seed " << seed;
        // Centroids are means of unit vectors: shorter than 1, near the axes.
        for (const auto& centroid : result.centroids) {
            const double norm = std::hypot(centroid[0], centroid[1], centroid[2]);
            EXPECT_LT(norm, 1.0);
            // Noise of 0.05 on the two other axes shortens the mean only to about 1 - 0.05² =
            // 0.9975, so 0.95 leaves ample room.
            EXPECT_GT(norm, 0.95);
        }
        EXPECT_EQ(KMeansClustering::cluster(vectors, 2, 100, seed), result) << "seed " << seed;
    }
}

TEST(KMeansClustering, WithoutASeedTheSourceSeedsEachCall)
{
    const Vectors vectors = twoGroups(20, 5);
    int calls = 0;
    const auto fromSource = KMeansClustering::cluster(vectors, 5, 100, std::nullopt, countingSource(calls, 42));
    // Five clusters need starting centroids, so the source is asked, but just once for the whole
    // run.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(fromSource, KMeansClustering::cluster(vectors, 5, 100, 42));
    // A given seed wins over the source.
    KMeansClustering::cluster(vectors, 5, 100, 7, countingSource(calls, 42));
    EXPECT_EQ(calls, 1);
    // The system's source gives different seeds (2^-64 chance of a false alarm).
    EXPECT_NE(KMeansClustering::systemSeed(), KMeansClustering::systemSeed());
}

TEST(KMeansClustering, StopsWhenTheFirstAssignmentIsAllZeros)
{
    // Identical vectors all go to centroid 0, which equals the starting
    // assignment: the initial (unit-length) centroids come back.
    const Vectors same{{2, 0}, {2, 0}, {2, 0}, {2, 0}};
    const auto result = KMeansClustering::cluster(same, 2, 100, 11);
    EXPECT_EQ(result.assignments, (std::vector<int64_t>{0, 0, 0, 0}));
    EXPECT_EQ(result.centroids, (Vectors{{1, 0}, {1, 0}}));

    // A limit of 0 iterations leaves the starting state: all 2 * 3 = 6 vectors in cluster 0 and
    // centroids still of unit length.
    const auto none = KMeansClustering::cluster(twoGroups(3, 1), 2, 0, 11);
    EXPECT_EQ(none.assignments, std::vector<int64_t>(6, 0));
    ASSERT_EQ(none.centroids.size(), 2u);
    for (const auto& centroid : none.centroids)
        EXPECT_NEAR(std::hypot(centroid[0], centroid[1], centroid[2]), 1.0, 1e-12);
}

TEST(SpeakerCountConstraints, Resolve)
{
    using C = SpeakerCountConstraints;
    struct Case {
        const char* name;
        int64_t n;
        std::optional<int64_t> num, min, max;
        C expected;
    };
    // A missing minimum becomes 1 and a missing maximum becomes n. Once the bounds meet, the exact
    // count is filled in too: 5 and 2 give a minimum of 2, hence {2, 2, 2}, while 1 and 4 leave it
    // empty. Bounds stay at 1 or more even for n = 0.
    const Case cases[] = {
        {"exact count", 10, 3, {}, {}, {3, 3, 3}},
        {"exact count wins over bounds", 10, 3, 1, 8, {3, 3, 3}},
        {"maximum alone", 10, {}, {}, 4, {{}, 1, 4}},
        {"minimum alone", 10, {}, 4, {}, {{}, 4, 10}},
        {"exact count above n", 10, 20, {}, {}, {10, 10, 10}},
        {"minimum 0", 10, {}, 0, {}, {{}, 1, 10}},
        {"minimum above maximum", 10, {}, 5, 2, {2, 2, 2}},
        {"no embeddings", 0, {}, {}, {}, {1, 1, 1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(C::resolve(c.n, c.num, c.min, c.max), c.expected) << c.name;
}

TEST(SpeakerCountConstraints, WarnsWhenTheMinimumIsLowered)
{
    std::vector<std::string> warnings;
    platform::ScopedLogSink scope([&](const platform::LogRecord& r) {
        if (r.level == platform::LogLevel::warning && r.category == "SpeakerCountConstraints")
            warnings.push_back(r.message);
    });
    // The warning may also be printed, so stderr is captured around the calls and its text
    // dropped; the check uses the sink.
    testing::internal::CaptureStderr();
    SpeakerCountConstraints::resolve(10, {}, 5, 2);
    // Bounds in the right order must add nothing, which is why exactly one message is expected
    // below.
    SpeakerCountConstraints::resolve(10, {}, 2, 5);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(warnings, std::vector<std::string>{"minSpeakers (5) > maxSpeakers (2); clamping minSpeakers to 2"});
}
