/*
 * Groups embeddings by direction, using a merge tree that is cut at a distance. cluster scales
 * each vector to unit length, has the linkage routine list the merges, rebuilds them as a tree,
 * and walks down from the root until a node's height is within the cut; the leaves below that node
 * share a label. Labels are finally renumbered by first appearance, so the order of the walk does
 * not show in the result.
 */
#include "ZerrantAudio/Diarizer/Offline/AHCClustering.h"

#include "ZerrantAudio/Diarizer/Offline/CentroidLinkage.h"

#include "Platform/DSP/Blas.h"
#include "Platform/Log/Signpost.h"
#include "Platform/Values/NumberText.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <string>

namespace zerrant {

namespace {

// The merge distance that corresponds to a cosine-similarity threshold.
double distanceThreshold(double threshold, const AppLogger& logger)
{
    // An infinite cut accepts any finite merge height, so a NaN threshold joins everything into
    // one cluster.
    if (std::isnan(threshold))
        return std::numeric_limits<double>::infinity();
    if (std::abs(threshold) > 1)
        logger.debug("Clustering threshold " + platform::shortestText(threshold) + " outside cosine range; clamping to [-1, 1]");
    const double c = std::clamp(threshold, -1.0, 1.0);
    // Unit vectors with cosine c lie sqrt(2 - 2c) apart: 1 gives 0, 0.5 gives 1, and -1 gives 2. A
    // higher similarity threshold therefore means a smaller cut and more clusters.
    return std::sqrt(2 - 2 * c);
}

// A child id read from the linkage matrix, or −1 when it names no node made
// before its parent (so a damaged matrix cannot make the walk loop).
int64_t childId(double value, int64_t parent)
{
    if (!std::isfinite(value) || value < 0 || value >= static_cast<double>(parent))
        return -1;
    return static_cast<int64_t>(value);
}

// Labels in order of first appearance.
std::vector<int64_t> renumbered(const std::vector<int64_t>& labels)
{
    std::vector<int64_t> result(labels.size());
    std::vector<int64_t> mapping;
    int64_t next = 0;
    for (size_t i = 0; i < labels.size(); ++i) {
        const auto label = static_cast<size_t>(labels[i]);
        if (label >= mapping.size())
            mapping.resize(label + 1, -1);
        // Labels index this table, so they must not be negative. {2, 0, 2, 1} becomes {0, 1, 0,
        // 2}.
        if (mapping[label] < 0)
            mapping[label] = next++;
        result[i] = mapping[label];
    }
    return result;
}

} // namespace

std::vector<int64_t> AHCClustering::cluster(const std::vector<std::vector<double>>& embeddings, double threshold) const
{
    const size_t n = embeddings.size();
    if (n == 0)
        return {};
    const size_t d = embeddings.front().size();
    if (d == 0)
        return std::vector<int64_t>(n, 0);
    if (n == 1)
        return {0};

    platform::SignpostInterval interval(signposter, "Agglomerative Hierarchical Clustering");

    std::vector<double> matrix(n * d);
    for (size_t i = 0; i < n; ++i) {
        const std::vector<double>& vector = embeddings[i];
        const double sumOfSquares = platform::blas::dot(vector, vector);
        // An all-zero vector has no direction and stays at the origin, which avoids a division by
        // zero. A NaN sum also takes this branch.
        const double scale = sumOfSquares > 0 ? 1 / std::sqrt(sumOfSquares) : 0;
        // A plain product, not BLAS's scal: that writes zeros for a scale of
        // 0, and a NaN vector must stay NaN so the linkage refuses it.
        std::transform(vector.begin(), vector.end(), matrix.begin() + static_cast<std::ptrdiff_t>(i * d),
            [scale](double value) { return value * scale; });
    }

    // n leaves need n - 1 merges, with four values each: two child ids, the height, and one that
    // is not read here.
    std::vector<double> linkage(4 * (n - 1), 0.0);
    const int32_t status = zerrant_compute_centroid_linkage(matrix.data(), n, d, linkage.data(), linkage.size());
    if (status != 0) {
        logger.error("centroid linkage failed with status " + std::to_string(static_cast<uint32_t>(status)));
        // Without a usable tree, each embedding becomes a cluster of its own.
        std::vector<int64_t> own(n);
        std::iota(own.begin(), own.end(), 0);
        return own;
    }

    const double cut = distanceThreshold(threshold, logger);
    const auto leaves = static_cast<int64_t>(n);
    // Ids below leaves are embeddings, and merge k creates node leaves + k. Three embeddings give
    // nodes 0 to 4, with node 4 as the root.
    const int64_t nodes = 2 * leaves - 1;
    std::vector<int64_t> left(static_cast<size_t>(nodes), -1);
    std::vector<int64_t> right(static_cast<size_t>(nodes), -1);
    std::vector<double> height(static_cast<size_t>(nodes), 0.0);
    for (int64_t k = 0; k < leaves - 1; ++k) {
        const double* row = linkage.data() + 4 * k;
        left[leaves + k] = childId(row[0], leaves + k);
        right[leaves + k] = childId(row[1], leaves + k);
        height[leaves + k] = row[2];
    }

    std::vector<int64_t> labels(n, -1);
    int64_t counter = 0;
    std::vector<int64_t> stack{nodes - 1};
    std::vector<int64_t> below;
    while (!stack.empty()) {
        const int64_t id = stack.back();
        stack.pop_back();
        if (id < 0)
            continue;
        if (id < leaves) {
            if (labels[id] < 0)
                labels[id] = counter++;
            continue;
        }
        // The test runs from the top and the first node that passes takes its whole subtree.
        // Centroid linkage can place a merge lower than one of its children, so heights further
        // down may exceed the cut and are deliberately not looked at.
        if (height[id] <= cut) {
            below.assign(1, id);
            while (!below.empty()) {
                const int64_t node = below.back();
                below.pop_back();
                if (node < 0)
                    continue;
                if (node < leaves) {
                    labels[node] = counter;
                    continue;
                }
                below.push_back(left[node]);
                below.push_back(right[node]);
            }
            ++counter;
        } else {
            if (left[id] >= 0)
                stack.push_back(left[id]);
            if (right[id] >= 0)
                stack.push_back(right[id]);
        }
    }
    // A leaf the walk did not reach, for example below a rejected child id, gets its own cluster;
    // renumbered needs every label set.
    for (auto& label : labels)
        if (label < 0)
            label = counter++;
    return renumbered(labels);
}

} // namespace zerrant
