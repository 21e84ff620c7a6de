#include "Platform/DSP/PackedMatrix.h"

#include "Platform/DSP/PanelTileKernels.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace platform {

namespace pt = panel_tiles;

namespace packed_matrix {

// Depth of a panel block: a block's panel (16 KB) and a tile's rows (6 KB)
// stay in the nearest cache while a tile runs.
constexpr int64_t kDepth = 256;
// Rows a product takes at a time, so the depth block of x it reads for
// every panel stays in the second-level cache.
constexpr int64_t kRows = PackedMatrix::kRowBlock;
// Depth the AVX-512 tiles take at a time, so the several panels a tile reads
// (32 KB for four) stay in the nearest cache while its rows pass.
constexpr int64_t kWideDepth = 128;

} // namespace packed_matrix

namespace pm = packed_matrix;

// Panel p of depth block k holds W[16p + n][k·kDepth + d] at [d·16 + n],
// zero beyond out; blocks follow each other, each holding every panel.
PackedMatrix::PackedMatrix(const float* weights, int64_t out, int64_t in, const float* bias)
    : out_(out), in_(in), panels_((out + pt::kPanel - 1) / pt::kPanel)
{
    if (out <= 0 || in <= 0)
        throw std::invalid_argument("A packed matrix needs rows and columns, not " + std::to_string(out) + " × "
            + std::to_string(in));
    packed_.assign(static_cast<size_t>(panels_ * pt::kPanel * in), 0.0f);
    for (int64_t k = 0; k * pm::kDepth < in; ++k) {
        const int64_t first = k * pm::kDepth, depth = std::min(pm::kDepth, in - first);
        for (int64_t p = 0; p < panels_; ++p) {
            float* destination = packed_.data() + panelOffset(k, p);
            for (int64_t n = 0; n < pt::kPanel && p * pt::kPanel + n < out; ++n) {
                const float* row = weights + (p * pt::kPanel + n) * in + first;
                for (int64_t d = 0; d < depth; ++d)
                    destination[d * pt::kPanel + n] = row[d];
            }
        }
    }
    if (bias) {
        bias_.assign(static_cast<size_t>(panels_ * pt::kPanel), 0.0f);
        std::copy(bias, bias + out, bias_.begin());
    }
}

PackedMatrix PackedMatrix::convolution(const float* weights, const float* bias, int64_t out, int64_t in, int64_t kernel)
{
    std::vector<float> byFrame(static_cast<size_t>(out * kernel * in));
    for (int64_t o = 0; o < out; ++o)
        for (int64_t c = 0; c < in; ++c)
            for (int64_t k = 0; k < kernel; ++k)
                byFrame[static_cast<size_t>((o * kernel + k) * in + c)] = weights[(o * in + c) * kernel + k];
    return {byFrame.data(), out, kernel * in, bias};
}

int64_t PackedMatrix::panelOffset(int64_t depthBlock, int64_t p) const
{
    const int64_t first = depthBlock * pm::kDepth, depth = std::min(pm::kDepth, in_ - first);
    return (first * panels_ + p * depth) * pt::kPanel;
}

void PackedMatrix::multiply(const float* x, int64_t rows, int64_t ldx, float* y, int64_t ldy, bool accumulate) const
{
    multiply(fastestVectorKernel(), x, rows, ldx, y, ldy, accumulate);
}

void PackedMatrix::multiplyWide(int64_t k, const float* x, int64_t rows, int64_t ldx, float* y, int64_t ldy,
    bool accumulate) const
{
    const int64_t first = k * pm::kDepth, depth = std::min(pm::kDepth, in_ - first);
    // As few groups of panels as the widest tile allows, of even sizes: a
    // narrow group's few accumulators would wait on each other.
    const int64_t widest = pt::widestPanels(static_cast<int>(std::min<int64_t>(pt::kTileRows, rows)));
    const int64_t groups = (panels_ + widest - 1) / widest, group = (panels_ + groups - 1) / groups;
    for (int64_t p = 0; p < panels_; p += group) {
        const auto panels = static_cast<int>(std::min(group, panels_ - p));
        const auto columns = static_cast<int>(std::min<int64_t>(pt::kPanel, out_ - (p + panels - 1) * pt::kPanel));
        const float* b = packed_.data() + panelOffset(k, p);
        const float* start = k == 0 && !bias_.empty() ? bias_.data() + p * pt::kPanel : nullptr;
        for (int64_t d = 0; d < depth; d += pm::kWideDepth) {
            const int64_t span = std::min(pm::kWideDepth, depth - d);
            for (int64_t r = 0; r < rows; r += pt::kTileRows)
                pt::avx512(static_cast<int>(std::min<int64_t>(pt::kTileRows, rows - r)), panels, columns, span,
                    x + r * ldx + first + d, ldx, b + d * pt::kPanel, depth * pt::kPanel, y + r * ldy + p * pt::kPanel, ldy,
                    d == 0 ? start : nullptr, accumulate || k > 0 || d > 0);
        }
    }
}

void PackedMatrix::multiply(VectorKernel kernel, const float* x, int64_t rows, int64_t ldx, float* y, int64_t ldy,
    bool accumulate) const
{
    requireRunnable(kernel);
    const auto tile = kernel == VectorKernel::portable ? pt::portable : pt::avx2;
    for (int64_t block = 0; block < rows; block += pm::kRows) {
        const int64_t blockRows = std::min(pm::kRows, rows - block);
        for (int64_t k = 0; k * pm::kDepth < in_; ++k) {
            if (kernel == VectorKernel::avx512) {
                multiplyWide(k, x + block * ldx, blockRows, ldx, y + block * ldy, ldy, accumulate);
                continue;
            }
            const int64_t first = k * pm::kDepth, depth = std::min(pm::kDepth, in_ - first);
            int64_t p = 0;
            // A single row takes four whole panels at a time: two accumulators
            // alone would wait on each other's multiply-adds.
            if (blockRows == 1 && kernel == VectorKernel::avx2)
                for (; (p + pt::kRowPanels) * pt::kPanel <= out_; p += pt::kRowPanels)
                    pt::avx2Row(depth, x + block * ldx + first, packed_.data() + panelOffset(k, p), depth * pt::kPanel,
                        y + block * ldy + p * pt::kPanel, k == 0 && !bias_.empty() ? bias_.data() + p * pt::kPanel : nullptr,
                        accumulate || k > 0);
            for (; p < panels_; ++p) {
                const float* b = packed_.data() + panelOffset(k, p);
                const auto columns = static_cast<int>(std::min<int64_t>(pt::kPanel, out_ - p * pt::kPanel));
                const float* start = k == 0 && !bias_.empty() ? bias_.data() + p * pt::kPanel : nullptr;
                for (int64_t t = 0; t < blockRows; t += pt::kTileRows) {
                    const int64_t r = block + t;
                    tile(static_cast<int>(std::min<int64_t>(pt::kTileRows, blockRows - t)), columns, depth,
                        x + r * ldx + first, ldx, b, y + r * ldy + p * pt::kPanel, ldy, start, accumulate || k > 0);
                }
            }
        }
    }
}

} // namespace platform
