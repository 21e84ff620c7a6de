#pragma once

#include "Platform/DSP/PackedMatrix.h"
#include "Platform/DSP/VectorKernel.h"

#include <cstdint>
#include <vector>

namespace platform {

// A square convolution of any stride, padded by half its kernel, over an
// image kept channels last (row by row, pixel by pixel, channels within),
// computed directly: for each row of the kernel one product over a run of
// output pixels, whose inputs lie `stride` pixels apart in one input row, so
// no input is gathered but at the image's edges. The sums go kernel row by
// kernel row in a fixed order: a pixel's bits do not depend on the runs.
//
// Immutable: runs from several threads at once, each with its own scratch.
class DirectConvolution {
public:
    // weights out × in × kernel × kernel as stored; bias (out values) may be null.
    DirectConvolution(const float* weights, const float* bias, int64_t out, int64_t in, int64_t kernel, int64_t stride);

    int64_t out() const { return out_; }
    int64_t in() const { return in_; }
    // The output's height or width for an input's.
    int64_t outputSize(int64_t size) const { return (size + 2 * padding_ - kernel_) / stride_ + 1; }

    // Output pixels [first, first + count) of output row `row`:
    // y = relu?(convolution of x + bias), x height × width × in(), y
    // outputSize(height) × outputSize(width) × out().
    void run(VectorKernel kernel, const float* x, int64_t height, int64_t width, int64_t row, int64_t first, int64_t count, bool relu,
        float* y, std::vector<float>& scratch) const;

private:
    int64_t out_ = 0, in_ = 0, kernel_ = 1, stride_ = 1, padding_ = 0;
    std::vector<PackedMatrix> rows_; // one per kernel row: out × (kernel · in), pixel by pixel
    std::vector<float> bias_;
};

} // namespace platform
