#include "Platform/ML/Diarizer/ImageConvolution.h"

#include "Platform/ML/ModelThreads.h"
#include "Platform/ML/RowBlocks.h"

#include <algorithm>
#include <vector>

namespace platform {

namespace image_convolution {

// What a block's transformed tiles and products take at most, so that they
// stay in a core's second-level cache between the transforms and products.
constexpr int64_t kBlockBytes = 1024 * 1024;
// Tiles a product takes at a time (the product tile's rows).
constexpr int64_t kTileRows = 6;
// Tiles a block holds at least, whatever the cache: a block reads all of its
// group's transformed filters (2.4 MB for 256 channels), which would
// otherwise pass for a few tiles each time.
constexpr int64_t kLeastTiles = 24;

// Tiles a block holds: whole product tiles within kBlockBytes (at least
// kLeastTiles), and about four blocks and groups for each thread where the
// image has them.
int64_t blockTiles(const WinogradConvolution& convolution, int64_t tiles, int threads)
{
    const int64_t perTile = 36 * static_cast<int64_t>(sizeof(float)) * (convolution.in() + std::min(WinogradConvolution::kGroup, convolution.out()));
    const int64_t largest = std::max<int64_t>(kLeastTiles, kBlockBytes / perTile / kTileRows * kTileRows);
    const int64_t blocks = std::max<int64_t>(1, (4 * threads + convolution.groups() - 1) / convolution.groups());
    const int64_t even = ((tiles + blocks - 1) / blocks + kTileRows - 1) / kTileRows * kTileRows;
    return std::clamp<int64_t>(even, kLeastTiles, largest);
}

// Output pixels a run of a row holds: whole product tiles, at most a
// product's block of rows, about four runs for each thread.
int64_t runPixels(int64_t height, int64_t width, int threads)
{
    const int64_t even = (height * width / (4 * threads) + kTileRows - 1) / kTileRows * kTileRows;
    return std::clamp<int64_t>(even, kLeastTiles, PackedMatrix::kRowBlock);
}

} // namespace image_convolution

void convolveImage(const WinogradConvolution& convolution, const float* x, int64_t height, int64_t width, const float* residual,
    bool relu, float* y, VectorKernel kernel)
{
    const int64_t tiles = WinogradConvolution::tiles(height, width), groups = convolution.groups();
    const int64_t block = image_convolution::blockTiles(convolution, tiles, modelThreadCount());
    const int64_t blocks = (tiles + block - 1) / block;
    forEveryRowBlock(blocks * groups, 1, [&](int64_t item, int64_t, int) {
        // The model threads live on, and their buffers with them.
        thread_local WinogradConvolution::Scratch scratch;
        const int64_t first = item / groups * block;
        convolution.run(kernel, x, height, width, first, std::min(block, tiles - first), item % groups, residual, relu, y, scratch);
    });
}

void convolveImage(const DirectConvolution& convolution, const float* x, int64_t height, int64_t width, bool relu, float* y,
    VectorKernel kernel)
{
    const int64_t outHeight = convolution.outputSize(height), outWidth = convolution.outputSize(width);
    const int64_t run = image_convolution::runPixels(outHeight, outWidth, modelThreadCount());
    const int64_t runs = (outWidth + run - 1) / run;
    forEveryRowBlock(outHeight * runs, 1, [&](int64_t item, int64_t, int) {
        thread_local std::vector<float> scratch;
        const int64_t first = item % runs * run;
        convolution.run(kernel, x, height, width, item / runs, first, std::min(run, outWidth - first), relu, y, scratch);
    });
}

} // namespace platform
