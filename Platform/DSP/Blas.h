#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace platform::blas {

// Double-precision BLAS over the process's OpenBLAS (the one libtorch loads).
// Matrices are row-major; dimensions and leading dimensions are 32-bit as the
// library takes them: callers check that their sizes fit before calling.

enum class Transpose { no, yes };

// y ← alpha·x + y. x and y have the same length.
void axpy(double alpha, std::span<const double> x, std::span<double> y);

// x ← alpha·x.
void scale(double alpha, std::span<double> x);

// Σ x_i·y_i over two spans of the same length.
double dot(std::span<const double> x, std::span<const double> y);
// The same in single precision (a sum of squares is dot(x, x)).
float dot(std::span<const float> x, std::span<const float> y);

// y[i·incy] ← x[i·incx] for i < n, single precision. Negative increments walk
// from the far end, as the library does; n ≤ 0 copies nothing.
void copy(int32_t n, const float* x, int32_t incx, float* y, int32_t incy);

// y ← alpha·op(A)·x + beta·y, A being rows × columns with leading dimension
// lda; x holds the length op(A) takes and y the length it gives.
void gemv(Transpose transposeA, int32_t rows, int32_t columns, double alpha, const double* a, int32_t lda,
    const double* x, double beta, double* y);

// The same in single precision.
void gemv(Transpose transposeA, int32_t rows, int32_t columns, float alpha, const float* a, int32_t lda,
    const float* x, float beta, float* y);

// C ← alpha·op(A)·op(B) + beta·C, op(A) m × k, op(B) k × n, C m × n.
void gemm(Transpose transposeA, Transpose transposeB, int32_t m, int32_t n, int32_t k, double alpha,
    const double* a, int32_t lda, const double* b, int32_t ldb, double beta, double* c, int32_t ldc);

// The same in single precision.
void gemm(Transpose transposeA, Transpose transposeB, int32_t m, int32_t n, int32_t k, float alpha,
    const float* a, int32_t lda, const float* b, int32_t ldb, float beta, float* c, int32_t ldc);

// The threads the library splits one call over.
int threadCount();
// Sets threadCount() for later calls (libtorch's matrix products included).
// Throws std::invalid_argument for a count below 1. The count is the
// process's: the program sets it only through its one owner
// (Platform/ML/BlasThreads.h), which keeps the setting and the caps apart.
void setThreadCount(int count);

// The file of the shared library that serves these calls in this process
// (empty when it cannot be told).
std::string libraryPath();

// What is loaded, for benchmark reports: the library's build configuration,
// its kernel, its thread count, how long its idle threads spin (see
// BlasIdleWait.h) and libraryPath().
std::string libraryDescription();

} // namespace platform::blas
