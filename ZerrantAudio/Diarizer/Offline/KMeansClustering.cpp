/*
 * Groups vectors by K-means, with its random choices drawn from one generator, so a given seed
 * repeats the whole run. After the trivial cases are answered, cluster works on scaled copies of
 * the input: a shuffle picks the starting centroids, then each pass assigns every vector through
 * nearest and rebuilds the centroids as means. The loop ends on a repeated assignment or at the
 * update limit.
 */
#include "ZerrantAudio/Diarizer/Offline/KMeansClustering.h"

#include "ZerrantAudio/Diarizer/Offline/ClusteringSignposts.h"
#include "ZerrantAudio/Diarizer/Offline/KMeansRandomGenerator.h"
#include "ZerrantAudio/Logging/AppLogger.h"

#include "Platform/Log/Signpost.h"
#include "Platform/Values/SystemRandom.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <string>

namespace zerrant::KMeansClustering {

namespace {

const AppLogger& kMeansLogger()
{
    static const AppLogger instance("KMeansClustering");
    return instance;
}

const platform::Logger& signposter()
{
    static const platform::Logger instance = clusteringSignposter();
    return instance;
}

// The first update from which every further one is reported as slow.
constexpr int64_t slowConvergenceIteration = 82;

// Dividing by a norm near zero would blow up noise, so such a vector is returned unchanged. The
// negated comparison also catches a NaN norm.
std::vector<double> unitLengthUnlessTiny(const std::vector<double>& vector)
{
    double sum = 0;
    for (double v : vector)
        sum += v * v;
    const double norm = std::sqrt(sum);
    if (!(norm > 1e-10))
        return vector;
    std::vector<double> result(vector.size());
    for (size_t i = 0; i < vector.size(); ++i)
        result[i] = vector[i] / norm;
    return result;
}

// A centroid of another length keeps the largest distance and so cannot win, and a NaN distance
// fails the comparison too. When no centroid wins, the result is 0, which is still a valid index
// for the caller.
int64_t nearest(const std::vector<double>& vector, const std::vector<std::vector<double>>& centroids)
{
    double best = std::numeric_limits<double>::max();
    int64_t index = 0;
    for (size_t c = 0; c < centroids.size(); ++c) {
        double distance = std::numeric_limits<double>::max();
        if (centroids[c].size() == vector.size()) {
            distance = 0;
            for (size_t i = 0; i < vector.size(); ++i) {
                const double difference = vector[i] - centroids[c][i];
                distance += difference * difference;
            }
        }
        if (distance < best) {
            best = distance;
            index = static_cast<int64_t>(c);
        }
    }
    return index;
}

} // namespace

uint64_t systemSeed()
{
    return platform::systemRandom64();
}

Result cluster(const std::vector<std::vector<double>>& embeddings, int64_t k, int64_t maxIterations,
    std::optional<uint64_t> seed, const SeedSource& seedSource)
{
    platform::SignpostInterval interval(signposter(), "KMeans Clustering");
    const auto n = static_cast<int64_t>(embeddings.size());
    if (n == 0)
        return {};
    const size_t d = embeddings.front().size();
    // n is at least 1 here, so the second test is true just when k is below 1.
    if (d == 0 || std::min(n, k) < 1)
        return {std::vector<int64_t>(static_cast<size_t>(n), 0), {}};
    // These centroids are the vectors as given, not scaled to unit length as on the path below.
    if (k >= n) {
        Result own{std::vector<int64_t>(static_cast<size_t>(n)), embeddings};
        std::iota(own.assignments.begin(), own.assignments.end(), 0);
        return own;
    }

    // The seed source is asked only when no seed was given, and not at all for the cases answered
    // above.
    KMeansRandomGenerator random{seed ? *seed : seedSource()};
    std::vector<std::vector<double>> vectors;
    vectors.reserve(embeddings.size());
    for (const auto& embedding : embeddings)
        vectors.push_back(unitLengthUnlessTiny(embedding));

    // Shuffling indices gives k different positions, though equal vectors may still start two
    // centroids. If the order begins 3, 0 and k is 2, vectors 3 and 0 are taken.
    std::vector<size_t> order(vectors.size());
    std::iota(order.begin(), order.end(), 0);
    random.shuffle(std::span<size_t>(order));
    std::vector<std::vector<double>> centroids;
    for (int64_t c = 0; c < k; ++c)
        centroids.push_back(vectors[order[static_cast<size_t>(c)]]);

    // Stands for the assignment before the first pass, and is the answer when no update is
    // allowed.
    std::vector<int64_t> previous(vectors.size(), 0);
    if (maxIterations <= 0)
        return {previous, centroids};

    std::vector<int64_t> assignment(vectors.size());
    std::vector<double> counts(static_cast<size_t>(k));
    for (int64_t iteration = 1;; ++iteration) {
        for (size_t i = 0; i < vectors.size(); ++i)
            assignment[i] = nearest(vectors[i], centroids);
        // The centroids have not changed since this assignment was measured against them, so the
        // two belong together.
        if (assignment == previous)
            return {assignment, centroids};

        for (auto& centroid : centroids)
            centroid.assign(d, 0.0);
        std::fill(counts.begin(), counts.end(), 0.0);
        for (size_t i = 0; i < vectors.size(); ++i) {
            auto& centroid = centroids[static_cast<size_t>(assignment[i])];
            for (size_t j = 0; j < std::min(d, vectors[i].size()); ++j)
                centroid[j] += vectors[i][j];
            counts[static_cast<size_t>(assignment[i])] += 1;
        }
        for (size_t c = 0; c < centroids.size(); ++c) {
            if (counts[c] > 0) {
                // The mean of (1, 0) and (0, 1) is (0.5, 0.5), shorter than unit length, and it
                // stays so for the next distances.
                const double scale = 1 / counts[c];
                for (double& value : centroids[c])
                    value *= scale;
            } else {
                // Draws happen in cluster order and continue the shuffle's sequence; changing that
                // order changes the result for a seed.
                centroids[c] = vectors[static_cast<size_t>(random.below(static_cast<uint64_t>(n)))];
            }
        }

        if (iteration >= slowConvergenceIteration)
            kMeansLogger().warning("K-Means slow convergence at iteration " + std::to_string(iteration));
        // On this exit the centroids are one update newer than the assignment, which is not
        // measured again.
        if (iteration == maxIterations)
            return {assignment, centroids};
        previous = assignment;
    }
}

} // namespace zerrant::KMeansClustering
