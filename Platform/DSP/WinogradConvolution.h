#pragma once

#include "Platform/DSP/PackedMatrix.h"
#include "Platform/DSP/VectorKernel.h"

#include <cstdint>
#include <vector>

namespace platform {

// A 3 × 3 convolution of stride 1 and padding 1 over an image kept channels
// last (row by row, pixel by pixel, channels within), by minimal filtering:
// every tile of 4 × 4 outputs from its 6 × 6 inputs transformed, 36 products
// over the channels, one per transformed position, and the 36 results
// transformed back: 36 multiply-adds for 16 outputs where the direct form
// takes 144. The filters are transformed once, here, in double precision.
// The outputs are split in groups of at most kGroup, each with its own packed
// matrices, so a block of tiles reads only its group's filters; a tile's
// sums are the same whatever block or group it is computed in.
//
// Immutable: runs from several threads at once, each with its own Scratch.
class WinogradConvolution {
public:
    static constexpr int64_t kTile = 4;   // outputs a tile has on each side
    static constexpr int64_t kGroup = 64; // outputs at most a product gives

    // The calling thread's buffers for the transformed tiles and products.
    struct Scratch {
        std::vector<float> patch, transformed, products;
    };

    // weights out × in × 3 × 3 as stored; bias (out values) may be null.
    WinogradConvolution(const float* weights, const float* bias, int64_t out, int64_t in);

    int64_t out() const { return out_; }
    int64_t in() const { return in_; }
    int64_t groups() const { return (out_ + kGroup - 1) / kGroup; }
    // Tiles of an image, counted row by row.
    static int64_t tiles(int64_t height, int64_t width);

    // Outputs of group `group` for tiles [first, first + count):
    // y = relu?(convolution of x + bias + residual), x height × width × in(),
    // y and residual (null for none) height × width × out(), through the
    // given VectorKernel.
    void run(VectorKernel kernel, const float* x, int64_t height, int64_t width, int64_t first, int64_t count, int64_t group,
        const float* residual, bool relu, float* y, Scratch& scratch) const;

private:
    int64_t out_ = 0, in_ = 0;
    std::vector<PackedMatrix> products_; // [position · groups() + group]
    std::vector<float> bias_;
};

} // namespace platform
