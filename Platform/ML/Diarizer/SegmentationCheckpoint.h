#pragma once

#include "Platform/ML/CompiledModel.h"
#include "Platform/ML/Diarizer/CheckpointComputation.h"
#include "Platform/ML/Diarizer/DiarizerWindow.h"

#include <filesystem>
#include <vector>

namespace platform {

// The speaker-segmentation model of the public diarization checkpoints
// computed from its pytorch_model.bin: a SincNet front end (80 learned
// band-pass filters, max pooling, instance norms, two convolutions),
// bidirectional LSTMs, linear layers and the powerset classifier. "audio"
// [1…32, 1, 160000] (10 s at 16 kHz per window) gives "segments" [n, 589, 7],
// the log-probabilities of no speaker, each of three and each pair, frame by
// frame. The depths and widths come from the tensors (four LSTM layers in
// the released model), so checkpoints of other sizes load too.
//
// load() throws ModelError(invalidModule) naming the file and what is wrong:
// the reader's faults (TorchCheckpoint), a missing tensor, a tensor of
// another shape than the others imply.
struct SegmentationCheckpoint {
    static constexpr int64_t kWindowSamples = DiarizerWindow::kSamples;
    static constexpr int64_t kMaxBatch = 32;

    // The own kernels are SegmentationNetwork's products.
    using Computation = CheckpointComputation;

    static CompiledModel load(const std::filesystem::path& file, const ModelConfiguration& configuration = {});
    static CompiledModel load(const std::filesystem::path& file, Computation computation, const ModelConfiguration& configuration = {});
    // The sinc filters the model convolves with, [filters × taps] row by row
    // (80 × 251 in the released model): the cosine filters, then the sine ones.
    static std::vector<float> filterTaps(const std::filesystem::path& file);
    // Multiply-adds × 2 of the model's products on one window.
    static double windowFlops(const std::filesystem::path& file);
};

} // namespace platform
