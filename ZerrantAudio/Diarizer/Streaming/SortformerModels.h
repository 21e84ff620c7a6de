#pragma once

#include "ZerrantAudio/Downloads/DownloadTypes.h"
#include "ZerrantAudio/ML/ANEMemoryOptimizer.h"
#include "ZerrantAudio/Models/SortformerConfig.h"

#include "Platform/ML/CompiledModel.h"
#include "Platform/ML/ComputeUnits.h"
#include "Platform/ML/MultiArray.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace zerrant {

// The loaded Sortformer model with its load time and the six input arrays
// every call reuses. Copies share the model and the arrays, so one call at a
// time per value (the diarizer's lock sees to it).
struct SortformerModels {
    struct MainModelOutput {
        // numSpeakers values per frame: the cache frames, the FIFO frames,
        // then the chunk's frames.
        std::vector<float> predictions;
        // preEncoderDims values per chunk frame.
        std::vector<float> chunkEmbeddings;
        int64_t chunkLength = 0;
    };

    platform::CompiledModel mainModel;
    double compilationDuration = 0;
    std::shared_ptr<ANEMemoryOptimizer> memoryOptimizer;
    platform::MultiArray chunkArray;
    platform::MultiArray chunkLengthArray;
    platform::MultiArray fifoArray;
    platform::MultiArray fifoLengthArray;
    platform::MultiArray spkcacheArray;
    platform::MultiArray spkcacheLengthArray;

    // Allocates the input arrays, aligned and zeroed; their allocation error
    // propagates.
    SortformerModels(const SortformerConfig& config, platform::CompiledModel mainModel, double compilationDuration);

    // From the model registry into <directory>/sortformer (the library's
    // models folder when none is given), with one fresh download after a
    // damaged cache. Throws SortformerError::modelLoadFailed for a
    // configuration without a variant (before any request), the download
    // and load errors otherwise.
    static SortformerModels load(const SortformerConfig& config,
        const std::optional<std::filesystem::path>& cacheDirectory = std::nullopt,
        platform::ComputeUnits computeUnits = platform::ComputeUnits::all, const DownloadUtils::ProgressHandler& progressHandler = {});
    // Compiles an uncompiled model into a temporary folder, loads it and
    // removes the folder again. The platform's errors propagate.
    static SortformerModels load(const SortformerConfig& config, const std::filesystem::path& mainModelPath);

    // One prediction. Throws SortformerError::inferenceFailed for a missing
    // output, the platform's error for a failed prediction.
    MainModelOutput runMainModel(std::span<const float> chunk, int64_t chunkLength, std::span<const float> spkcache,
        int64_t spkcacheLength, std::span<const float> fifo, int64_t fifoLength);
};

} // namespace zerrant
