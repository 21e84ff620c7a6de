/*
 * Multiplies up to six rows by one packed panel of 16 columns, or a single row by four whole
 * panels, in 256-bit fused multiply-adds. avx2() turns the run-time row count into a template
 * argument of tile(), which gives the row loops constant bounds to unroll; avx2Row() has one fixed
 * shape and needs no such switch. Both load the start values and, when accumulating, what c holds,
 * then add one product per depth step and write c once at the end.
 */
#include "Platform/DSP/PanelTileKernels.h"

#include <immintrin.h>

#include <algorithm>

// Compiled for AVX2/FMA through target attributes, so the rest of the build
// keeps its baseline; only called after the processor was checked.
#define VONDREL_AVX2 __attribute__((target("avx2,fma")))

namespace platform::panel_tiles {

namespace {

// Up to six rows × 16 columns in twelve accumulators: each step broadcasts
// one value of every row against two loads of the panel.
template <int Rows>
VONDREL_AVX2 void tile(int columns, int64_t depth, const float* a, int64_t lda, const float* b, float* c, int64_t ldc,
    const float* start, bool accumulate)
{
    // Fully unrolled so the accumulators stay in registers: rolled, the
    // compiler kept copies of them on the stack, stored every step.
    __m256 low[Rows], high[Rows];
    // Reads 16 start values even when columns is smaller, which is why PackedMatrix pads bias_ to
    // whole panels.
    const __m256 startLow = start ? _mm256_loadu_ps(start) : _mm256_setzero_ps();
    const __m256 startHigh = start ? _mm256_loadu_ps(start + 8) : _mm256_setzero_ps();
#pragma GCC unroll 6
    for (int r = 0; r < Rows; ++r) {
        low[r] = startLow;
        high[r] = startHigh;
        if (accumulate && columns == kPanel) {
            low[r] = _mm256_add_ps(_mm256_loadu_ps(c + r * ldc), low[r]);
            high[r] = _mm256_add_ps(_mm256_loadu_ps(c + r * ldc + 8), high[r]);
        } else if (accumulate) {
            // A full load could run past the last column of c, so a narrower row passes through a
            // zeroed copy: with columns = 5, lanes 5 to 15 begin at start alone.
            alignas(32) float row[kPanel] = {};
            std::copy(c + r * ldc, c + r * ldc + columns, row);
            low[r] = _mm256_add_ps(_mm256_load_ps(row), low[r]);
            high[r] = _mm256_add_ps(_mm256_load_ps(row + 8), high[r]);
        }
    }
    for (int64_t d = 0; d < depth; ++d) {
        // At six rows the twelve accumulators, b0, b1 and x take 15 of the 16 vector registers
        // AVX2 has; a seventh row would spill.
        const __m256 b0 = _mm256_loadu_ps(b + d * kPanel), b1 = _mm256_loadu_ps(b + d * kPanel + 8);
#pragma GCC unroll 6
        for (int r = 0; r < Rows; ++r) {
            const __m256 x = _mm256_broadcast_ss(a + r * lda + d);
            low[r] = _mm256_fmadd_ps(x, b0, low[r]);
            high[r] = _mm256_fmadd_ps(x, b1, high[r]);
        }
    }
#pragma GCC unroll 6
    for (int r = 0; r < Rows; ++r) {
        if (columns == kPanel) {
            _mm256_storeu_ps(c + r * ldc, low[r]);
            _mm256_storeu_ps(c + r * ldc + 8, high[r]);
        } else {
            // Lanes from columns on hold sums that do not belong to c, so they stay behind in this
            // array.
            alignas(32) float row[kPanel];
            _mm256_store_ps(row, low[r]);
            _mm256_store_ps(row + 8, high[r]);
            std::copy(row, row + columns, c + r * ldc);
        }
    }
}

} // namespace

VONDREL_AVX2 void avx2(int rows, int columns, int64_t depth, const float* a, int64_t lda, const float* b, float* c,
    int64_t ldc, const float* start, bool accumulate)
{
    // Whatever is not 1 to 5 runs as six rows, so rows has to lie within 1 to 6.
    switch (rows) {
    case 1: return tile<1>(columns, depth, a, lda, b, c, ldc, start, accumulate);
    case 2: return tile<2>(columns, depth, a, lda, b, c, ldc, start, accumulate);
    case 3: return tile<3>(columns, depth, a, lda, b, c, ldc, start, accumulate);
    case 4: return tile<4>(columns, depth, a, lda, b, c, ldc, start, accumulate);
    case 5: return tile<5>(columns, depth, a, lda, b, c, ldc, start, accumulate);
    default: return tile<6>(columns, depth, a, lda, b, c, ldc, start, accumulate);
    }
}

VONDREL_AVX2 void avx2Row(int64_t depth, const float* a, const float* b, int64_t panelStride, float* c, const float* start,
    bool accumulate)
{
    // Panel q owns sums[2q] and sums[2q + 1]: h = 5 is the upper half of panel 2, columns 40 to
    // 47. Loads and stores are unmasked, so c must have 64 columns.
    constexpr int kHalves = 2 * kRowPanels;
    __m256 sums[kHalves];
#pragma GCC unroll 8
    for (int h = 0; h < kHalves; ++h) {
        sums[h] = start ? _mm256_loadu_ps(start + 8 * h) : _mm256_setzero_ps();
        if (accumulate)
            sums[h] = _mm256_add_ps(_mm256_loadu_ps(c + 8 * h), sums[h]);
    }
    for (int64_t d = 0; d < depth; ++d) {
        const __m256 x = _mm256_broadcast_ss(a + d);
#pragma GCC unroll 4
        for (int q = 0; q < kRowPanels; ++q) {
            // For a depth of 256 the stride is 4096 floats, so step 3 of panel 2 starts at 2 ·
            // 4096 + 48 = 8240.
            const float* panel = b + q * panelStride + d * kPanel;
            sums[2 * q] = _mm256_fmadd_ps(x, _mm256_loadu_ps(panel), sums[2 * q]);
            sums[2 * q + 1] = _mm256_fmadd_ps(x, _mm256_loadu_ps(panel + 8), sums[2 * q + 1]);
        }
    }
#pragma GCC unroll 8
    for (int h = 0; h < kHalves; ++h)
        _mm256_storeu_ps(c + 8 * h, sums[h]);
}

} // namespace platform::panel_tiles
