#include "Platform/DSP/HalfMatrixVectorKernels.h"

#include <algorithm>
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

// Rows [first, first + count) and the same count of rows after each of the
// next Streams - 1 such blocks, one row of each at a time: a stream through
// memory per block, each with four sums of eight lanes so the additions'
// latency does not hold it back. Every row sums in the same order whatever
// the number of streams, so a row's bits do not depend on the rows beside it.
template <int Streams, typename Rows>
VONDREL_AVX2 inline void rowStreams(int64_t first, int64_t count, int64_t columns, Rows matrix, int64_t lda,
    const float* x, const float* bias, float* y)
{
    const int64_t quads = columns - columns % 32;
    const int64_t body = columns - columns % 8;
    const int64_t tail = columns - body;
    const __m256 xTail = tail ? tailFloats(x + body, tail) : _mm256_setzero_ps();
    for (int64_t r = first; r < first + count; ++r) {
        __m256 sums[Streams][4];
        for (auto& row : sums)
            for (auto& sum : row)
                sum = _mm256_setzero_ps();
        const auto at = [&](int t) { return (r + t * count) * lda; };
        int64_t c = 0;
        for (; c < quads; c += 32)
            for (int k = 0; k < 4; ++k) {
                const __m256 xs = _mm256_loadu_ps(x + c + 8 * k);
                for (int t = 0; t < Streams; ++t)
                    sums[t][k] = _mm256_fmadd_ps(matrix.load(at(t) + c + 8 * k), xs, sums[t][k]);
            }
        for (; c < body; c += 8) {
            const __m256 xs = _mm256_loadu_ps(x + c);
            for (int t = 0; t < Streams; ++t)
                sums[t][0] = _mm256_fmadd_ps(matrix.load(at(t) + c), xs, sums[t][0]);
        }
        if (tail)
            for (int t = 0; t < Streams; ++t)
                sums[t][1] = _mm256_fmadd_ps(matrix.tail(at(t) + body, tail), xTail, sums[t][1]);
        for (int t = 0; t < Streams; ++t) {
            const int64_t row = r + t * count;
            const __m256 total = _mm256_add_ps(_mm256_add_ps(sums[t][0], sums[t][1]), _mm256_add_ps(sums[t][2], sums[t][3]));
            y[row] = sumLanes(total) + (bias ? bias[row] : 0.0f);
        }
    }
}

// Four streams through memory, one a quarter of the rows, then the rows
// left over one at a time. Each stream keeps a prefetcher busy: measured on
// the decoder's products, four take 30 % less time than one at one thread and
// about 8 % less at seven and eight.
template <typename Rows>
VONDREL_AVX2 inline void rowsTimesVector(int64_t rows, int64_t columns, Rows matrix, int64_t lda, const float* x,
    const float* bias, float* y)
{
    constexpr int kStreams = 4;
    const int64_t quarter = rows / kStreams;
    rowStreams<kStreams>(0, quarter, columns, matrix, lda, x, bias, y);
    rowStreams<1>(kStreams * quarter, rows - kStreams * quarter, columns, matrix, lda, x, bias, y);
}

// Sixty-four columns at a time down every row (a head's row in one pass),
// then eight, then the last few through zero-padded loads; each column's sum
// runs over the rows in order.
template <typename Rows>
VONDREL_AVX2 inline void vectorTimesRows(int64_t rows, int64_t columns, Rows matrix, int64_t lda, const float* x,
    float* y)
{
    constexpr int kSums = 8;
    int64_t c = 0;
    for (; c + 8 * kSums <= columns; c += 8 * kSums) {
        __m256 sums[kSums];
        for (auto& sum : sums)
            sum = _mm256_setzero_ps();
        for (int64_t r = 0; r < rows; ++r) {
            const __m256 xr = _mm256_broadcast_ss(x + r);
            const int64_t at = r * lda + c;
            for (int k = 0; k < kSums; ++k)
                sums[k] = _mm256_fmadd_ps(matrix.load(at + 8 * k), xr, sums[k]);
        }
        for (int k = 0; k < kSums; ++k)
            _mm256_storeu_ps(y + c + 8 * k, sums[k]);
    }
    for (; c < columns; c += 8) {
        const int64_t count = std::min<int64_t>(8, columns - c);
        __m256 sum = _mm256_setzero_ps();
        for (int64_t r = 0; r < rows; ++r) {
            const int64_t at = r * lda + c;
            sum = _mm256_fmadd_ps(count == 8 ? matrix.load(at) : matrix.tail(at, count), _mm256_broadcast_ss(x + r),
                sum);
        }
        alignas(32) float lanes[8];
        _mm256_store_ps(lanes, sum);
        std::copy_n(lanes, count, y + c);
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

VONDREL_AVX2 void vectorAvx2(int64_t rows, int64_t columns, const uint16_t* a, int64_t lda, const float* x, float* y)
{
    vectorTimesRows(rows, columns, HalfRows{a}, lda, x, y);
}

VONDREL_AVX2 void floatVectorAvx2(int64_t rows, int64_t columns, const float* a, int64_t lda, const float* x,
    float* y)
{
    vectorTimesRows(rows, columns, FloatRows{a}, lda, x, y);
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
