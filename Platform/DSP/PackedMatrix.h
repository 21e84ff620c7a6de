#pragma once

#include "Platform/DSP/VectorKernel.h"

#include <cstdint>
#include <vector>

namespace platform {

// A weight matrix (out × in, row-major, as models store a linear layer)
// packed once into panels of 16 outputs, for products of blocks of rows by it
// on the calling thread: the callers split rows among their own threads, so
// no product waits on another thread, and no product packs the weights again.
class PackedMatrix {
public:
    // Rows a product takes at a time: callers splitting rows among threads
    // read the weights the fewest times in blocks of this many.
    static constexpr int64_t kRowBlock = 192;

    PackedMatrix() = default;
    // bias (out values) may be null.
    PackedMatrix(const float* weights, int64_t out, int64_t in, const float* bias);
    // A convolution over frames of `in` channels, weights out × in × kernel
    // as stored: the product by rows of `kernel` neighbouring frames side by
    // side (frame by frame, channels within), so that over frames kept as
    // rows output row t reads input rows t … t + kernel − 1 in one run.
    static PackedMatrix convolution(const float* weights, const float* bias, int64_t out, int64_t in, int64_t kernel);

    int64_t out() const { return out_; }
    int64_t in() const { return in_; }

    // y[r·ldy + o] = (accumulate ? y[r·ldy + o] : 0) + bias[o] + Σ_i x[r·ldx + i]·W[o][i]
    // for r < rows, o < out. Runs through the fastest VectorKernel the
    // processor has, or a given one. y may not overlap x.
    void multiply(const float* x, int64_t rows, int64_t ldx, float* y, int64_t ldy, bool accumulate = false) const;
    void multiply(VectorKernel kernel, const float* x, int64_t rows, int64_t ldx, float* y, int64_t ldy,
        bool accumulate = false) const;

private:
    // Where panel `panel` of depth block `depthBlock` starts in packed_.
    int64_t panelOffset(int64_t depthBlock, int64_t panel) const;
    // One depth block of a block of rows through the AVX-512 tiles.
    void multiplyWide(int64_t depthBlock, const float* x, int64_t rows, int64_t ldx, float* y, int64_t ldy,
        bool accumulate) const;

    int64_t out_ = 0, in_ = 0, panels_ = 0;
    std::vector<float> packed_, bias_; // bias_ padded to whole panels, empty for none
};

} // namespace platform
