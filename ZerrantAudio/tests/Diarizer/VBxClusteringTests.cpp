/*
 * Runs VBxClustering on small seeded random vectors and compares its γ, π, ELBO trace and hard
 * labels with values worked out by the tests. A clusterer limited to 0 iterations returns the
 * smoothed warm start alone, and the one-iteration test feeds that γ to a plain-loop update to get
 * its expected result. Tests that look for a log message create Messages before the call, since it
 * records only while in scope. The last test compares the re-clustered result with
 * KMeansClustering run directly on the same embeddings, target and seed.
 */
#include "ZerrantAudio/Diarizer/Offline/VBxClustering.h"

#include "ZerrantAudio/Shared/ASRError.h"

#include "Platform/Log/Logging.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <string>
#include <vector>

using namespace zerrant;

namespace {

using Vectors = std::vector<std::vector<double>>;

// The same arguments give the same vectors within one standard library, but the normal
// distribution's sequence may differ between libraries. Expected values are therefore computed
// from these vectors and not written as constants.
Vectors randomVectors(size_t n, size_t d, uint32_t seed, double spread = 1)
{
    std::mt19937 random(seed);
    std::normal_distribution<double> normal(0, spread);
    Vectors vectors(n, std::vector<double>(d));
    for (auto& v : vectors)
        for (auto& x : v)
            x = normal(random);
    return vectors;
}

VBxClustering vbx(size_t d, int64_t iterations = 20, double tolerance = 1e-4)
{
    VBxClustering clustering;
    // The length of psi has to equal the feature dimension, or cluster replaces it with unit
    // variances and logs a warning.
    clustering.psi.assign(d, 1.0);
    clustering.config.vbx.maxIterations = iterations;
    clustering.config.vbx.convergenceTolerance = tolerance;
    return clustering;
}

struct Messages {
    std::vector<platform::LogRecord> records;
    // The callback keeps a pointer to this object, so a Messages must stay where it was built.
    // records is declared first so that it exists before the sink can deliver and outlives it on
    // destruction.
    platform::ScopedLogSink scope{[this](const platform::LogRecord& r) { records.push_back(r); }, platform::LogLevel::debug};

    bool contains(platform::LogLevel level, const std::string& message) const
    {
        for (const auto& r : records)
            if (r.level == level && r.message == message)
                return true;
        return false;
    }
};

// One update of γ from a given γ, written out the long way (no BLAS).
std::vector<double> oneUpdate(const Vectors& x, const std::vector<double>& psi, const Vectors& gamma, double fa,
    double fb, const std::vector<double>& pi)
{
    const size_t n = x.size(), d = psi.size(), k = pi.size();
    std::vector<double> updated;
    std::vector<double> counts(k, 0);
    // A cluster's count is the sum of its γ column, a soft number of frames that need not be
    // whole.
    for (size_t t = 0; t < n; ++t)
        for (size_t s = 0; s < k; ++s)
            counts[s] += gamma[t][s];
    Vectors alpha(k, std::vector<double>(d)), inverseL(k, std::vector<double>(d));
    for (size_t s = 0; s < k; ++s)
        for (size_t j = 0; j < d; ++j) {
            // The posterior covariance is diagonal, so each dimension is inverted on its own. With
            // fa 0.07, fb 0.8, a count of 2 and a psi of 2 this is 1 / (1 + 0.0875 * 2 * 2) = 1 /
            // 1.35, about 0.741; an empty cluster keeps the prior's 1.
            inverseL[s][j] = 1 / (1 + fa / fb * counts[s] * psi[j]);
            double sum = 0;
            // Features are scaled by the square root of psi here and again in fit below; both
            // places must agree for alpha to be the posterior mean.
            for (size_t t = 0; t < n; ++t)
                sum += gamma[t][s] * x[t][j] * std::sqrt(psi[j]);
            alpha[s][j] = fa / fb * inverseL[s][j] * sum;
        }
    for (size_t t = 0; t < n; ++t) {
        std::vector<double> logLikelihood(k);
        double squares = 0;
        for (size_t j = 0; j < d; ++j)
            squares += x[t][j] * x[t][j];
        for (size_t s = 0; s < k; ++s) {
            double fit = 0, spread = 0;
            for (size_t j = 0; j < d; ++j) {
                fit += x[t][j] * std::sqrt(psi[j]) * alpha[s][j];
                spread += (alpha[s][j] * alpha[s][j] + inverseL[s][j]) * psi[j];
            }
            // spread charges the cluster for its mean's square and its remaining uncertainty. The
            // part with squares is the same for all clusters of a frame, so it cancels in the
            // division by z.
            logLikelihood[s] = fa * (fit - spread / 2 - (squares + d * std::log(2 * M_PI)) / 2) + std::log(pi[s]);
        }
        // The exponentials are summed without first subtracting the largest, so this suits only
        // small inputs whose values stay clear of underflow.
        double z = 0;
        for (double v : logLikelihood)
            z += std::exp(v);
        // The result is flat, one frame after another: frame t, cluster s is at t * k + s.
        for (double v : logLikelihood)
            updated.push_back(std::exp(v) / z);
    }
    return updated;
}

} // namespace

