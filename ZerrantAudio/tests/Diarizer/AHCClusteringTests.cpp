/*
 * Checks how embeddings are grouped by direction when a cosine threshold cuts the centroid linkage
 * tree, and what happens when no tree can be built. Embeddings are mostly placed at known angles,
 * so expected labels follow from plane geometry. Log messages are captured where clamping or
 * failure must be reported.
 */
#include "ZerrantAudio/Diarizer/Offline/AHCClustering.h"

#include "Platform/Log/Logging.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

using namespace zerrant;

namespace {

std::vector<double> atAngle(double degrees, double length = 1)
{
    const double radians = degrees * std::numbers::pi / 180;
    return {length * std::cos(radians), length * std::sin(radians)};
}

// Records must be declared before scope: the sink's callback writes to it, so it has to exist
// first and be destroyed last. The callback captures this, so an instance must stay where it was
// constructed.
struct Messages {
    std::vector<platform::LogRecord> records;
    platform::ScopedLogSink scope{[this](const platform::LogRecord& r) { records.push_back(r); }, platform::LogLevel::debug};

    bool contains(platform::LogLevel level, const std::string& message) const
    {
        for (const auto& r : records)
            if (r.level == level && r.category == "OfflineAHC" && r.message == message)
                return true;
        return false;
    }
};

} // namespace

// No embeddings give no labels, embeddings without coordinates all share cluster 0, and a single
// embedding is cluster 0.
TEST(AHCClustering, DegenerateInputNeedsNoTree)
{
    const AHCClustering ahc;
    EXPECT_EQ(ahc.cluster({}, 0.6), std::vector<int64_t>{});
    EXPECT_EQ(ahc.cluster({{}, {}, {}}, 0.6), (std::vector<int64_t>{0, 0, 0}));
    EXPECT_EQ(ahc.cluster({{3, 4}}, 0.6), std::vector<int64_t>{0});
}

TEST(AHCClustering, ThresholdsCutTheTree)
{
    // Two groups about 90° apart: 0° and 10°; 90°, 93° and 100°. Lengths vary
    // because only directions count. A zero vector sits at distance 1 from
    // every unit vector.
    const std::vector<std::vector<double>> pairs{atAngle(0), atAngle(90, 3), atAngle(10, 0.5), atAngle(100), atAngle(93, 2)};
    const std::vector<std::vector<double>> twins{atAngle(30), atAngle(30, 4), atAngle(60)};
    const std::vector<std::vector<double>> withZero{atAngle(0), {0, 0}, atAngle(0, 2)};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        const std::vector<std::vector<double>>& embeddings;
        double threshold;
        std::vector<int64_t> labels;
    };
    // Labels are numbered by first appearance. A cosine c becomes the distance √(2 − 2c) between
    // unit vectors: 0.6 gives 0.894, under the 1.414 between groups 90° apart and under a zero
    // vector's 1. At 0.995 the limit is 0.1, which admits 3° (0.052) but not 7° (0.122).
    const Case cases[] = {
        {"default threshold joins each group", pairs, 0.6, {0, 1, 0, 1, 1}},
        {"cosine 0.995 (distance 0.1) joins only 3° apart", pairs, 0.995, {0, 1, 2, 3, 1}},
        {"-1 joins everything", pairs, -1, {0, 0, 0, 0, 0}},
        {"-3 behaves as -1", pairs, -3, {0, 0, 0, 0, 0}},
        {"NaN joins everything", pairs, nan, {0, 0, 0, 0, 0}},
        {"1 keeps only identical directions", pairs, 1, {0, 1, 2, 3, 4}},
        {"identical directions share a cluster at 1", twins, 1, {0, 0, 1}},
        {"a zero vector stays alone at 0.6", withZero, 0.6, {0, 1, 0}},
        {"a zero vector joins at cosine 0.4 (distance √1.2)", withZero, 0.4, {0, 0, 0}},
    };
    const AHCClustering ahc;
    for (const Case& c : cases)
        EXPECT_EQ(ahc.cluster(c.embeddings, c.threshold), c.labels) << c.name;
}

TEST(AHCClustering, ThresholdOutsideTheCosineRangeIsClampedWithANote)
{
    const Messages messages;
    const std::vector<std::vector<double>> twins{atAngle(30), atAngle(30, 4), atAngle(60)};
    // 1.5 is clamped to 1, a distance of 0, so only the two vectors at 30° join.
    EXPECT_EQ(AHCClustering().cluster(twins, 1.5), (std::vector<int64_t>{0, 0, 1}));
    EXPECT_TRUE(messages.contains(platform::LogLevel::debug,
        "Clustering threshold 1.5 outside cosine range; clamping to [-1, 1]"));
}

TEST(AHCClustering, LinkageFailureGivesEveryEmbeddingItsOwnCluster)
{
    const Messages messages;
    testing::internal::CaptureStderr();
    const auto labels = AHCClustering().cluster({atAngle(0), {std::nan(""), 1}, atAngle(0)}, 0.6);
    testing::internal::GetCapturedStderr();
    // The first and third embeddings are identical yet get separate labels, which shows the
    // fallback at work and not a clustering result.
    EXPECT_EQ(labels, (std::vector<int64_t>{0, 1, 2}));
    EXPECT_TRUE(messages.contains(platform::LogLevel::error, "centroid linkage failed with status 5"));
}
