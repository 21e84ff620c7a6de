#pragma once

#include "ZerrantAudio/Logging/AppLogger.h"
#include "ZerrantAudio/ML/ANEMemoryOptimizer.h"

#include "Platform/ML/CompiledModel.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace zerrant {

// Projects 256-value speaker embeddings into the 128-value PLDA space with
// the PldaRho model ("embeddings" [n, 256] → "rho" n × 128), and carries the
// PLDA psi vector to clustering. Copies share the model, psi and pool.
struct PLDATransform {
    platform::CompiledModel pldaRhoModel;
    std::vector<double> psi;
    std::shared_ptr<ANEMemoryOptimizer> memoryOptimizer;
    AppLogger logger;
    int64_t embeddingDimension = 256;
    int64_t rhoDimension = 128;
    int64_t maxBatchSize = 32;

    PLDATransform(platform::CompiledModel pldaRhoModel, std::vector<double> psi);

    // One row per embedding, in input order, from predictions of at most
    // maxBatchSize rows (cancellation checked before each). An empty list
    // runs nothing. Throws invalidConfiguration for an embedding of another
    // length (before any prediction), processingFailed when the model gives
    // no "rho" array of n × 128 values, and the model's errors unchanged. A
    // failing warm-up is only logged.
    std::vector<std::vector<double>> transform(const std::vector<std::vector<float>>& embeddings) const;
    // One embedding's row; invalidConfiguration for another length.
    std::vector<double> transformSingle(const std::vector<float>& embedding) const;
    // 0 unless both have rhoDimension values and non-zero norms.
    double cosineSimilarity(const std::vector<double>& a, const std::vector<double>& b) const;

private:
    void warmup() const;
    std::vector<std::vector<double>> runRho(const std::vector<float>* first, int64_t count) const;
};

} // namespace zerrant
