#pragma once

#include "Platform/ML/CompiledModel.h"
#include "Platform/ML/Diarizer/CheckpointComputation.h"
#include "Platform/ML/Diarizer/DiarizerWindow.h"

#include <cstdint>
#include <filesystem>

namespace platform {

// The speaker-embedding model of the public diarization checkpoints
// computed from its pytorch_model.bin: a ResNet over the filterbank features
// (FilterbankFeatures; frequency as height, four layers of basic blocks, each
// after the first halving both axes), statistics pooling weighted by a
// speaker's frame weights (resampled to the ResNet's frames, nearest
// neighbour) and one linear layer. "fbank_features" [1, 998, 80] and
// "weights" [n, 589] (n from 1 to 32, one speaker's weights a row) give
// "embedding" [n, 256], not normalised; the ResNet runs once for all rows.
// The widths and block counts come from the tensors; batch norms are folded
// into their convolutions.
//
// load() throws ModelError(invalidModule) naming the file and what is wrong.
struct EmbeddingCheckpoint {
    static constexpr int64_t kWeightFrames = DiarizerWindow::kFrames;
    static constexpr int64_t kMaxMasks = 32;

    // The own kernels compute the trunk's convolutions: those of stride 1
    // by minimal filtering (WinogradConvolution), the strided ones and the
    // shortcuts directly (DirectConvolution).
    using Computation = CheckpointComputation;

    static CompiledModel load(const std::filesystem::path& file, const ModelConfiguration& configuration = {});
    static CompiledModel load(const std::filesystem::path& file, Computation computation, const ModelConfiguration& configuration = {});
};

} // namespace platform
