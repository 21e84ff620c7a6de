#pragma once

#include <cstdint>
#include <vector>

namespace platform {

// Matrix-vector products over weights kept as IEEE half-precision bits, for
// memory-bound decoders: the matrix is read at half the bytes of float32,
// widened in registers and accumulated in single precision.

enum class HalfKernel {
    portable, // plain C++, any processor
    avx2,     // AVX2 with F16C and FMA
};

// The kernels this processor can run, portable first.
std::vector<HalfKernel> availableHalfKernels();
// The fastest of them, chosen once from the processor's features.
HalfKernel fastestHalfKernel();
// Throws std::invalid_argument for a kernel this processor cannot run.
void requireRunnable(HalfKernel kernel);

// y[r] = bias[r] + Σ_c a[r·lda + c]·x[c] for r < rows, c < columns; a holds
// half-precision bits, row-major with leading dimension lda ≥ columns. bias
// may be null (no bias). y may not overlap x or a.
void halfMatrixVector(int64_t rows, int64_t columns, const uint16_t* a, int64_t lda, const float* x,
    const float* bias, float* y);
// The same through a given kernel, one of availableHalfKernels().
void halfMatrixVector(HalfKernel kernel, int64_t rows, int64_t columns, const uint16_t* a, int64_t lda,
    const float* x, const float* bias, float* y);

// The same over single-precision weights, for callers that keep some
// matrices in float32 beside half-precision ones.
void floatMatrixVector(int64_t rows, int64_t columns, const float* a, int64_t lda, const float* x,
    const float* bias, float* y);
void floatMatrixVector(HalfKernel kernel, int64_t rows, int64_t columns, const float* a, int64_t lda,
    const float* x, const float* bias, float* y);

// y[c] = Σ_r x[r]·a[r·lda + c] for c < columns, r < rows: the vector times
// the matrix, for rows too short to be summed one at a time (attention over
// a cache whose rows are channels and whose columns are positions). y may
// not overlap x or a.
void halfVectorMatrix(int64_t rows, int64_t columns, const uint16_t* a, int64_t lda, const float* x, float* y);
void halfVectorMatrix(HalfKernel kernel, int64_t rows, int64_t columns, const uint16_t* a, int64_t lda,
    const float* x, float* y);
void floatVectorMatrix(int64_t rows, int64_t columns, const float* a, int64_t lda, const float* x, float* y);
void floatVectorMatrix(HalfKernel kernel, int64_t rows, int64_t columns, const float* a, int64_t lda,
    const float* x, float* y);

// destination[i] = the value of the half-precision bits source[i], i < count,
// infinities, NaNs and subnormals included.
void widenHalves(const uint16_t* source, float* destination, int64_t count);
void widenHalves(HalfKernel kernel, const uint16_t* source, float* destination, int64_t count);

} // namespace platform
