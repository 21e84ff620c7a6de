/*
 * Convolves images with 3 × 3 filters by way of 6 × 6 transformed tiles. The constructor
 * transforms the filters and packs one matrix for each pair of transformed position and output
 * group. A run then transforms its tiles' inputs into scratch, multiplies them position by
 * position with the matrices of one group, and transforms the products back into the image. A run
 * changes only its scratch and its own part of y.
 */
#include "Platform/DSP/WinogradConvolution.h"

#include "Platform/DSP/ScratchBuffer.h"
#include "Platform/DSP/WinogradKernels.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace platform {

namespace wk = winograd_kernels;

namespace winograd_convolution {

constexpr int64_t kPositions = wk::kPoints * wk::kPoints;

// G of the points 0, ±1, ±2 and infinity: a filter's transform is G g Gᵀ.
constexpr double kFilter[wk::kPoints][3] = {
    {1.0 / 4, 0, 0},
    {-1.0 / 6, -1.0 / 6, -1.0 / 6},
    {-1.0 / 6, 1.0 / 6, -1.0 / 6},
    {1.0 / 24, 1.0 / 12, 1.0 / 6},
    {1.0 / 24, -1.0 / 12, 1.0 / 6},
    {0, 0, 1},
};

} // namespace winograd_convolution

namespace wc = winograd_convolution;

// bias_ is sized before the body can check out, so a negative count is clamped to 0 there and
// still ends in the invalid_argument below.
WinogradConvolution::WinogradConvolution(const float* weights, const float* bias, int64_t out, int64_t in)
    : out_(out), in_(in), bias_(static_cast<size_t>(std::max<int64_t>(out, 0)), 0.0f)
{
    if (out <= 0 || in <= 0)
        throw std::invalid_argument("A convolution needs outputs and inputs, not " + std::to_string(out) + " × " + std::to_string(in));
    if (bias)
        std::copy(bias, bias + out, bias_.begin());
    // transformed[position][o][c], then each group's rows packed.
    std::vector<float> transformed(static_cast<size_t>(wc::kPositions * out * in));
    for (int64_t o = 0; o < out; ++o)
        for (int64_t c = 0; c < in; ++c) {
            // Each output and input pair owns nine consecutive weights, row by row: with in = 8,
            // the filter for o = 2, c = 3 starts at (2 · 8 + 3) · 9 = 171.
            const float* g = weights + (o * in + c) * 9;
            double half[wk::kPoints][3] = {}; // G g
            for (int i = 0; i < wk::kPoints; ++i)
                for (int k = 0; k < 3; ++k)
                    for (int l = 0; l < 3; ++l)
                        half[i][k] += wc::kFilter[i][l] * g[l * 3 + k];
            for (int i = 0; i < wk::kPoints; ++i)
                for (int j = 0; j < wk::kPoints; ++j) {
                    double value = 0;
                    for (int k = 0; k < 3; ++k)
                        value += half[i][k] * wc::kFilter[j][k];
                    // Position comes first in the index, so the weights of one position form a
                    // contiguous out × in matrix, from which a group is a run of whole rows.
                    // Rounding to float happens only here.
                    transformed[static_cast<size_t>(((i * wk::kPoints + j) * out + o) * in + c)] = static_cast<float>(value);
                }
        }
    for (int64_t p = 0; p < wc::kPositions; ++p)
        for (int64_t g = 0; g < groups(); ++g) {
            // The last group takes what is left: 100 outputs give groups of 64 and 36. The order
            // of these two loops sets the index p · groups() + g that run relies on.
            const int64_t first = g * kGroup, width = std::min(kGroup, out - first);
            products_.emplace_back(transformed.data() + (p * out + first) * in, width, in, nullptr);
        }
}

int64_t WinogradConvolution::tiles(int64_t height, int64_t width)
{
    // Both sides round up, so partly filled tiles count: 10 × 7 pixels give 3 · 2 = 6 tiles.
    return ((height + kTile - 1) / kTile) * ((width + kTile - 1) / kTile);
}

