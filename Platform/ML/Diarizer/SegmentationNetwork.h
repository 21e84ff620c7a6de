#pragma once

#include "Platform/DSP/PackedMatrix.h"

#include <cstdint>
#include <vector>

namespace platform {

// The speaker-segmentation network (SegmentationCheckpoint) computed by the
// project's own products on the model threads: the sinc filterbank as one
// product over a window's frames (the filters read the samples in place, ten
// apart), each convolution as one product over its frames, the absolute
// values, pools, instance norms and leaky ReLUs around them; each LSTM
// layer's input projection, both directions together, as one product over
// every frame of every window; its recurrence over blocks of windows, each
// block and direction on one thread, so the recurrent weights stay in that
// thread's caches; the linear layers, classifier and log-softmax fused per
// block of frames. No sum depends on how the work is shared: the answers are
// the same bits on any number of threads. Immutable; runs from any thread.
class SegmentationNetwork {
public:
    static constexpr int64_t kStride = 10; // of the sinc filters over the samples
    static constexpr int64_t kPool = 3;    // of every max pooling

    struct Norm {
        std::vector<float> weight, bias;
    };
    struct LstmLayer {
        PackedMatrix input;        // both directions' gates, 8 × hidden outputs, bias ih + hh
        PackedMatrix recurrent[2]; // forward, backward: 4 × hidden outputs of hidden, no bias
    };
    struct Weights {
        float waveWeight = 1, waveBias = 0;
        PackedMatrix sinc; // filters × taps
        std::vector<PackedMatrix> convolutions; // PackedMatrix::convolution of their kernels
        std::vector<int64_t> kernels;
        std::vector<Norm> norms; // one after each pooling
        std::vector<LstmLayer> lstm;
        int64_t hidden = 0;
        std::vector<PackedMatrix> linears; // each followed by a leaky ReLU
        PackedMatrix classifier;
    };

    // Throws std::invalid_argument for weights whose sizes do not chain.
    explicit SegmentationNetwork(Weights weights);

    int64_t frames(int64_t samples) const;
    int64_t classes() const { return weights_.classifier.out(); }
    // Multiply-adds × 2 of one window of `samples` (the products; the norms,
    // pools and gates add about 1 % more).
    double flops(int64_t samples) const;

    // audio: windows × samples, row by row. Gives windows × frames(samples) ×
    // classes() log-probabilities.
    std::vector<float> run(const float* audio, int64_t windows, int64_t samples) const;

private:
    Weights weights_;
};

} // namespace platform
