#pragma once

#include "Platform/ML/CompiledModel.h"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace platform {

// The PLDA of the public diarization pipeline, from its two numpy archives:
// xvec_transform.npz (mean1, lda, mean2: centring, length normalisation and
// linear discriminant analysis of the raw embeddings) and plda.npz (mu, tr,
// psi). The PLDA's between- and within-class covariances give the
// generalised eigenproblem whose eigenvectors, in descending order of their
// eigenvalues, project into the PLDA space.
//
// model: "embeddings" [1…32, 256] → "rho" [n, 128], the first 128
// coordinates of each embedding in that space (computed in float64).
// psi: the first 128 eigenvalues, descending, which VBx pairs with them.
//
// load() throws ModelError(invalidModule) naming the file, the array and
// what is wrong: a missing or misshapen array (each checked against mean1's
// and lda's sizes), a value that is not finite, a psi not above zero, fewer
// than 128 dimensions, covariances that are not positive definite.
struct PldaCheckpoint {
    static constexpr int64_t kDimension = 128;
    static constexpr int64_t kMaxBatch = 32;

    CompiledModel model;
    std::vector<double> psi;

    static PldaCheckpoint load(const std::filesystem::path& transformFile, const std::filesystem::path& pldaFile,
        const ModelConfiguration& configuration = {});
};

} // namespace platform