void WinogradConvolution::run(VectorKernel kernel, const float* x, int64_t height, int64_t width, int64_t first, int64_t count,
    int64_t group, const float* residual, bool relu, float* y, Scratch& scratch) const
{
    // Checked before a kernel is chosen, as running unsupported instructions would end the
    // process. The caller keeps first + count within tiles(height, width) and group below
    // groups().
    requireRunnable(kernel);
    const auto input = kernel == VectorKernel::avx512 ? wk::inputAvx512 : kernel == VectorKernel::avx2 ? wk::inputAvx2 : wk::inputPortable;
    const auto output = kernel == VectorKernel::avx512 ? wk::outputAvx512 : kernel == VectorKernel::avx2 ? wk::outputAvx2 : wk::outputPortable;
    const int64_t across = (width + kTile - 1) / kTile;
    const int64_t outFirst = group * kGroup, outs = std::min(kGroup, out_ - outFirst);
    float* u = sized(scratch.transformed, wc::kPositions * count * in_);
    float* m = sized(scratch.products, wc::kPositions * count * outs);
    const int64_t rowStride = width * in_;
    for (int64_t t = 0; t < count; ++t) {
        // The inputs of a tile begin one pixel above and left of its outputs, because of the
        // padding of 1. With 3 tiles across, tile 4 is row 1, column 1: its outputs start at (4,
        // 4) and its inputs at (3, 3).
        const int64_t top = (first + t) / across * kTile - 1, left = (first + t) % across * kTile - 1;
        if (top >= 0 && left >= 0 && top + wk::kPoints <= height && left + wk::kPoints <= width) {
            // The stride count · in_ between positions gathers the same position of every tile
            // into one count × in_ matrix, which is what the products below take.
            input(x + (top * width + left) * in_, rowStride, in_, in_, u + t * in_, count * in_);
            continue;
        }
        // A tile over the edge reads its inputs from a copy, zero outside.
        float* patch = sized(scratch.patch, wc::kPositions * in_);
        std::fill(patch, patch + wc::kPositions * in_, 0.0f);
        // Columns are clipped to the image and keep their place in the patch: at width 10, left =
        // 7 copies pixels 7 to 9 into columns 0 to 2, while left = −1 copies from pixel 0 into
        // column 1.
        const int64_t from = std::max<int64_t>(0, left), to = std::min(width, left + wk::kPoints);
        for (int64_t i = 0; i < wk::kPoints; ++i) {
            const int64_t row = top + i;
            if (row >= 0 && row < height && from < to)
                std::copy(x + (row * width + from) * in_, x + (row * width + to) * in_, patch + (i * wk::kPoints + from - left) * in_);
        }
        input(patch, wk::kPoints * in_, in_, in_, u + t * in_, count * in_);
    }
    for (int64_t p = 0; p < wc::kPositions; ++p)
        products_[static_cast<size_t>(p * groups() + group)].multiply(kernel, u + p * count * in_, count, in_, m + p * count * outs, outs);
    const int64_t outRow = width * out_;
    for (int64_t t = 0; t < count; ++t) {
        const int64_t top = (first + t) / across * kTile, left = (first + t) % across * kTile;
        // y holds all channels of a pixel together, so a group writes its outs values at offset
        // outFirst and steps by out_. Runs over different groups or tiles therefore write separate
        // elements.
        const int64_t at = (top * width + left) * out_ + outFirst;
        // Tiles at the bottom and right edges store only the pixels inside the image: at height
        // 10, the tile with top = 8 stores 2 rows.
        output(m + t * outs, count * outs, outs, bias_.data() + outFirst, residual ? residual + at : nullptr, y + at, outRow, out_,
            static_cast<int>(std::min(kTile, height - top)), static_cast<int>(std::min(kTile, width - left)), relu);
    }
}

} // namespace platform
