#include "Platform/DSP/PanelTileKernels.h"

#include <immintrin.h>

// GCC 12 takes the undefined registers the AVX-512 intrinsics start from for
// uninitialised values.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

// Compiled for AVX-512 through target attributes, so the rest of the build
// keeps its baseline; only called after the processor was checked.
#define VONDREL_AVX512 __attribute__((target("avx512f,fma")))

namespace platform::panel_tiles {

namespace {

// Rows × Panels accumulators of one register each: every step loads one
// value of each panel and broadcasts one value of each row against them.
// Each element is the chain avx2() computes (start plus what c held, then one
// multiply-add a step), so the bits are its bits.
template <int Rows, int Panels>
VONDREL_AVX512 void tile(int columns, int64_t depth, const float* a, int64_t lda, const float* b, int64_t panelStride,
    float* c, int64_t ldc, const float* start, bool accumulate)
{
    const auto last = static_cast<__mmask16>(columns >= kPanel ? 0xffff : (1u << columns) - 1);
    // Fully unrolled so the accumulators stay in registers.
    __m512 sums[Rows][Panels];
#pragma GCC unroll 8
    for (int q = 0; q < Panels; ++q) {
        const __m512 first = start ? _mm512_loadu_ps(start + q * kPanel) : _mm512_setzero_ps();
        const __mmask16 mask = q == Panels - 1 ? last : 0xffff;
#pragma GCC unroll 6
        for (int r = 0; r < Rows; ++r)
            sums[r][q] = accumulate ? _mm512_add_ps(_mm512_maskz_loadu_ps(mask, c + r * ldc + q * kPanel), first) : first;
    }
    for (int64_t d = 0; d < depth; ++d) {
        __m512 panel[Panels];
#pragma GCC unroll 8
        for (int q = 0; q < Panels; ++q)
            panel[q] = _mm512_loadu_ps(b + q * panelStride + d * kPanel);
#pragma GCC unroll 6
        for (int r = 0; r < Rows; ++r) {
            const __m512 x = _mm512_set1_ps(a[r * lda + d]);
#pragma GCC unroll 8
            for (int q = 0; q < Panels; ++q)
                sums[r][q] = _mm512_fmadd_ps(x, panel[q], sums[r][q]);
        }
    }
#pragma GCC unroll 8
    for (int q = 0; q < Panels; ++q) {
        const __mmask16 mask = q == Panels - 1 ? last : 0xffff;
#pragma GCC unroll 6
        for (int r = 0; r < Rows; ++r)
            _mm512_mask_storeu_ps(c + r * ldc + q * kPanel, mask, sums[r][q]);
    }
}

template <int Rows>
VONDREL_AVX512 void rowTile(int panels, int columns, int64_t depth, const float* a, int64_t lda, const float* b,
    int64_t panelStride, float* c, int64_t ldc, const float* start, bool accumulate)
{
    switch (panels) {
    case 1: return tile<Rows, 1>(columns, depth, a, lda, b, panelStride, c, ldc, start, accumulate);
    case 2: return tile<Rows, 2>(columns, depth, a, lda, b, panelStride, c, ldc, start, accumulate);
    case 3: return tile<Rows, 3>(columns, depth, a, lda, b, panelStride, c, ldc, start, accumulate);
    case 4: return tile<Rows, 4>(columns, depth, a, lda, b, panelStride, c, ldc, start, accumulate);
    case 5: return tile<Rows, 5>(columns, depth, a, lda, b, panelStride, c, ldc, start, accumulate);
    case 6: return tile<Rows, 6>(columns, depth, a, lda, b, panelStride, c, ldc, start, accumulate);
    case 7: return tile<Rows, 7>(columns, depth, a, lda, b, panelStride, c, ldc, start, accumulate);
    default: return tile<Rows, 8>(columns, depth, a, lda, b, panelStride, c, ldc, start, accumulate);
    }
}

} // namespace

int widestPanels(int rows)
{
    // Accumulators and panel registers within the 32 there are.
    constexpr int kWidest[] = {8, 8, 8, 6, 5, 4, 4};
    return kWidest[rows < 1 ? 1 : rows > kTileRows ? kTileRows : rows];
}

VONDREL_AVX512 void avx512(int rows, int panels, int columns, int64_t depth, const float* a, int64_t lda, const float* b,
    int64_t panelStride, float* c, int64_t ldc, const float* start, bool accumulate)
{
    switch (rows) {
    case 1: return rowTile<1>(panels, columns, depth, a, lda, b, panelStride, c, ldc, start, accumulate);
    case 2: return rowTile<2>(panels, columns, depth, a, lda, b, panelStride, c, ldc, start, accumulate);
    case 3: return rowTile<3>(panels, columns, depth, a, lda, b, panelStride, c, ldc, start, accumulate);
    case 4: return rowTile<4>(panels, columns, depth, a, lda, b, panelStride, c, ldc, start, accumulate);
    case 5: return rowTile<5>(panels, columns, depth, a, lda, b, panelStride, c, ldc, start, accumulate);
    default: return rowTile<6>(panels, columns, depth, a, lda, b, panelStride, c, ldc, start, accumulate);
    }
}

} // namespace platform::panel_tiles
