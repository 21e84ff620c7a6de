#pragma once

// The product tile behind HeadAttention, one per source file so each can be
// compiled for its own instruction set.

#include <cstdint>

namespace platform::attention_kernels {

constexpr int kTileRows = 6, kPanel = 16;

// c[r·ldc + n] = Σ_d a[r·lda + d] · b[d·16 + n] for r < rows ≤ 6, n < columns
// ≤ 16, d < depth: b is a packed panel of 16 columns.
void portable(int rows, int columns, int64_t depth, const float* a, int64_t lda, const float* b, float* c,
    int64_t ldc);
void avx2(int rows, int columns, int64_t depth, const float* a, int64_t lda, const float* b, float* c,
    int64_t ldc);

} // namespace platform::attention_kernels
