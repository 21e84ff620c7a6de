/*
 * Repacks each kernel row into its own matrix at construction, then builds a run of output pixels
 * by summing one product per kernel row that lands inside the image. Kernel rows above or below
 * the image are skipped, as they would add only zeros, and runs that cross a side edge are read
 * through the caller's scratch. Bias and the optional clamp at zero come last, once the sums are
 * complete.
 */
#include "Platform/DSP/DirectConvolution.h"

#include "Platform/DSP/ScratchBuffer.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace platform {

// The bias is sized before the body checks the arguments, so a negative count is clamped to 0
// here; cast to size_t it would ask for a huge vector instead of reaching the throw.
DirectConvolution::DirectConvolution(const float* weights, const float* bias, int64_t out, int64_t in, int64_t kernel, int64_t stride)
    : out_(out), in_(in), kernel_(kernel), stride_(stride), padding_(kernel / 2), bias_(static_cast<size_t>(std::max<int64_t>(out, 0)), 0.0f)
{
    if (out <= 0 || in <= 0 || kernel <= 0 || stride <= 0)
        throw std::invalid_argument("A convolution needs outputs, inputs, a kernel and a stride, not " + std::to_string(out) + ", "
            + std::to_string(in) + ", " + std::to_string(kernel) + ", " + std::to_string(stride));
    if (bias)
        std::copy(bias, bias + out, bias_.begin());
    // Channels move inside kernel columns to match consecutive channels-last pixels: with in = 2,
    // channel 1 of kernel column 2 lands at 2 · 2 + 1 = 5.
    std::vector<float> row(static_cast<size_t>(out * kernel * in));
    for (int64_t k = 0; k < kernel; ++k) {
        for (int64_t o = 0; o < out; ++o)
            for (int64_t l = 0; l < kernel; ++l)
                for (int64_t c = 0; c < in; ++c)
                    row[static_cast<size_t>((o * kernel + l) * in + c)] = weights[((o * in + c) * kernel + k) * kernel + l];
        rows_.emplace_back(row.data(), out, kernel * in, nullptr);
    }
}

void DirectConvolution::run(VectorKernel kernel, const float* x, int64_t height, int64_t width, int64_t row, int64_t first,
    int64_t count, bool relu, float* y, std::vector<float>& scratch) const
{
    const int64_t outWidth = outputSize(width);
    float* target = y + (row * outWidth + first) * out_;
    // The inputs one kernel row reads: kernel pixels from each output
    // pixel's first, stride apart.
    const int64_t left = first * stride_ - padding_, span = (count - 1) * stride_ + kernel_;
    bool written = false;
    for (int64_t k = 0; k < kernel_; ++k) {
        const int64_t r = row * stride_ - padding_ + k;
        if (r < 0 || r >= height)
            continue;
        const float* source = x + (r * width + left) * in_;
        // With kernel 3, stride 2, first 0 and count 4, left is -1 and span 9: at width 8 only the
        // left pixel is padding.
        if (left < 0 || left + span > width) {
            // Over the edge: a copy, zero outside.
            std::fill_n(sized(scratch, span * in_), span * in_, 0.0f);
            const int64_t from = std::max<int64_t>(0, left), to = std::min(width, left + span);
            if (from < to)
                std::copy(x + (r * width + from) * in_, x + (r * width + to) * in_, scratch.begin() + (from - left) * in_);
            source = scratch.data();
        }
        rows_[static_cast<size_t>(k)].multiply(kernel, source, count, stride_ * in_, target, out_, written);
        written = true;
    }
    for (int64_t p = 0; p < count; ++p) {
        float* pixel = target + p * out_;
        for (int64_t o = 0; o < out_; ++o) {
            // When no kernel row fell inside the image, the target still holds old contents, so
            // the pixel starts from zero.
            const float value = (written ? pixel[o] : 0.0f) + bias_[static_cast<size_t>(o)];
            pixel[o] = relu && value < 0 ? 0.0f : value;
        }
    }
}

} // namespace platform
