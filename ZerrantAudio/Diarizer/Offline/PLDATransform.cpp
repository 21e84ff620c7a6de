/*
 * Turns speaker embeddings into lower-dimensional rows by running them through a model in batches.
 * transform() checks the lengths, tries a warm-up, then passes slices of the input to runRho(),
 * which packs them into one array, predicts and splits the flat output back into rows.
 * transformSingle() is the same path with a list of one, while cosineSimilarity() compares two
 * finished rows without the model. The size fields drive the checks, array shapes and slicing, so
 * they must agree with the model.
 */
#include "ZerrantAudio/Diarizer/Offline/PLDATransform.h"

#include "ZerrantAudio/Diarizer/Offline/OfflineDiarizationError.h"
#include "ZerrantAudio/Diarizer/Offline/OfflineStageLogging.h"
#include "ZerrantAudio/ML/ANEMemoryUtils.h"

#include "Platform/Concurrency/CancellationToken.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace zerrant {

namespace {

constexpr const char* kPldaInput = "embeddings";
constexpr const char* kPldaOutput = "rho";

} // namespace

PLDATransform::PLDATransform(platform::CompiledModel model, std::vector<double> psiValues)
    : pldaRhoModel(std::move(model))
    , psi(std::move(psiValues))
    , memoryOptimizer(std::make_shared<ANEMemoryOptimizer>())
    , logger("OfflinePLDA")
{
}

std::vector<std::vector<double>> PLDATransform::transform(const std::vector<std::vector<float>>& embeddings) const
{
    if (embeddings.empty())
        return {};
    // All lengths are checked before any batch runs, because runRho() copies embeddingDimension
    // floats from each vector without looking at its size.
    for (const auto& embedding : embeddings) {
        if (static_cast<int64_t>(embedding.size()) != embeddingDimension)
            throw OfflineDiarizationError::invalidConfiguration("Expected " + std::to_string(embeddingDimension)
                + "-dim embeddings, got " + std::to_string(embedding.size()));
    }
    std::vector<std::vector<double>> rows;
    rows.reserve(embeddings.size());
    warmUpOrLog([this] { warmup(); }, logger, "PLDA warmup skipped due to error: ");
    const auto count = static_cast<int64_t>(embeddings.size());
    // With 70 embeddings and a batch size of 32 the ranges are 0–32, 32–64 and 64–70; the last
    // batch is simply smaller.
    for (int64_t start = 0; start < count; start += maxBatchSize) {
        platform::checkCancellation();
        const int64_t end = std::min(start + maxBatchSize, count);
        auto batch = runRho(embeddings.data() + start, end - start);
        std::move(batch.begin(), batch.end(), std::back_inserter(rows));
    }
    return rows;
}

std::vector<double> PLDATransform::transformSingle(const std::vector<float>& embedding) const
{
    if (static_cast<int64_t>(embedding.size()) != embeddingDimension)
        throw OfflineDiarizationError::invalidConfiguration("Expected " + std::to_string(embeddingDimension)
            + "-dim embedding, got " + std::to_string(embedding.size()));
    auto rows = transform({embedding});
    return rows.empty() ? std::vector<double>{} : std::move(rows.front());
}

// Dot product over the product of the norms: for rows starting 3, 4 and 4, 3 with zeros after, 24
// / (5 · 5) = 0.96.
double PLDATransform::cosineSimilarity(const std::vector<double>& a, const std::vector<double>& b) const
{
    if (static_cast<int64_t>(a.size()) != rhoDimension || b.size() != a.size())
        return 0.0;
    double dot = 0.0;
    double na = 0.0;
    double nb = 0.0;
    for (size_t i = 0; i < a.size(); ++i) {
        dot += a[i] * b[i];
        na += a[i] * a[i];
        nb += b[i] * b[i];
    }
    const double denominator = std::sqrt(na) * std::sqrt(nb);
    // A zero row has no direction, so it gets 0 instead of a division by zero.
    return denominator <= 0.0 ? 0.0 : dot / denominator;
}

void PLDATransform::warmup() const
{
    // The key carries the dimension, so a changed embeddingDimension asks the pool under another
    // name.
    const auto input = memoryOptimizer->getPooledBuffer("offline_plda_warmup_embedding_" + std::to_string(embeddingDimension),
        {1, embeddingDimension}, platform::MultiArrayDataType::float32);
    ANEMemoryUtils::fill(input, 0.0);
    pldaRhoModel.prediction(platform::DictionaryFeatureProvider{{kPldaInput, input}});
}

std::vector<std::vector<double>> PLDATransform::runRho(const std::vector<float>* first, int64_t count) const
{
    if (count == 0)
        return {};
    if (count > maxBatchSize)
        throw OfflineDiarizationError::invalidBatchSize("PldaRho batch size must be <= " + std::to_string(maxBatchSize)
            + ", got " + std::to_string(count));
    const auto input = memoryOptimizer->createAlignedArray({count, embeddingDimension}, platform::MultiArrayDataType::float32);
    auto* rows = input.data<float>();
    // Rows are placed by the array's first stride, not by embeddingDimension, since an aligned
    // array may pad its rows.
    for (int64_t i = 0; i < count; ++i)
        std::copy_n(first[i].data(), embeddingDimension, rows + i * input.strides()[0]);
    const auto output = pldaRhoModel.prediction(platform::DictionaryFeatureProvider{{kPldaInput, input}});
    const auto rho = output.multiArray(kPldaOutput);
    // Read through the array's own layout and type, never past its end.
    if (!rho || rho->count() < count * rhoDimension)
        throw OfflineDiarizationError::processingFailed("PldaRho model did not produce rho output");
    const auto values = rho->toVector<double>();
    std::vector<std::vector<double>> result(static_cast<size_t>(count));
    // Values past count × rhoDimension are ignored. With a rhoDimension of 128, row 2 takes values
    // 256 to 383.
    for (int64_t i = 0; i < count; ++i)
        result[static_cast<size_t>(i)].assign(values.begin() + i * rhoDimension, values.begin() + (i + 1) * rhoDimension);
    return result;
}

} // namespace zerrant
