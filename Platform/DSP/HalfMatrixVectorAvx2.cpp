#include "Platform/DSP/HalfMatrixVectorKernels.h"

#include <immintrin.h>

// Compiled for AVX2/F16C/FMA through target attributes, so the rest of the
// build keeps its baseline; only called after the processor was checked.
#define VONDREL_AVX2 __attribute__((target("avx2,fma,f16c")))

namespace platform::half_kernels {

namespace {

VONDREL_AVX2 inline __m256 loadHalves(const uint16_t* p)
{
    return _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

VONDREL_AVX2 inline float sumLanes(__m256 v)
{
    const __m128 quad = _mm_add_ps(_mm256_castps256_ps128(v), _mm256_extractf128_ps(v, 1));
    const __m128 pair = _mm_add_ps(quad, _mm_movehl_ps(quad, quad));
    return _mm_cvtss_f32(_mm_add_ss(pair, _mm_movehdup_ps(pair)));
}

// The last columns % 8 of a row: zero-padded into one vector.
VONDREL_AVX2 inline __m256 tailHalves(const uint16_t* p, int64_t count)
{
    alignas(16) uint16_t padded[8] = {};
    for (int64_t i = 0; i < count; ++i)
        padded[i] = p[i];
    return _mm256_cvtph_ps(_mm_load_si128(reinterpret_cast<const __m128i*>(padded)));
}

VONDREL_AVX2 inline __m256 tailFloats(const float* p, int64_t count)
{
    alignas(32) float padded[8] = {};
    for (int64_t i = 0; i < count; ++i)
        padded[i] = p[i];
    return _mm256_load_ps(padded);
}

} // namespace

VONDREL_AVX2 void avx2(int64_t rows, int64_t columns, const uint16_t* a, int64_t lda, const float* x,
    const float* bias, float* y)
{
    const int64_t body = columns - columns % 8;
    const int64_t tail = columns - body;
    const __m256 xTail = tail ? tailFloats(x + body, tail) : _mm256_setzero_ps();
    int64_t r = 0;
    // Four rows at a time share each load of x.
    for (; r + 4 <= rows; r += 4) {
        const uint16_t* row0 = a + r * lda;
        const uint16_t* row1 = row0 + lda;
        const uint16_t* row2 = row1 + lda;
        const uint16_t* row3 = row2 + lda;
        __m256 s0 = _mm256_setzero_ps(), s1 = _mm256_setzero_ps(), s2 = _mm256_setzero_ps(), s3 = _mm256_setzero_ps();
        for (int64_t c = 0; c < body; c += 8) {
            const __m256 xv = _mm256_loadu_ps(x + c);
            s0 = _mm256_fmadd_ps(loadHalves(row0 + c), xv, s0);
            s1 = _mm256_fmadd_ps(loadHalves(row1 + c), xv, s1);
            s2 = _mm256_fmadd_ps(loadHalves(row2 + c), xv, s2);
            s3 = _mm256_fmadd_ps(loadHalves(row3 + c), xv, s3);
        }
        if (tail) {
            s0 = _mm256_fmadd_ps(tailHalves(row0 + body, tail), xTail, s0);
            s1 = _mm256_fmadd_ps(tailHalves(row1 + body, tail), xTail, s1);
            s2 = _mm256_fmadd_ps(tailHalves(row2 + body, tail), xTail, s2);
            s3 = _mm256_fmadd_ps(tailHalves(row3 + body, tail), xTail, s3);
        }
        y[r] = sumLanes(s0) + (bias ? bias[r] : 0.0f);
        y[r + 1] = sumLanes(s1) + (bias ? bias[r + 1] : 0.0f);
        y[r + 2] = sumLanes(s2) + (bias ? bias[r + 2] : 0.0f);
        y[r + 3] = sumLanes(s3) + (bias ? bias[r + 3] : 0.0f);
    }
    for (; r < rows; ++r) {
        const uint16_t* row = a + r * lda;
        __m256 s = _mm256_setzero_ps();
        for (int64_t c = 0; c < body; c += 8)
            s = _mm256_fmadd_ps(loadHalves(row + c), _mm256_loadu_ps(x + c), s);
        if (tail)
            s = _mm256_fmadd_ps(tailHalves(row + body, tail), xTail, s);
        y[r] = sumLanes(s) + (bias ? bias[r] : 0.0f);
    }
}

VONDREL_AVX2 void widenAvx2(const uint16_t* source, float* destination, int64_t count)
{
    int64_t i = 0;
    for (; i + 8 <= count; i += 8)
        _mm256_storeu_ps(destination + i, loadHalves(source + i));
    if (i < count) {
        alignas(32) float widened[8];
        _mm256_store_ps(widened, tailHalves(source + i, count - i));
        for (int64_t j = 0; i + j < count; ++j)
            destination[i + j] = widened[j];
    }
}

} // namespace platform::half_kernels
