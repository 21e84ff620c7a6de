#pragma once

#include "ZerrantAudio/Diarizer/Offline/OfflineDiarizerConfig.h"
#include "ZerrantAudio/Diarizer/TimedSpeakerSegment.h"
#include "ZerrantAudio/Logging/AppLogger.h"

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace zerrant {

struct SegmentationOutput;

// The last stage of the offline diarizer: folds every window's slot
// activity, through the slots' global clusters, onto one frame grid, picks
// each frame's speakers, and turns runs of frames into the final timeline.
struct OfflineReconstruction {
    // One open run of frames of one cluster.
    struct Accumulator {
        double start = 0.0;
        double end = 0.0;
        double scoreSum = 0.0;
        int64_t frameCount = 0;
    };

    OfflineDiarizerConfig config;
    AppLogger logger;

    explicit OfflineReconstruction(OfflineDiarizerConfig config);

    // hardClusters[c][s] is the global cluster of window c's slot s (a value
    // outside 0 … K − 1 means none; a missing row means none for the whole
    // window); K = max(centroids, 1). Segments are "S<k + 1>" carrying
    // centroid k, ordered by start and, for equal starts, by cluster; gaps
    // of one speaker up to max(minDurationOff, minGapDurationSeconds) are
    // closed, segments under max(minDurationOn, minSegmentDurationSeconds)
    // dropped, and with exclusiveSegments no two overlap. Degenerate input
    // gives no segments; nothing is thrown.
    std::vector<TimedSpeakerSegment> reconstruct(const SegmentationOutput& segmentation,
        const std::vector<std::vector<int64_t>>& hardClusters, const std::vector<std::vector<double>>& centroids) const;

    // Per speaker id, the mean of its segments' embeddings.
    static std::map<std::string, std::vector<float>> buildSpeakerDatabase(const std::vector<TimedSpeakerSegment>& segments);

    // Same-speaker neighbours in start order whose gap is at most maxGap fuse,
    // with duration-weighted quality.
    static std::vector<TimedSpeakerSegment> mergeAdjacentSegments(std::vector<TimedSpeakerSegment> segments, double maxGap);
    std::vector<TimedSpeakerSegment> applyPostProcessing(std::vector<TimedSpeakerSegment> segments) const;
    // Input in start order: each segment starts no earlier than the last kept
    // one ends; what is left under minSegmentDurationSeconds goes.
    std::vector<TimedSpeakerSegment> enforceExclusiveSegments(const std::vector<TimedSpeakerSegment>& segments) const;
};

// The vector scaled to unit length (norm floored at 1e-12); empty stays empty.
std::vector<float> l2Normalized(std::span<const float> vector);

} // namespace zerrant
