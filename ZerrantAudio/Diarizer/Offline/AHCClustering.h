#pragma once

#include "ZerrantAudio/Diarizer/Offline/ClusteringSignposts.h"
#include "ZerrantAudio/Logging/AppLogger.h"

#include "Platform/Log/Logger.h"

#include <cstdint>
#include <vector>

namespace zerrant {

// Agglomerative warm-start clustering: centroid linkage over the embeddings
// scaled to unit length, cut at the Euclidean distance between two unit
// vectors whose cosine similarity is the threshold.
struct AHCClustering {
    AppLogger logger{"OfflineAHC"};
    platform::Logger signposter = clusteringSignposter();

    // One label per embedding, dense and numbered by first appearance (the
    // first embedding is in cluster 0). All embeddings have the first one's
    // length. The partition is the maximal subtrees, seen from the root,
    // merged at a distance at most √(2 − 2t) (t clamped to [−1, 1]; NaN
    // merges everything), plus a cluster of its own for every other leaf.
    // Never throws: a linkage failure is logged and answered with one
    // cluster per embedding.
    std::vector<int64_t> cluster(const std::vector<std::vector<double>>& embeddings, double threshold) const;
};

} // namespace zerrant
