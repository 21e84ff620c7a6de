/*
 * Puts a small typed interface over the CBLAS functions of OpenBLAS, with double and float
 * overloads that forward to the matching routine. Vectors given as spans are contiguous, and
 * matrices are row-major throughout. The remaining functions read or set the library's thread
 * count and report which build is loaded, from where and with what settings.
 */
#include "Platform/DSP/Blas.h"
#include "Platform/DSP/BlasIdleWait.h"

#include <cblas.h>

#include <dlfcn.h>

#include <cassert>
#include <stdexcept>

namespace platform::blas {

namespace {

CBLAS_TRANSPOSE cblasTranspose(Transpose transpose)
{
    return transpose == Transpose::yes ? CblasTrans : CblasNoTrans;
}

} // namespace

void axpy(double alpha, std::span<const double> x, std::span<double> y)
{
    // Only one length is passed on, so a shorter `x` would be read past its end.
    assert(x.size() == y.size());
    cblas_daxpy(static_cast<blasint>(y.size()), alpha, x.data(), 1, y.data(), 1);
}

void scale(double alpha, std::span<double> x)
{
    cblas_dscal(static_cast<blasint>(x.size()), alpha, x.data(), 1);
}

double dot(std::span<const double> x, std::span<const double> y)
{
    assert(x.size() == y.size());
    return cblas_ddot(static_cast<blasint>(x.size()), x.data(), 1, y.data(), 1);
}

float dot(std::span<const float> x, std::span<const float> y)
{
    assert(x.size() == y.size());
    return cblas_sdot(static_cast<blasint>(x.size()), x.data(), 1, y.data(), 1);
}

// The increments are steps in elements: n = 4 with incx = 3 reads x[0], x[3], x[6] and x[9].
void copy(int32_t n, const float* x, int32_t incx, float* y, int32_t incy)
{
    cblas_scopy(n, x, incx, y, incy);
}

// `rows` and `columns` describe `a` as stored, before any transposing, and `lda` is the distance
// between the starts of its rows. For 2 rows and 3 columns, `x` has 3 elements and `y` 2;
// transposed, `x` has 2 and `y` 3.
void gemv(Transpose transposeA, int32_t rows, int32_t columns, double alpha, const double* a, int32_t lda,
    const double* x, double beta, double* y)
{
    cblas_dgemv(CblasRowMajor, cblasTranspose(transposeA), rows, columns, alpha, a, lda, x, 1, beta, y, 1);
}

void gemv(Transpose transposeA, int32_t rows, int32_t columns, float alpha, const float* a, int32_t lda,
    const float* x, float beta, float* y)
{
    cblas_sgemv(CblasRowMajor, cblasTranspose(transposeA), rows, columns, alpha, a, lda, x, 1, beta, y, 1);
}

// Here the sizes hold after transposing: A counts as m by k, B as k by n, and C is m by n. With m
// = 2 and k = 3, a transposed A is stored as 3 rows of 2, so `lda` is at least 2 rather than 3.
// With beta 0, `c` is overwritten and need not be initialised.
void gemm(Transpose transposeA, Transpose transposeB, int32_t m, int32_t n, int32_t k, double alpha,
    const double* a, int32_t lda, const double* b, int32_t ldb, double beta, double* c, int32_t ldc)
{
    cblas_dgemm(CblasRowMajor, cblasTranspose(transposeA), cblasTranspose(transposeB), m, n, k, alpha, a, lda, b,
        ldb, beta, c, ldc);
}

void gemm(Transpose transposeA, Transpose transposeB, int32_t m, int32_t n, int32_t k, float alpha,
    const float* a, int32_t lda, const float* b, int32_t ldb, float beta, float* c, int32_t ldc)
{
    cblas_sgemm(CblasRowMajor, cblasTranspose(transposeA), cblasTranspose(transposeB), m, n, k, alpha, a, lda, b,
        ldb, beta, c, ldc);
}

int threadCount()
{
    return openblas_get_num_threads();
}

void setThreadCount(int count)
{
    if (count < 1)
        throw std::invalid_argument("The BLAS needs at least one thread, not " + std::to_string(count));
    openblas_set_num_threads(count);
}

std::string libraryPath()
{
    // Looks up which loaded object holds cblas_dgemm, so the answer is the library really in use;
    // empty when the lookup fails.
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&cblas_dgemm), &info) == 0 || !info.dli_fname)
        return {};
    return info.dli_fname;
}

std::string libraryDescription()
{
    const std::string idleWait = idleWaitInEffect();
    return std::string(openblas_get_config()) + " (" + openblas_get_corename() + ", "
        + std::to_string(openblas_get_num_threads()) + " threads, idle ones spin 2^"
        + (idleWait.empty() ? "28 (the default)" : idleWait) + " cycles) from " + libraryPath();
}

} // namespace platform::blas
