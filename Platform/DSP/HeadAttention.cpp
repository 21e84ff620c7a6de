/*
 * Computes one attention head as two tiled matrix products with a softmax between them. pack()
 * lays the keys and then the values out in one buffer, and attend() finds them again by the same
 * panel arithmetic, so both calls need the same count and size. For each block of query rows,
 * attend() writes scores into scratch, turns them into weights in place and multiplies the weights
 * by the value panels. The object holds only dimensions; concurrent attend() calls need their own
 * scratch and output.
 */
#include "Platform/DSP/HeadAttention.h"

#include "Platform/DSP/PanelTileKernels.h"
#include "Platform/DSP/Softmax.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace platform {

namespace ak = panel_tiles;

namespace {

// Rounds up, so a partly filled panel still takes a whole one: with panels of 16, 17 columns need
// (17 + 15) / 16 = 2.
int64_t panelsOf(int64_t columns) { return (columns + ak::kPanel - 1) / ak::kPanel; }

} // namespace

HeadAttention::HeadAttention(int64_t count, int64_t size)
    : count_(count), size_(size), countPanels_(panelsOf(count)), sizePanels_(panelsOf(size))
{
    if (count <= 0 || size <= 0)
        throw std::invalid_argument("An attention head needs keys and columns, not " + std::to_string(count)
            + " × " + std::to_string(size));
}

// Keys as panels of 16 keys, each `size` deep; values as panels of 16
// columns, each `count` deep. Padding is zero.
int64_t HeadAttention::packedSize() const { return (countPanels_ * size_ + sizePanels_ * count_) * ak::kPanel; }

// Score rows are as wide as whole panels, because the score tile writes full panels even for the
// last keys: 20 keys take 48 × 32 floats.
int64_t HeadAttention::scratchSize() const { return kBlockRows * countPanels_ * ak::kPanel; }

void HeadAttention::pack(const float* keys, const float* values, int64_t stride, float* packed) const
{
    // The loops below write only real keys and columns, yet the score product reads full panels,
    // so the padding must hold zeros first.
    std::fill(packed, packed + packedSize(), 0.0f);
    for (int64_t j = 0; j < count_; ++j) {
        // Key j takes lane j % 16 of panel j / 16. With size 64, key 18 starts at 1 · 64 · 16 + 2
        // = 1026 and its next column lies 16 floats on.
        float* panel = packed + (j / ak::kPanel) * size_ * ak::kPanel + j % ak::kPanel;
        for (int64_t d = 0; d < size_; ++d)
            panel[d * ak::kPanel] = keys[j * stride + d];
    }
    float* valuePanels = packed + countPanels_ * size_ * ak::kPanel;
    for (int64_t p = 0; p < sizePanels_; ++p) {
        const int64_t first = p * ak::kPanel, width = std::min<int64_t>(ak::kPanel, size_ - first);
        float* panel = valuePanels + p * count_ * ak::kPanel;
        for (int64_t j = 0; j < count_; ++j)
            std::copy(values + j * stride + first, values + j * stride + first + width, panel + j * ak::kPanel);
    }
}

void HeadAttention::attend(const float* queries, int64_t rows, int64_t queryStride, const float* packed,
    float scale, float* output, int64_t outputStride, float* scratch) const
{
    attend(fastestHalfKernel(), queries, rows, queryStride, packed, scale, output, outputStride, scratch);
}

void HeadAttention::attend(HalfKernel kernel, const float* queries, int64_t rows, int64_t queryStride,
    const float* packed, float scale, float* output, int64_t outputStride, float* scratch) const
{
    requireRunnable(kernel);
    const auto tile = kernel == HalfKernel::avx2 ? ak::avx2 : ak::portable;
    const int64_t scoreStride = countPanels_ * ak::kPanel;
    const float* valuePanels = packed + countPanels_ * size_ * ak::kPanel;
    // Each packed panel serves every tile of a block while it is in the
    // nearest cache: going through the panels once per six rows read the
    // whole head from the outer caches for every tile.
    for (int64_t first = 0; first < rows; first += kBlockRows) {
        // The last block may be short: 100 rows run as 48, 48 and 4.
        const int64_t block = std::min<int64_t>(kBlockRows, rows - first);
        const float* q = queries + first * queryStride;
        for (int64_t p = 0; p < countPanels_; ++p)
            for (int64_t t = 0; t < block; t += ak::kTileRows)
                tile(static_cast<int>(std::min<int64_t>(ak::kTileRows, block - t)), ak::kPanel, size_,
                    q + t * queryStride, queryStride, packed + p * size_ * ak::kPanel,
                    scratch + t * scoreStride + p * ak::kPanel, scoreStride, nullptr, false);
        // Only count_ scores take part: a padding key scores 0, and e^0 = 1 would take weight from
        // the real keys.
        for (int64_t r = 0; r < block; ++r)
            softmaxInPlace(kernel, scratch + r * scoreStride, count_, scale);
        float* o = output + first * outputStride;
        // Now the weights are the left factor and count_ is the depth. The column count is trimmed
        // in the last panel, so nothing is written past size_ in an output row: size 20 gives 16
        // and then 4.
        for (int64_t p = 0; p < sizePanels_; ++p)
            for (int64_t t = 0; t < block; t += ak::kTileRows)
                tile(static_cast<int>(std::min<int64_t>(ak::kTileRows, block - t)),
                    static_cast<int>(std::min<int64_t>(ak::kPanel, size_ - p * ak::kPanel)), count_,
                    scratch + t * scoreStride, scoreStride, valuePanels + p * count_ * ak::kPanel,
                    o + t * outputStride + p * ak::kPanel, outputStride, nullptr, false);
    }
}

} // namespace platform
