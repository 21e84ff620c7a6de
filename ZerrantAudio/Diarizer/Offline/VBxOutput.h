#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace zerrant {

// What VBx clustering returns.
struct VBxOutput {
    std::vector<std::vector<double>> gamma; // per embedding, responsibility per cluster
    std::vector<double> pi; // per cluster, mixture weight
    std::vector<std::vector<int64_t>> hardClusters;
    std::vector<std::vector<double>> centroids; // per cluster, in the PLDA space
    int64_t numClusters = 0;
    std::vector<double> elbos; // after each iteration
    bool wasAdjusted = false; // cluster count changed afterwards to meet the speaker-count constraints
    std::optional<int64_t> originalClusterCount; // the count before that change

    bool operator==(const VBxOutput&) const = default;
};

} // namespace zerrant
