#pragma once

// The transforms behind WinogradConvolution, one set per source file so each
// can be compiled for its own instruction set.

#include <cstdint>

namespace platform::winograd_kernels {

// A tile of 6 × 6 inputs gives 4 × 4 outputs.
constexpr int kPoints = 6, kOutputs = 4;

// The 36 transformed values of one tile, every channel: input pixel (i, j) of
// channel c at d[i·rowStride + j·pixelStride + c], transformed value (i, j)
// at u[(6i + j)·positionStride + c].
using InputTransform = void (*)(const float* d, int64_t rowStride, int64_t pixelStride, int64_t channels, float* u,
    int64_t positionStride);
// The 4 × 4 outputs of one tile from its 36 products, m laid out as u above:
// y[i·rowStride + j·pixelStride + c] = relu?(output + bias[c] + residual[…])
// for i < rows, j < columns, residual laid out as y or null.
using OutputTransform = void (*)(const float* m, int64_t positionStride, int64_t channels, const float* bias,
    const float* residual, float* y, int64_t rowStride, int64_t pixelStride, int rows, int columns, bool relu);

void inputPortable(const float* d, int64_t rowStride, int64_t pixelStride, int64_t channels, float* u, int64_t positionStride);
void inputAvx2(const float* d, int64_t rowStride, int64_t pixelStride, int64_t channels, float* u, int64_t positionStride);
void inputAvx512(const float* d, int64_t rowStride, int64_t pixelStride, int64_t channels, float* u, int64_t positionStride);
void outputPortable(const float* m, int64_t positionStride, int64_t channels, const float* bias, const float* residual, float* y,
    int64_t rowStride, int64_t pixelStride, int rows, int columns, bool relu);
void outputAvx2(const float* m, int64_t positionStride, int64_t channels, const float* bias, const float* residual, float* y,
    int64_t rowStride, int64_t pixelStride, int rows, int columns, bool relu);
void outputAvx512(const float* m, int64_t positionStride, int64_t channels, const float* bias, const float* residual, float* y,
    int64_t rowStride, int64_t pixelStride, int rows, int columns, bool relu);

} // namespace platform::winograd_kernels
