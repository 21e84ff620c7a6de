/*
 * Clusters feature vectors by starting from given labels and refining soft memberships until the
 * objective settles or the iteration limit is reached. cluster() builds the flat feature and
 * membership matrices, runIterations() alternates between estimating the clusters from the
 * memberships and recomputing the memberships, and cluster() then reads one label per vector from
 * the result. The longer overload adds speaker-count bounds: when the cluster count falls outside
 * them, it replaces the labels with a k-means result over the embeddings. Matrices are row-major,
 * n × k for memberships and k × d for per-cluster values.
 */
#include "ZerrantAudio/Diarizer/Offline/VBxClustering.h"

#include "ZerrantAudio/Shared/ASRError.h"

#include "Platform/Concurrency/CancellationError.h"
#include "Platform/DSP/Blas.h"
#include "Platform/Log/Signpost.h"
#include "Platform/Values/NumberText.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <string>

namespace zerrant {

namespace {

using platform::blas::Transpose;

constexpr double logTwoPi = 1.8378770664093453;
constexpr double smoothingFactor = 7.0;

// NaN fails the first comparison, so NaN, infinity, zero and negatives are all refused as
// divisors.
bool isPositiveFinite(double value)
{
    return value > 0 && std::isfinite(value);
}

void fillUniform(double* row, int64_t k)
{
    std::fill(row, row + k, 1.0 / static_cast<double>(k));
}

// row ← row / Σ row, or uniform when the sum is not a positive finite number.
void normaliseRow(double* row, int64_t k)
{
    double sum = 0;
    for (int64_t s = 0; s < k; ++s)
        sum += row[s];
    if (!isPositiveFinite(sum)) {
        fillUniform(row, k);
        return;
    }
    for (int64_t s = 0; s < k; ++s)
        row[s] /= sum;
}

// The BLAS calls take 32-bit sizes, so this check is what makes the narrowing casts in
// runIterations() lossless.
void requireInt32(int64_t value, const char* what)
{
    if (value > std::numeric_limits<int32_t>::max() || value < 0)
        throw ASRError::processingFailed(std::string(what) + " exceeds supported range");
}

VBxOutput emptyOutput()
{
    return VBxOutput{};
}

// "[0: 12, 1: 5]", "[:]" when empty.
std::string histogramText(const std::map<int64_t, int64_t>& histogram)
{
    if (histogram.empty())
        return "[:]";
    std::string text = "[";
    for (const auto& [label, count] : histogram) {
        if (text.size() > 1)
            text += ", ";
        text += std::to_string(label) + ": " + std::to_string(count);
    }
    return text + "]";
}

} // namespace

// The caller must supply x as n × d, q as n × k with k at least 1, and d values in psi. With
// maxIterations at 0 the result is the normalised q, uniform weights and no elbos.
VBxClustering::Iterations VBxClustering::runIterations(const std::vector<double>& x, int64_t n, int64_t d,
    const std::vector<double>& psi, std::vector<double> q, int64_t k, int64_t maxIterations, double tolerance,
    double fa, double fb, double smoothing)
{
    requireInt32(n, "VBx frame count");
    requireInt32(k, "VBx speaker count");
    requireInt32(d, "VBx feature dimension");
    const auto rows = static_cast<size_t>(n);
    const auto columns = static_cast<size_t>(d);
    const auto clusters = static_cast<size_t>(k);

    // Works in place on the by-value copy, so the caller's matrix stays usable if this throws.
    std::vector<double>& gamma = q;
    for (size_t t = 0; t < rows; ++t) {
        double* row = gamma.data() + t * clusters;
        if (smoothing >= 0) { // softmax(smoothing · row)
            // Softens hard starts so that a frame can still change cluster: with k = 2 and a
            // factor of 7, the row 1, 0 becomes about 0.9991, 0.0009. A row of zeros becomes
            // uniform.
            const double largest = *std::max_element(row, row + k) * smoothing;
            for (size_t s = 0; s < clusters; ++s)
                row[s] = std::exp(smoothing * row[s] - largest);
            normaliseRow(row, k);
        }
        normaliseRow(row, k);
    }

    Iterations result;
    result.pi.assign(clusters, 1.0 / static_cast<double>(k));

    std::vector<double> phi(columns);
    std::vector<double> v(columns);
    for (size_t j = 0; j < columns; ++j) {
        phi[j] = psi[j] <= 1e-12 ? 1e-12 : psi[j];
        v[j] = std::sqrt(phi[j]);
    }
    std::vector<double> rho(rows * columns);
    std::vector<double> g(rows);
    for (size_t t = 0; t < rows; ++t) {
        double squares = 0;
        for (size_t j = 0; j < columns; ++j) {
            const double value = x[t * columns + j];
            rho[t * columns + j] = value * v[j];
            squares += value * value;
        }
        // Log-density of the row under a standard normal. It is the same for each cluster, so it
        // leaves the memberships unchanged and matters for the elbo alone.
        g[t] = -0.5 * (squares + static_cast<double>(d) * logTwoPi);
    }

    const double ratio = fa / fb;
    const std::vector<double> ones(rows, 1.0);
    std::vector<double> counts(clusters);
    std::vector<double> inverseL(clusters * columns);
    std::vector<double> alpha(clusters * columns);
    std::vector<double> spread(clusters);
    std::vector<double> scores(rows * clusters);
    std::vector<double> logInverseL(clusters * columns);
    std::vector<double> values(clusters);
    const auto n32 = static_cast<int32_t>(n);
    const auto k32 = static_cast<int32_t>(k);
    const auto d32 = static_cast<int32_t>(d);
    double previous = 0;
    for (int64_t iteration = 0; iteration < maxIterations; ++iteration) {
        // Column sums of gamma: the soft number of frames in each cluster.
        platform::blas::gemv(Transpose::yes, n32, k32, 1.0, gamma.data(), k32, ones.data(), 0.0, counts.data());
        for (size_t s = 0; s < clusters; ++s)
            for (size_t j = 0; j < columns; ++j) {
                // Its inverse is the cluster's posterior variance in one dimension, shrinking as
                // frames gather: ratio 0.5, 10 frames and phi 2 give 1 / 11 ≈ 0.09, while an empty
                // cluster keeps the prior's 1.
                const double denominator = 1 + ratio * counts[s] * phi[j];
                inverseL[s * columns + j] = denominator <= 1e-12 ? 1e12 : 1 / denominator;
            }
        // Membership-weighted sums of rho per cluster, which the next loop scales by ratio and
        // variance into posterior means; few frames pull a mean towards 0.
        platform::blas::gemm(Transpose::yes, Transpose::no, k32, d32, n32, 1.0, gamma.data(), k32, rho.data(), d32,
            0.0, alpha.data(), d32);
        for (size_t e = 0; e < alpha.size(); ++e)
            alpha[e] = ratio * inverseL[e] * alpha[e];
        for (size_t s = 0; s < clusters; ++s) {
            double sum = 0;
            for (size_t j = 0; j < columns; ++j) {
                const double a = alpha[s * columns + j];
                // Expected square of the cluster's coordinate, squared mean plus variance, so an
                // uncertain cluster is penalised in the scores.
                sum += (a * a + inverseL[s * columns + j]) * phi[j];
            }
            spread[s] = sum;
        }
        platform::blas::gemm(Transpose::no, Transpose::yes, n32, k32, d32, 1.0, rho.data(), d32, alpha.data(), d32,
            0.0, scores.data(), k32);

        std::vector<double> logPi(clusters);
        // A cluster whose weight has fallen to 0 gets log(1e-8) ≈ −18.4 instead of minus infinity,
        // which keeps its scores finite.
        for (size_t s = 0; s < clusters; ++s)
            logPi[s] = std::log(std::max(result.pi[s], 1e-8));

        double dataTerm = 0;
        for (size_t t = 0; t < rows; ++t) {
            const double* score = scores.data() + t * clusters;
            for (size_t s = 0; s < clusters; ++s)
                values[s] = fa * (score[s] - 0.5 * spread[s] + g[t]) + logPi[s];
            // Subtracting the largest avoids underflow: −1000 and −1001 would both give exp() = 0,
            // but shifted they are 1 and 0.368, so z = 1.368 and the memberships are 0.731 and
            // 0.269.
            const double largest = *std::max_element(values.begin(), values.end());
            double z = 0;
            for (size_t s = 0; s < clusters; ++s)
                z += std::exp(values[s] - largest);
            double* row = gamma.data() + t * clusters;
            if (isPositiveFinite(z)) {
                for (size_t s = 0; s < clusters; ++s)
                    row[s] = std::exp(values[s] - largest) / z;
                dataTerm += largest + std::log(z);
            } else {
                fillUniform(row, k);
                dataTerm += largest;
            }
        }

        double total = 0;
        // Uses the memberships just computed; the new weights first count in the next iteration's
        // scores.
        for (size_t s = 0; s < clusters; ++s) {
            double sum = 0;
            for (size_t t = 0; t < rows; ++t)
                sum += gamma[t * clusters + s];
            result.pi[s] = sum;
            total += sum;
        }
        if (isPositiveFinite(total))
            for (double& weight : result.pi)
                weight /= total;
        else
            fillUniform(result.pi.data(), k);

        double sumLog = 0, sumInverse = 0, sumAlphaSquared = 0;
        for (size_t e = 0; e < inverseL.size(); ++e) {
            logInverseL[e] = std::log(inverseL[e]);
            sumLog += logInverseL[e];
            sumInverse += inverseL[e];
            sumAlphaSquared += alpha[e] * alpha[e];
        }
        // Data fit plus an fb-weighted term that charges cluster posteriors for leaving the
        // standard normal prior. With variance 1 and mean 0 everywhere that term is 0, as −1 per
        // dimension cancels against k × d.
        const double elbo = dataTerm
            + fb * 0.5 * (sumLog - sumInverse - sumAlphaSquared + static_cast<double>(k) * static_cast<double>(d));
        result.elbos.push_back(elbo);
        // The first pass has no predecessor, previous being just 0, so at least two run unless the
        // limit is lower.
        if (iteration > 0 && std::abs(elbo - previous) < tolerance)
            break;
        previous = elbo;
    }
    result.gamma = std::move(gamma);
    return result;
}

VBxOutput VBxClustering::cluster(
    const std::vector<std::vector<double>>& features, const std::vector<int64_t>& warmStartLabels) const
{
    if (features.empty())
        return emptyOutput();
    // The first vector sets the dimension; longer ones are cut and shorter ones padded with zeros
    // when x is filled.
    const size_t d = features.front().size();
    if (d == 0) {
        logger.error("VBx received empty feature vectors");
        return emptyOutput();
    }
    platform::SignpostInterval interval(signposter, "VBx Clustering Algorithm");
    const size_t n = features.size();

    std::vector<double> variances = psi;
    if (variances.size() != d) {
        logger.warning("PLDA psi dimension (" + std::to_string(psi.size()) + ") mismatches rho dimension ("
            + std::to_string(d) + "); falling back to identity");
        variances.assign(d, 1.0);
    }

    std::map<int64_t, int64_t> histogram;
    for (int64_t label : warmStartLabels)
        ++histogram[label];
    // The number of distinct labels fixes k for the whole run, and without labels k is 1.
    const auto k = std::max<int64_t>(static_cast<int64_t>(histogram.size()), 1);
    const auto clusters = static_cast<size_t>(k);
    if (AppLogger::isEnabled(AppLogger::Level::debug))
        logger.debug("VBx warm start clusters: " + std::to_string(k) + " histogram: " + histogramText(histogram));

    std::vector<double> x(n * d, 0.0);
    for (size_t t = 0; t < n; ++t)
        std::copy_n(features[t].begin(), std::min(d, features[t].size()), x.begin() + static_cast<std::ptrdiff_t>(t * d));

    std::vector<double> q(n * clusters, 0.0);
    if (warmStartLabels.empty()) {
        std::fill(q.begin(), q.end(), 1.0 / static_cast<double>(k));
    } else {
        for (size_t i = 0; i < std::min(n, warmStartLabels.size()); ++i) {
            const int64_t label = warmStartLabels[i];
            // The label itself is the column, forced into 0 … k − 1: with k = 3, −1 goes to column
            // 0 and 4 to column 2. Frames beyond the label list keep a zero row, which
            // runIterations() makes uniform.
            const int64_t column = label < 0 ? 0 : std::min(label, k - 1);
            q[i * clusters + static_cast<size_t>(column)] = 1;
        }
    }

    Iterations iterations;
    try {
        iterations = runIterations(x, static_cast<int64_t>(n), static_cast<int64_t>(d), variances, q, k,
            config.vbx.maxIterations, config.vbx.convergenceTolerance, config.clustering.warmStartFa,
            config.clustering.warmStartFb, smoothingFactor);
    } catch (const platform::CancellationError&) {
        throw;
    } catch (const std::exception& error) {
        logger.error(std::string("VBx failed to prepare BLAS arguments: ") + error.what());
        // Falls back to the warm start: q was passed as a copy and is intact, so the labels below
        // follow the given ones.
        iterations.gamma = std::move(q);
        iterations.pi.assign(clusters, 1.0 / static_cast<double>(k));
        iterations.elbos.clear();
    }

    VBxOutput output;
    output.gamma.reserve(n);
    std::vector<int64_t> hard(n, 0);
    for (size_t t = 0; t < n; ++t) {
        const auto row = iterations.gamma.begin() + static_cast<std::ptrdiff_t>(t * clusters);
        output.gamma.emplace_back(row, row + static_cast<std::ptrdiff_t>(clusters));
        // The first maximum wins, so an even row goes to the lowest cluster.
        hard[t] = std::max_element(row, row + static_cast<std::ptrdiff_t>(clusters)) - row;
    }
    if (iterations.pi.empty()) {
        logger.debug("VBx mixture weights unavailable");
    } else if (AppLogger::isEnabled(AppLogger::Level::debug)) {
        const auto [smallest, largest] = std::minmax_element(iterations.pi.begin(), iterations.pi.end());
        logger.debug("VBx mixture weights \u2013 min: " + platform::shortestText(*smallest) + ", max: " + platform::shortestText(*largest)
            + ", count: " + std::to_string(k));
    }
    output.pi = std::move(iterations.pi);
    output.hardClusters = {std::move(hard)};
    output.numClusters = k;
    output.elbos = std::move(iterations.elbos);
    return output;
}

VBxOutput VBxClustering::cluster(const std::vector<std::vector<double>>& features,
    const std::vector<std::vector<double>>& embeddings, const std::vector<int64_t>& warmStartLabels,
    const std::optional<SpeakerCountConstraints>& constraints) const
{
    VBxOutput output = cluster(features, warmStartLabels);
    const int64_t found = output.numClusters;
    if (!constraints || (constraints->minSpeakers <= found && found <= constraints->maxSpeakers))
        return output;
    // The nearer bound is the target: with bounds 2 to 3, one cluster is raised to 2 and five are
    // reduced to 3.
    const int64_t target = found < constraints->minSpeakers ? constraints->minSpeakers : constraints->maxSpeakers;
    logger.info("Speaker count " + std::to_string(found) + " outside bounds [" + std::to_string(constraints->minSpeakers)
        + ", " + std::to_string(constraints->maxSpeakers) + "]; re-clustering to " + std::to_string(target));
    KMeansClustering::Result reclustered = KMeansClustering::cluster(embeddings, target, 100, std::nullopt, seedSource);
    // Labels, centroids and the count are replaced; gamma, pi and elbos still describe the first
    // clustering with its original number of columns.
    output.hardClusters = {std::move(reclustered.assignments)};
    output.centroids = std::move(reclustered.centroids);
    output.numClusters = target;
    output.wasAdjusted = true;
    output.originalClusterCount = found;
    return output;
}

} // namespace zerrant
