#pragma once

#include "Platform/DSP/PackedMatrix.h"
#include "Platform/ML/Whisper/WhisperStepMatrix.h"

#include <cstdint>
#include <span>
#include <vector>

namespace platform::whisper_checkpoint {

// The encoder of one window, on libtorch's threads. Each thread takes whole
// blocks of rows through the convolutions, and then through a layer's norms,
// products, attention and MLP while they are in its caches; the threads meet
// twice before the layers and twice a layer (the keys and values are
// packed, then every block attends). The library's threaded products of the
// same shapes waited on each other past four threads and read every
// activation from memory again per step.
class WhisperEncoder {
public:
    struct Layer {
        StepNorm attentionNorm, mlpNorm;
        PackedMatrix queryKeyValue; // the three projections stacked; the keys' bias zero
        PackedMatrix out, fc1, fc2;
    };

    WhisperEncoder() = default;
    // conv1 and conv2 from convolution(); positions: source positions ×
    // width.
    WhisperEncoder(PackedMatrix conv1, PackedMatrix conv2, std::vector<float> positions, std::vector<Layer> layers,
        StepNorm finalNorm, int64_t heads);

    // A convolution of kernel 3 over frames, weights out × in × 3 as stored,
    // as a product by rows of three neighbouring frames side by side.
    static PackedMatrix convolution(const float* weights, const float* bias, int64_t out, int64_t in);

    // mel: bins × (2 × source positions), row by row. Gives the final norm's
    // output as width × source positions (channels first).
    std::vector<float> run(std::span<const float> mel) const;

private:
    PackedMatrix conv1_, conv2_;
    std::vector<float> positions_;
    std::vector<Layer> layers_;
    StepNorm finalNorm_;
    int64_t heads_ = 0;
};

} // namespace platform::whisper_checkpoint
