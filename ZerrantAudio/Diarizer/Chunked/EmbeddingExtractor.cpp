/*
 * Turns one window of audio and a set of frame masks into one embedding per mask. getEmbeddings
 * fills the waveform array once, then rewrites a single mask array for each mask that is active
 * enough, runs the model, and has embeddingRow copy row 0 into a vector of its own before the next
 * mask is written. repeatToFill stretches short audio and the matching part of the mask in the
 * same way, so the two stay in step.
 */
#include "ZerrantAudio/Diarizer/Chunked/EmbeddingExtractor.h"

#include "ZerrantAudio/ML/ANEMemoryUtils.h"
#include "ZerrantAudio/ML/DiarizerError.h"

#include <algorithm>
#include <numeric>
#include <string>

namespace zerrant {

using platform::MultiArray;
using platform::MultiArrayDataType;

EmbeddingExtractor::EmbeddingExtractor(platform::CompiledModel embeddingModel)
    : wespeakerModel(std::move(embeddingModel))
    , logger("EmbeddingExtractor")
    , memoryOptimizer(std::make_shared<ANEMemoryOptimizer>())
{
    logger.info("EmbeddingExtractor ready with ANE memory optimizer");
}

std::vector<std::vector<float>> EmbeddingExtractor::getEmbeddings(std::span<const float> audio,
    const std::vector<std::vector<float>>& masks, float minActivityThreshold) const
{
    if (masks.empty())
        return {};
    const auto frames = static_cast<int64_t>(masks.front().size());
    // The mask array is shaped by the first mask; a longer one would be cut
    // and a shorter one read past its end.
    for (const auto& mask : masks) {
        if (static_cast<int64_t>(mask.size()) != frames)
            throw DiarizerError::processingFailed("Masks must all hold " + std::to_string(frames) + " frames, got one of "
                + std::to_string(mask.size()));
    }
    const auto waveform = memoryOptimizer->createAlignedArray({batchSize, windowSamples}, MultiArrayDataType::float32);
    const auto maskArray = memoryOptimizer->createAlignedArray({batchSize, frames}, MultiArrayDataType::float32);

    // Rows are 160000 floats, a multiple of the aligned row, so the storage
    // runs on from row 0 into rows 1 and 2 for a longer clip.
    ANEMemoryOptimizer::copy(audio, waveform, 0, false);
    const auto samples = static_cast<int64_t>(audio.size());
    if (samples > 0 && samples < windowSamples)
        repeatToFill(waveform.data<float>(), samples, windowSamples);
    // Mask frames that cover real audio, rounded to the nearest: 589 frames and 80000 samples give
    // (47120000 + 80000) / 160000 = 295. The cap at frames keeps the copy below inside the mask
    // when the clip is longer than the window.
    const int64_t valid = std::min(frames, (frames * samples + halfWindowSamples) / windowSamples);

    const std::vector<float> zero(static_cast<size_t>(embeddingSize), 0.0F);
    std::vector<std::vector<float>> embeddings;
    embeddings.reserve(masks.size());
    for (const auto& mask : masks) {
        if (mask.empty()) {
            if (minActivityThreshold > 0) {
                embeddings.push_back(zero);
                continue;
            }
        } else if (std::accumulate(mask.begin(), mask.end(), 0.0F) < minActivityThreshold) {
            // Only a sum strictly below the threshold skips the model: at 10, nine frames of 1.0
            // are skipped and ten are run.
            embeddings.push_back(zero);
            continue;
        }
        auto* row = maskArray.data<float>();
        std::fill_n(row, frames, 0.0F);
        std::copy_n(mask.begin(), valid, row);
        // A clip of very few samples can round to zero frames. repeatToFill would then copy
        // nothing and never end, so the mask stays all zeros instead.
        if (valid >= 1)
            repeatToFill(row, valid, frames);

        const auto provider = ANEMemoryOptimizer::createBatchProviders({waveform}, {maskArray}).front();
        ANEMemoryUtils::prefetch(waveform);
        ANEMemoryUtils::prefetch(maskArray);
        const auto output = wespeakerModel.prediction(provider);
        const auto embedding = output.multiArray("embedding");
        embeddings.push_back(embedding ? embeddingRow(*embedding, 0) : zero);
    }
    return embeddings;
}

std::vector<float> EmbeddingExtractor::embeddingRow(const MultiArray& output, int64_t row)
{
    const auto& shape = output.shape();
    const int64_t rows = shape.empty() ? 0 : shape.front();
    // The offset follows the real row width, of which the first 256 values are taken: a [3, 256]
    // output counts 768, so row 1 starts at value 256.
    const int64_t perRow = rows > 0 ? output.count() / rows : 0;
    if (row >= rows || perRow < embeddingSize)
        throw DiarizerError::processingFailed("Embedding output must hold " + std::to_string(embeddingSize)
            + " values per row, got " + output.description());
    if (output.dataType() == MultiArrayDataType::float32 && output.isContiguous()) {
        const auto view = ANEMemoryOptimizer::createView(output, {embeddingSize}, row * perRow);
        const auto* values = view.data<float>();
        return {values, values + embeddingSize};
    }
    // Padded rows or another element type: read in row-major order, widened.
    const auto values = output.toVector<float>();
    const auto first = values.begin() + row * perRow;
    return {first, first + embeddingSize};
}

void EmbeddingExtractor::repeatToFill(float* storage, int64_t filled, int64_t length)
{
    while (filled < length) {
        // Copying at most what is already filled keeps source and target apart and doubles the
        // filled part: 60000 values become 120000, then 40000 more reach 160000. A filled of 0
        // would never advance.
        const int64_t n = std::min(length - filled, filled);
        std::copy_n(storage, n, storage + filled);
        filled += n;
    }
}

} // namespace zerrant
