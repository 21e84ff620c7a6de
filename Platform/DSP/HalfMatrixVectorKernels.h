/*
 * Declares the kernels in portable and AVX2 pairs with identical signatures, so a dispatcher can
 * hold either form in one function pointer type and choose at run time. None of them checks its
 * arguments: shape and processor support have to be settled before the call.
 */
#pragma once

// The kernels behind halfMatrixVector, one per source file so each can be
// compiled for its own instruction set.

#include <cstdint>

namespace platform::half_kernels {

void portable(int64_t rows, int64_t columns, const uint16_t* a, int64_t lda, const float* x, const float* bias,
    float* y);
void avx2(int64_t rows, int64_t columns, const uint16_t* a, int64_t lda, const float* x, const float* bias,
    float* y);

void floatPortable(int64_t rows, int64_t columns, const float* a, int64_t lda, const float* x, const float* bias,
    float* y);
void floatAvx2(int64_t rows, int64_t columns, const float* a, int64_t lda, const float* x, const float* bias,
    float* y);

// Both forms add the rows in order for each column, but the AVX2 one fuses multiply and add, so
// last bits can differ between them.
void vectorPortable(int64_t rows, int64_t columns, const uint16_t* a, int64_t lda, const float* x, float* y);
void vectorAvx2(int64_t rows, int64_t columns, const uint16_t* a, int64_t lda, const float* x, float* y);
void floatVectorPortable(int64_t rows, int64_t columns, const float* a, int64_t lda, const float* x, float* y);
void floatVectorAvx2(int64_t rows, int64_t columns, const float* a, int64_t lda, const float* x, float* y);

void widenPortable(const uint16_t* source, float* destination, int64_t count);
void widenAvx2(const uint16_t* source, float* destination, int64_t count);

} // namespace platform::half_kernels
