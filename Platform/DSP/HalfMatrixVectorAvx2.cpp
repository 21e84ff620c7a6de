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

struct HalfRows {
    const uint16_t* a;
    VONDREL_AVX2 __m256 load(int64_t i) const { return loadHalves(a + i); }
    VONDREL_AVX2 __m256 tail(int64_t i, int64_t count) const { return tailHalves(a + i, count); }
};

struct FloatRows {
    const float* a;
    VONDREL_AVX2 __m256 load(int64_t i) const { return _mm256_loadu_ps(a + i); }
    VONDREL_AVX2 __m256 tail(int64_t i, int64_t count) const { return tailFloats(a + i, count); }
};

// One row at a time: one stream through memory a row keeps the prefetchers
// ahead (measured: more than twice the rate of four interleaved rows on
// large matrices, at one thread and at eight). Four sums of eight lanes, so
// the additions' latency does not hold the row back.
template <typename Rows>
VONDREL_AVX2 inline void rowsTimesVector(int64_t rows, int64_t columns, Rows matrix, int64_t lda, const float* x,
    const float* bias, float* y)
{
    const int64_t quads = columns - columns % 32;
    const int64_t body = columns - columns % 8;
    const int64_t tail = columns - body;
    const __m256 xTail = tail ? tailFloats(x + body, tail) : _mm256_setzero_ps();
    for (int64_t r = 0; r < rows; ++r) {
        const int64_t row = r * lda;
        __m256 s0 = _mm256_setzero_ps(), s1 = _mm256_setzero_ps(), s2 = _mm256_setzero_ps(),
               s3 = _mm256_setzero_ps();
        int64_t c = 0;
        for (; c < quads; c += 32) {
            s0 = _mm256_fmadd_ps(matrix.load(row + c), _mm256_loadu_ps(x + c), s0);
            s1 = _mm256_fmadd_ps(matrix.load(row + c + 8), _mm256_loadu_ps(x + c + 8), s1);
            s2 = _mm256_fmadd_ps(matrix.load(row + c + 16), _mm256_loadu_ps(x + c + 16), s2);
            s3 = _mm256_fmadd_ps(matrix.load(row + c + 24), _mm256_loadu_ps(x + c + 24), s3);
        }
        for (; c < body; c += 8)
            s0 = _mm256_fmadd_ps(matrix.load(row + c), _mm256_loadu_ps(x + c), s0);
        if (tail)
            s1 = _mm256_fmadd_ps(matrix.tail(row + body, tail), xTail, s1);
        y[r] = sumLanes(_mm256_add_ps(_mm256_add_ps(s0, s1), _mm256_add_ps(s2, s3))) + (bias ? bias[r] : 0.0f);
    }
}

} // namespace

VONDREL_AVX2 void avx2(int64_t rows, int64_t columns, const uint16_t* a, int64_t lda, const float* x,
    const float* bias, float* y)
{
    rowsTimesVector(rows, columns, HalfRows{a}, lda, x, bias, y);
}

VONDREL_AVX2 void floatAvx2(int64_t rows, int64_t columns, const float* a, int64_t lda, const float* x,
    const float* bias, float* y)
{
    rowsTimesVector(rows, columns, FloatRows{a}, lda, x, bias, y);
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
