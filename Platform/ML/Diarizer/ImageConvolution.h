#pragma once

#include "Platform/DSP/DirectConvolution.h"
#include "Platform/DSP/VectorKernel.h"
#include "Platform/DSP/WinogradConvolution.h"

#include <cstdint>

namespace platform {

// y = relu?(convolution of x + bias + residual) over a whole image (layout
// as WinogradConvolution::run's) on the model threads, each claiming the
// next block of tiles and group of outputs: the same bits on any number of
// threads, since no tile's sums depend on the blocks.
void convolveImage(const WinogradConvolution& convolution, const float* x, int64_t height, int64_t width, const float* residual,
    bool relu, float* y, VectorKernel kernel = fastestVectorKernel());
// y = relu?(convolution of x + bias) likewise, each thread claiming the next
// run of an output row.
void convolveImage(const DirectConvolution& convolution, const float* x, int64_t height, int64_t width, bool relu, float* y,
    VectorKernel kernel = fastestVectorKernel());

} // namespace platform
