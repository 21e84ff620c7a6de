#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace zerrant {

// Seeded K-means on unit-length vectors; re-clusters the embeddings when VBx
// finds a speaker count outside the allowed range.
namespace KMeansClustering {

struct Result {
    std::vector<int64_t> assignments; // one cluster per vector, 0 … k − 1
    std::vector<std::vector<double>> centroids;
    bool operator==(const Result&) const = default;
};

// Where a call without a seed takes one from; the kernel's random source
// unless a test says otherwise.
using SeedSource = std::function<uint64_t()>;
uint64_t systemSeed();

// All vectors have the first one's length. No vectors: nothing. Empty
// vectors or k < 1: all zeros, no centroids. k ≥ n: every vector its own
// cluster, the input vectors as centroids. Otherwise the vectors are scaled
// to unit length, k of them picked at random start the centroids, and
// assignment (nearest by squared distance, ties to the lowest index) and
// update (mean of the members, not rescaled; an empty cluster takes a
// random vector) alternate until the assignment repeats or maxIterations
// updates ran. Never throws.
Result cluster(const std::vector<std::vector<double>>& embeddings, int64_t k, int64_t maxIterations,
    std::optional<uint64_t> seed, const SeedSource& seedSource = systemSeed);

} // namespace KMeansClustering

} // namespace zerrant
