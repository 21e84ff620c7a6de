/*
 * Checks how window weights and cluster assignments become timed speaker segments. The
 * reconstruction averages the weights of overlapping windows on one global frame grid, rounds
 * their sum to a speaker count per frame, picks that many clusters and joins their frames into
 * segments, which are then merged, filtered and cut. Cluster k is reported as speaker "S" followed
 * by k + 1. Helpers build the small inputs by hand, and most tests switch the filters off so that
 * only the step in question shapes the result.
 */
#include "ZerrantAudio/Diarizer/Offline/OfflineReconstruction.h"
#include "ZerrantAudio/Diarizer/Offline/SegmentationOutput.h"

#include "Platform/Log/Logging.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace zerrant;

namespace {

struct Span {
    std::string speaker;
    float start;
    float end;
};

// Leaves out embedding and quality, which the tests check on their own where they matter.
std::vector<Span> spans(const std::vector<TimedSpeakerSegment>& segments)
{
    std::vector<Span> result;
    for (const auto& s : segments)
        result.push_back({s.speakerId, s.startTimeSeconds, s.endTimeSeconds});
    return result;
}

void expectSpans(const std::vector<TimedSpeakerSegment>& segments, const std::vector<Span>& expected, const std::string& name)
{
    const auto actual = spans(segments);
    // A failed ASSERT returns from this helper, so the loop cannot index past the shorter list;
    // the calling test goes on.
    ASSERT_EQ(actual.size(), expected.size()) << name;
    for (size_t i = 0; i < actual.size(); ++i) {
        EXPECT_EQ(actual[i].speaker, expected[i].speaker) << name << " #" << i;
        EXPECT_NEAR(actual[i].start, expected[i].start, 1e-4) << name << " #" << i;
        EXPECT_NEAR(actual[i].end, expected[i].end, 1e-4) << name << " #" << i;
    }
}

TimedSpeakerSegment segment(const std::string& speaker, float start, float end, float quality = 1.0F)
{
    return TimedSpeakerSegment(speaker, {1.0F}, start, end, quality);
}

// One window per entry, frames × slots weights, windows at `offsets`.
SegmentationOutput windows(std::vector<FrameMatrix> weights, std::vector<double> offsets, double frameDuration, int64_t slots = 3)
{
    // The offsets may be fewer than the windows, which is how a test asks for the placement
    // without offsets.
    SegmentationOutput output;
    output.numChunks = static_cast<int64_t>(weights.size());
    output.numFrames = weights.empty() ? 0 : weights.front().frames();
    output.numSpeakers = slots;
    // Moved only after the count and the frame number have been read from it.
    output.speakerWeights = std::move(weights);
    output.chunkOffsets = std::move(offsets);
    output.frameDuration = frameDuration;
    return output;
}

// Turns off the minimum segment duration, the gap filling and the exclusive cut, so that even a
// one-frame segment survives and speakers may overlap.
OfflineDiarizerConfig keepEverything()
{
    OfflineDiarizerConfig config;
    config.embedding.minSegmentDurationSeconds = 0.0;
    config.postProcessing.minGapDurationSeconds = 0.0;
    config.postProcessing.exclusiveSegments = false;
    return config;
}

} // namespace

