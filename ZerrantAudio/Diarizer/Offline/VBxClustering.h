#pragma once

#include "ZerrantAudio/Diarizer/Offline/ClusteringSignposts.h"
#include "ZerrantAudio/Diarizer/Offline/KMeansClustering.h"
#include "ZerrantAudio/Diarizer/Offline/OfflineDiarizerConfig.h"
#include "ZerrantAudio/Diarizer/Offline/SpeakerCountConstraints.h"
#include "ZerrantAudio/Diarizer/Offline/VBxOutput.h"
#include "ZerrantAudio/Logging/AppLogger.h"

#include "Platform/Log/Logger.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace zerrant {

// Variational Bayes re-clustering of the PLDA-projected embeddings (each
// embedding one independent frame), warm-started from the agglomerative
// labels, then held to the speaker-count constraints by K-means.
struct VBxClustering {
    OfflineDiarizerConfig config; // clustering.warmStartFa/Fb, vbx.maxIterations/convergenceTolerance
    std::vector<double> psi; // PLDA between-speaker variance per feature dimension
    AppLogger logger{"OfflineVBx"};
    platform::Logger signposter = clusteringSignposter();
    // Seeds the K-means re-clustering, a fresh seed each time.
    KMeansClustering::SeedSource seedSource = KMeansClustering::systemSeed;

    // The pass, then, when constraints are given and its cluster count lies
    // outside them, K-means on `embeddings` (the vectors the warm start was
    // made from) to the nearest bound: hardClusters and centroids are then
    // K-means's, numClusters the bound, wasAdjusted set and
    // originalClusterCount the pass's count. Never throws.
    VBxOutput cluster(const std::vector<std::vector<double>>& features,
        const std::vector<std::vector<double>>& embeddings, const std::vector<int64_t>& warmStartLabels,
        const std::optional<SpeakerCountConstraints>& constraints) const;

    // The pass alone: K = the number of distinct warm-start labels (at
    // least 1), labels used as column numbers (negative to column 0, above K
    // − 1 to column K − 1); one responsibility row per feature vector, the
    // mixture weights, one row of hard labels (first largest entry) and the
    // ELBO of every iteration. A ψ of another length than the features is
    // replaced by ones. Never throws: a failure of the iterations falls back
    // to the warm start.
    VBxOutput cluster(const std::vector<std::vector<double>>& features,
        const std::vector<int64_t>& warmStartLabels) const;

    struct Iterations {
        std::vector<double> gamma; // n × K, row-major
        std::vector<double> pi; // K
        std::vector<double> elbos;
    };

    // The numerical core over row-major X (n × d) and the initial
    // assignment Q (n × K): softmax smoothing of Q by `smoothing`, then up
    // to maxIterations updates, stopping at the first iteration after the
    // first whose ELBO moved by less than `tolerance`. Throws
    // ASRError::processingFailed when n, K or d does not fit 32 bits
    // (checked before anything is read).
    static Iterations runIterations(const std::vector<double>& x, int64_t n, int64_t d, const std::vector<double>& psi,
        std::vector<double> q, int64_t k, int64_t maxIterations, double tolerance, double fa, double fb,
        double smoothing);
};

} // namespace zerrant
