/*
 * Computes the panel tile in plain C++, one row at a time, in a local array of sums copied to c
 * when the row is done.
 */
#include "Platform/DSP/PanelTileKernels.h"

#include <algorithm>

namespace platform::panel_tiles {

void portable(int rows, int columns, int64_t depth, const float* a, int64_t lda, const float* b, float* c,
    int64_t ldc, const float* start, bool accumulate)
{
    for (int r = 0; r < rows; ++r) {
        float sums[kPanel] = {};
        for (int n = 0; n < columns; ++n)
            sums[n] = (accumulate ? c[r * ldc + n] : 0.0f) + (start ? start[n] : 0.0f);
        for (int64_t d = 0; d < depth; ++d) {
            const float x = a[r * lda + d];
            // Covers the whole panel whatever columns is; the copy below drops the surplus.
            for (int n = 0; n < kPanel; ++n)
                sums[n] += x * b[d * kPanel + n];
        }
        std::copy(sums, sums + columns, c + r * ldc);
    }
}

} // namespace platform::panel_tiles