TEST(OfflineReconstruction, SpeakerCountsPerFrame)
{
    std::vector<std::string> lines;
    platform::ScopedLogSink sink([&](const platform::LogRecord& record) { lines.push_back(record.message); });
    const OfflineReconstruction reconstruction(keepEverything());
    const std::vector<std::vector<double>> three{{1.0}, {2.0}, {3.0}};
    // Two windows over the same frame, slot sums 1.5 and 2.5: average 2.
    const auto overlapping = reconstruction.reconstruct(
        windows({FrameMatrix(1, 3, {1.0F, 0.5F, 0.0F}), FrameMatrix(1, 3, {1.0F, 1.0F, 0.5F})}, {0.0, 0.0}, 1.0),
        {{0, 1, 2}, {0, 1, 2}}, three);
    expectSpans(overlapping, {{"S1", 0, 1}, {"S2", 0, 1}}, "1.5 and 2.5");
    // Each histogram entry is a speaker count and the number of frames with it: one frame with two
    // speakers.
    EXPECT_EQ(lines.back(), "Speaker-count histogram 2:1");

    // Averages 0.5, 1.5 and 2.5 round half to even: 0, 2, 2.
    lines.clear();
    // The nine values are three frames of three slots. Rounding half up would give 1, 2 and 3
    // instead, so S1 would start at 0 and S3 would appear.
    const auto halves = reconstruction.reconstruct(windows({FrameMatrix(3, 3, {0.5F, 0, 0, 1.0F, 0.5F, 0, 1.0F, 1.0F, 0.5F})}, {0.0}, 1.0),
        {{0, 1, 2}}, three);
    expectSpans(halves, {{"S1", 1, 3}, {"S2", 1, 3}}, "halves");
    EXPECT_EQ(lines.back(), "Speaker-count histogram 0:1, 2:2");

    // An average of 3.4 is capped at K = 2 clusters.
    const auto capped = reconstruction.reconstruct(
        windows({FrameMatrix(1, 4, {1.0F, 1.0F, 1.0F, 0.4F})}, {0.0}, 1.0, 4), {{0, 1, 0, 1}}, {{1.0}, {2.0}});
    // Clusters 0 and 1 have two slots each; a count of 3 would ask for a third cluster that does
    // not exist.
    expectSpans(capped, {{"S1", 0, 1}, {"S2", 0, 1}}, "cap");

    // Two speakers counted while one cluster is active: the lowest other one joins.
    const auto joined = reconstruction.reconstruct(
        windows({FrameMatrix(1, 3, {1.0F, 1.0F, 0.0F})}, {0.0}, 1.0), {{2, -2, 0}}, three);
    expectSpans(joined, {{"S1", 0, 1}, {"S3", 0, 1}}, "joined");
    EXPECT_EQ(joined[0].qualityScore, 0.0F); // no activation of its own
}

TEST(OfflineReconstruction, RunsBecomeSegmentsOnTheGlobalGrid)
{
    const double d = 0.1;
    std::vector<float> values(30 * 3, 0.0F);
    // Values lie frame by frame, so f × 3 is slot 0 of frame f. A weight of 0.8 rounds to one
    // speaker in each of the first ten frames.
    for (int f = 0; f < 10; ++f)
        values[f * 3] = 0.8F;
    const auto output = windows({FrameMatrix(30, 3, values)}, {}, d);
    const std::vector<std::vector<double>> centroids{{0.5, 0.25}};

    // Besides cluster 0, the assignments hold -2 for no cluster and 7, which is beyond the one
    // centroid; neither brings a speaker of its own.
    const auto kept = OfflineReconstruction(keepEverything()).reconstruct(output, {{0, -2, 7}}, centroids);
    expectSpans(kept, {{"S1", 0, 1}}, "frames 0-9");
    // The quality is the mean activation over the segment.
    EXPECT_NEAR(kept[0].qualityScore, 0.8F, 1e-6);
    EXPECT_EQ(kept[0].embedding, (std::vector<float>{0.5F, 0.25F}));

    // 1.0 s survives a 1.0 s minimum, not a 1.5 s one.
    OfflineDiarizerConfig strict = keepEverything();
    strict.embedding.minSegmentDurationSeconds = 1.0;
    EXPECT_EQ(OfflineReconstruction(strict).reconstruct(output, {{0}}, centroids).size(), 1u);
    // Both minimums are now set, 1.0 s and 1.5 s, and the longer one decides.
    strict.segmentation.minDurationOn = 1.5;
    EXPECT_TRUE(OfflineReconstruction(strict).reconstruct(output, {{0}}, centroids).empty());

    // Without centroids the one cluster carries an empty embedding.
    const auto outside = OfflineReconstruction(keepEverything()).reconstruct(
        windows({FrameMatrix(30, 3, values)}, {}, d), {{0}}, {});
    EXPECT_TRUE(outside[0].embedding.empty());

    // Windows are placed by their offsets, or index × window duration without one.
    const auto placed = OfflineReconstruction(keepEverything()).reconstruct(
        windows({FrameMatrix(30, 3, values), FrameMatrix(30, 3, values)}, {0.0}, d), {{0}, {1}}, {{1.0}, {2.0}});
    // The second window has no offset and lands at 1 × 10 s. The window duration counts here, not
    // the 3 s that its 30 frames span.
    expectSpans(placed, {{"S1", 0, 1}, {"S2", 10, 11}}, "placed");

    const std::vector<std::vector<int64_t>> none;
    // No windows, a window without frames and a frame duration of 0 each give an empty result, not
    // an exception.
    for (const auto& degenerate : {windows({}, {}, d), windows({FrameMatrix()}, {0.0}, d), windows({FrameMatrix(30, 3, values)}, {0.0}, 0.0)})
        EXPECT_TRUE(OfflineReconstruction(keepEverything()).reconstruct(degenerate, none, centroids).empty());
}