TEST(VBxClustering, WarmStartColumnsAndSmoothing)
{
    const double e7 = std::exp(7.0);
    const Vectors features = randomVectors(3, 4, 1);
    struct Case {
        const char* name;
        std::vector<int64_t> labels;
        int64_t k;
        std::vector<int64_t> hard;
    };
    const Case cases[] = {
        {"labels {0, 5}: 5 is column 1", {0, 5, 5}, 2, {0, 1, 1}},
        {"a negative label is column 0", {-1, 1, 1}, 2, {0, 1, 1}},
        {"one label: one cluster", {4, 4, 4}, 1, {0, 0, 0}},
        {"no labels: one cluster", {}, 1, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        // No iteration: γ is the smoothed warm start.
        const VBxOutput output = vbx(4, 0).cluster(features, c.labels);
        EXPECT_EQ(output.numClusters, c.k) << c.name;
        EXPECT_EQ(output.hardClusters, std::vector<std::vector<int64_t>>{c.hard}) << c.name;
        EXPECT_EQ(output.pi, std::vector<double>(static_cast<size_t>(c.k), 1.0 / static_cast<double>(c.k))) << c.name;
        EXPECT_TRUE(output.elbos.empty()) << c.name;
        // The warm start is a softmax over a one-hot row scaled by 7. For two clusters the chosen
        // entry is 1096.63 / 1097.63, about 0.99909, and the other 0.00091. Using 1 - chosen for
        // the other entry holds only because no case has more than two clusters.
        const double chosen = c.k == 1 ? 1.0 : e7 / (e7 + static_cast<double>(c.k) - 1);
        for (size_t t = 0; t < 3; ++t)
            for (int64_t s = 0; s < c.k; ++s)
                EXPECT_NEAR(output.gamma[t][static_cast<size_t>(s)], s == c.hard[t] ? chosen : 1 - chosen, 1e-15)
                    << c.name << " row " << t;
        EXPECT_FALSE(output.wasAdjusted);
        EXPECT_FALSE(output.originalClusterCount);
    }
}

TEST(VBxClustering, EmptyInputGivesAnEmptyOutput)
{
    const Messages messages;
    EXPECT_EQ(vbx(4).cluster({}, {}), VBxOutput{});
    testing::internal::CaptureStderr();
    // Here there are frames and labels, but each vector has no dimensions; the output is the same
    // empty one and an error is logged.
    EXPECT_EQ(vbx(4).cluster({{}, {}}, {0, 1}), VBxOutput{});
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(messages.contains(platform::LogLevel::error, "VBx received empty feature vectors"));
}

TEST(VBxClustering, OneIterationMatchesTheUpdateWrittenOut)
{
    // Unequal variances and more clusters than one, so a transposed or
    // mis-strided product shows.
    const Vectors features = randomVectors(6, 3, 2);
    // The clusters get 2, 3 and 1 frames, so a mix-up of their counts changes the expected γ.
    const std::vector<int64_t> labels{0, 1, 2, 0, 1, 1};
    VBxClustering clustering = vbx(3, 1);
    clustering.psi = {0.5, 2.0, 1e-15};
    const VBxOutput output = clustering.cluster(features, labels);

    // No iteration runs, so γ comes from the labels alone and the unit psi of this clusterer plays
    // no part.
    const VBxOutput start = vbx(3, 0).cluster(features, labels);
    // The third variance, 1e-15, enters the expected update as 1e-12.
    const std::vector<double> floored{0.5, 2.0, 1e-12};
    // 0.07 and 0.8 are passed as fa and fb and must match the configuration's own values, which
    // vbx leaves untouched. π starts uniform over the three clusters.
    const auto expected = oneUpdate(features, floored, start.gamma, 0.07, 0.8, {1.0 / 3, 1.0 / 3, 1.0 / 3});
    for (size_t t = 0; t < 6; ++t)
        for (size_t s = 0; s < 3; ++s)
            EXPECT_NEAR(output.gamma[t][s], expected[t * 3 + s], 1e-12) << t << "," << s;
    double total = 0;
    for (size_t s = 0; s < 3; ++s) {
        double column = 0;
        for (size_t t = 0; t < 6; ++t)
            column += expected[t * 3 + s];
        // The new π is the mean of each γ column over the six frames, which is why the three sum
        // to 1.
        EXPECT_NEAR(output.pi[s], column / 6, 1e-12);
        total += output.pi[s];
    }
    EXPECT_NEAR(total, 1, 1e-12);
    ASSERT_EQ(output.elbos.size(), 1u);
    EXPECT_TRUE(std::isfinite(output.elbos[0]));
}

TEST(VBxClustering, ElboTraceAndConvergence)
{
    // Two groups in 8 dimensions, warm-started with one group split in two.
    Vectors features = randomVectors(30, 8, 3, 0.3);
    // A shift of 10 either way against a spread of 0.3 puts the groups about 20 apart in the first
    // dimension, far beyond the noise.
    for (size_t t = 0; t < features.size(); ++t)
        features[t][0] += t < 20 ? 10 : -10;
    std::vector<int64_t> labels(30);
    for (size_t t = 0; t < 30; ++t)
        labels[t] = t < 10 ? 0 : (t < 20 ? 1 : 2);

    const VBxOutput full = vbx(8, 15, 0).cluster(features, labels);
    ASSERT_EQ(full.elbos.size(), 15u); // a tolerance of 0 is never met
    // The ELBO may not fall from one iteration to the next. The relative slack of 1e-9 absorbs
    // rounding once the trace has levelled off: at -500 it allows a drop of 5e-7.
    for (size_t i = 1; i < full.elbos.size(); ++i)
        EXPECT_GE(full.elbos[i], full.elbos[i - 1] - 1e-9 * std::abs(full.elbos[i - 1])) << "iteration " << i;
    std::set<int64_t> firstGroup(full.hardClusters[0].begin(), full.hardClusters[0].begin() + 20);
    std::set<int64_t> secondGroup(full.hardClusters[0].begin() + 20, full.hardClusters[0].end());
    // The split group is joined again; the other stays apart.
    EXPECT_EQ(firstGroup.size(), 1u);
    EXPECT_EQ(secondGroup.size(), 1u);
    EXPECT_NE(firstGroup, secondGroup);

    // A tolerance nothing can miss stops at the second iteration; the stop
    // needs a change below the tolerance whichever way the ELBO moved.
    EXPECT_EQ(vbx(8, 15, 1e300).cluster(features, labels).elbos.size(), 2u);
    // Each change in the full trace serves once as the tolerance, raised to the next double
    // because the stop needs a change strictly below it. The last iteration is left out, as the
    // limit of 15 ends the run there anyway.
    for (size_t stop = 1; stop + 1 < full.elbos.size(); ++stop) {
        const double change = std::abs(full.elbos[stop] - full.elbos[stop - 1]);
        const VBxOutput early = vbx(8, 15, std::nextafter(change, INFINITY)).cluster(features, labels);
        // An earlier change may already be below this tolerance, so the first such iteration is
        // searched for. With changes 5, 2, 1 and a tolerance just above 2, first becomes 2 and the
        // early run holds 3 ELBOs. The search ends at stop at the latest.
        size_t first = 1;
        while (std::abs(full.elbos[first] - full.elbos[first - 1]) >= std::nextafter(change, INFINITY))
            ++first;
        EXPECT_EQ(early.elbos.size(), first + 1) << "tolerance just above the change at " << stop;
    }
}

TEST(VBxClustering, PsiOfTheWrongLengthFallsBackToUnitVariances)
{
    const Messages messages;
    const Vectors features = randomVectors(12, 128, 4);
    const std::vector<int64_t> labels{0, 1, 0, 1, 2, 2, 0, 1, 0, 1, 2, 2};
    VBxClustering mismatched = vbx(128);
    mismatched.psi.assign(64, 3.0);
    testing::internal::CaptureStderr();
    const VBxOutput output = mismatched.cluster(features, labels);
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(messages.contains(platform::LogLevel::warning,
        "PLDA psi dimension (64) mismatches rho dimension (128); falling back to identity"));
    // The whole output must equal that of a clusterer built with unit variances, so the 64 values
    // of 3.0 leave no trace.
    EXPECT_EQ(output, vbx(128).cluster(features, labels));
}

TEST(VBxClustering, DimensionsBeyondTheBlasRangeAreRefusedBeforeAnythingIsRead)
{
    // This is one more than the largest 32-bit signed integer, 2147483647.
    const int64_t tooLarge = int64_t{1} << 31;
    struct Case {
        int64_t n, d, k;
        const char* message;
    };
    // Each case leaves one fewer size too large, which fixes the order of the checks: frames, then
    // speakers, then dimension.
    const Case cases[] = {
        {tooLarge, tooLarge, tooLarge, "VBx frame count exceeds supported range"},
        {4, tooLarge, tooLarge, "VBx speaker count exceeds supported range"},
        {4, tooLarge, 2, "VBx feature dimension exceeds supported range"},
    };
    for (const Case& c : cases) {
        try {
            // The arrays are empty although the sizes claim otherwise, so the refusal has to come
            // before any element is read.
            VBxClustering::runIterations({}, c.n, c.d, {}, {}, c.k, 1, 1e-4, 0.07, 0.8, 7);
            ADD_FAILURE() << c.message;
        } catch (const ASRError& error) {
            EXPECT_EQ(error.kind(), ASRErrorKind::processingFailed);
            EXPECT_EQ(error.message(), c.message);
            EXPECT_EQ(std::string(error.what()), std::string("ASR processing failed: ") + c.message);
        }
    }
}

TEST(VBxClustering, SpeakerCountOutsideTheConstraintsIsReclusteredByKMeans)
{
    const Messages messages;
    const Vectors features = randomVectors(12, 6, 5);
    const Vectors embeddings = randomVectors(12, 16, 6);
    const std::vector<int64_t> sixClusters{0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5};
    const std::vector<int64_t> threeClusters{0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2};
    const std::vector<int64_t> oneCluster(12, 0);
    VBxClustering clustering = vbx(6);
    int seeds = 0;
    // Each draw returns the next number, so the cases expect seeds 1 and 2 in that order, and the
    // final count shows how many draws were made.
    clustering.seedSource = [&seeds] { return static_cast<uint64_t>(++seeds); };
    const SpeakerCountConstraints twoToFour{{}, 2, 4};
    const SpeakerCountConstraints exactlyTwo{2, 2, 2};

    struct Case {
        const char* name;
        const std::vector<int64_t>& labels;
        SpeakerCountConstraints constraints;
        int64_t target;
        uint64_t seed;
        const char* message;
    };
    // The target is the bound nearest to the count found: 6 against [2, 4] becomes 4, and 1
    // against [2, 2] becomes 2.
    const Case cases[] = {
        {"6 above [2, 4]", sixClusters, twoToFour, 4, 1, "Speaker count 6 outside bounds [2, 4]; re-clustering to 4"},
        {"1 below exactly 2", oneCluster, exactlyTwo, 2, 2, "Speaker count 1 outside bounds [2, 2]; re-clustering to 2"},
    };
    for (const Case& c : cases) {
        const VBxOutput pass = clustering.cluster(features, c.labels);
        const VBxOutput output = clustering.cluster(features, embeddings, c.labels, c.constraints);
        // K-means works on the 16-dimensional embeddings, not on the 6-dimensional features the
        // pass used.
        const auto kmeans = KMeansClustering::cluster(embeddings, c.target, 100, c.seed);
        EXPECT_EQ(output.hardClusters, std::vector<std::vector<int64_t>>{kmeans.assignments}) << c.name;
        EXPECT_EQ(output.centroids, kmeans.centroids) << c.name;
        EXPECT_EQ(output.numClusters, c.target) << c.name;
        EXPECT_TRUE(output.wasAdjusted) << c.name;
        EXPECT_EQ(output.originalClusterCount, pass.numClusters) << c.name;
        // γ, π and the ELBOs remain those of the pass, so γ's columns follow originalClusterCount
        // and not numClusters after an adjustment.
        EXPECT_EQ(output.gamma, pass.gamma) << c.name;
        EXPECT_EQ(output.pi, pass.pi) << c.name;
        EXPECT_EQ(output.elbos, pass.elbos) << c.name;
        EXPECT_TRUE(messages.contains(platform::LogLevel::info, c.message)) << c.name;
    }

    // Inside the bounds, or without constraints, the pass's output stands.
    EXPECT_EQ(clustering.cluster(features, embeddings, threeClusters, twoToFour),
        clustering.cluster(features, threeClusters));
    EXPECT_EQ(clustering.cluster(features, embeddings, sixClusters, std::nullopt),
        clustering.cluster(features, sixClusters));
    // Only the two re-clusterings drew a seed; the plain passes and the calls whose output stands
    // drew none.
    EXPECT_EQ(seeds, 2);
}
