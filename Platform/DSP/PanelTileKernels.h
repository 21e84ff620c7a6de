#pragma once

// The product tile behind HeadAttention and PackedMatrix, one per source file
// so each can be compiled for its own instruction set.

#include <cstdint>

namespace platform::panel_tiles {

constexpr int kTileRows = 6, kPanel = 16;

// c[r·ldc + n] = (accumulate ? c[r·ldc + n] : 0) + (start ? start[n] : 0)
//              + Σ_d a[r·lda + d] · b[d·16 + n]
// for r < rows ≤ 6, n < columns ≤ 16, d < depth: b is a packed panel of 16
// columns, start (a bias) holds 16 values or is null.
void portable(int rows, int columns, int64_t depth, const float* a, int64_t lda, const float* b, float* c,
    int64_t ldc, const float* start, bool accumulate);
void avx2(int rows, int columns, int64_t depth, const float* a, int64_t lda, const float* b, float* c,
    int64_t ldc, const float* start, bool accumulate);

// One row over four whole panels side by side, panel q at b + q·panelStride
// and its columns at c + 16q (start likewise): the same sums as avx2() with
// one row, element by element, in eight accumulators rather than two, so the
// multiply-adds do not wait on each other.
constexpr int kRowPanels = 4;
void avx2Row(int64_t depth, const float* a, const float* b, int64_t panelStride, float* c, const float* start,
    bool accumulate);

// Up to six rows over `panels` whole panels side by side, panel q at
// b + q·panelStride with its columns at c + 16q and its start at start + 16q,
// the last of them holding `columns` ≤ 16 columns: the same sums as avx2(),
// element by element, in one 16-lane register each.
void avx512(int rows, int panels, int columns, int64_t depth, const float* a, int64_t lda, const float* b,
    int64_t panelStride, float* c, int64_t ldc, const float* start, bool accumulate);
// The most panels avx512() takes at once for `rows` rows, its registers
// allowing (at most 8).
int widestPanels(int rows);

} // namespace platform::panel_tiles