TEST(OfflineReconstruction, MergingFilteringAndExclusiveCuts)
{
    using Segments = std::vector<TimedSpeakerSegment>;
    // The segments arrive out of order and are sorted before the gap of 0.05 s is compared with
    // the limit of 0.1 s.
    expectSpans(OfflineReconstruction::mergeAdjacentSegments(Segments{segment("S1", 2.05F, 4), segment("S1", 0, 2)}, 0.1),
        {{"S1", 0, 4}}, "gap of 0.05");
    // Only neighbours in start order are merged, so S2 starting in between keeps the two S1
    // segments apart in spite of the small gap.
    expectSpans(OfflineReconstruction::mergeAdjacentSegments(
                    Segments{segment("S1", 0, 2), segment("S2", 1, 3), segment("S1", 2.05F, 4)}, 0.1),
        {{"S1", 0, 2}, {"S2", 1, 3}, {"S1", 2.05F, 4}}, "another speaker between");
    const auto fused = OfflineReconstruction::mergeAdjacentSegments(Segments{segment("S1", 0, 3, 1.0F), segment("S1", 3, 4, 0.2F)}, 0.1);
    ASSERT_EQ(fused.size(), 1u);
    // (3 s × 1.0 + 1 s × 0.2) / 4 s = 0.8.
    EXPECT_NEAR(fused[0].qualityScore, 0.8F, 1e-6); // duration-weighted

    OfflineDiarizerConfig config;
    const OfflineReconstruction reconstruction(config);
    // The earlier segment keeps its time and the later one is cut to start at its end. S2 shrinks
    // to 3-5; S3 would keep only 5-5.2, which is under the default minimum duration, and is
    // dropped.
    const auto cut = reconstruction.applyPostProcessing({segment("S2", 2, 5, 0.9F), segment("S1", 0, 3), segment("S3", 4.5F, 5.2F)});
    expectSpans(cut, {{"S1", 0, 3}, {"S2", 3, 5}}, "exclusive");
    // A cut segment's quality shrinks with its length: 2 of 3 seconds are left, so 0.9 becomes
    // 0.6.
    EXPECT_NEAR(cut[1].qualityScore, 0.9F * 2.0F / 3.0F, 1e-6);
    // Only 3-3.5 would be left of S2, and half a second is too short as well.
    expectSpans(reconstruction.enforceExclusiveSegments({segment("S1", 0, 3), segment("S2", 2, 3.5F)}), {{"S1", 0, 3}}, "cut too short");

    // Equal starts come out in cluster order.
    const auto tied = OfflineReconstruction(keepEverything()).applyPostProcessing(
        {segment("S10", 1, 2), segment("S2", 1, 2), segment("S1", 1, 2)});
    expectSpans(tied, {{"S1", 1, 2}, {"S2", 1, 2}, {"S10", 1, 2}}, "tie");
}

TEST(OfflineReconstruction, SpeakerDatabaseAndUnitVectors)
{
    const std::vector<TimedSpeakerSegment> segments{TimedSpeakerSegment("S1", {1.0F, 3.0F}, 0, 1, 1),
        TimedSpeakerSegment("S2", {5.0F, 5.0F}, 1, 2, 1), TimedSpeakerSegment("S1", {3.0F, 5.0F}, 2, 3, 1)};
    const auto database = OfflineReconstruction::buildSpeakerDatabase(segments);
    // A speaker's entry is the mean of its segments' embeddings: (1 + 3) / 2 and (3 + 5) / 2 for
    // S1.
    EXPECT_EQ(database, (std::map<std::string, std::vector<float>>{{"S1", {2.0F, 4.0F}}, {"S2", {5.0F, 5.0F}}}));
    EXPECT_TRUE(OfflineReconstruction::buildSpeakerDatabase({}).empty());

    const std::vector<float> unit = l2Normalized(std::vector<float>{3.0F, 4.0F});
    EXPECT_NEAR(unit[0], 0.6F, 1e-6);
    EXPECT_NEAR(unit[1], 0.8F, 1e-6);
    // A vector without length comes back as it is, since there is nothing to divide by.
    EXPECT_EQ(l2Normalized(std::vector<float>{0.0F, 0.0F}), (std::vector<float>{0.0F, 0.0F}));
    EXPECT_TRUE(l2Normalized({}).empty());
}
