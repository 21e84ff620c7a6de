#include "Platform/DSP/SoftmaxKernels.h"

#include <immintrin.h>

#include <cmath>

// Compiled for AVX2/FMA through target attributes, so the rest of the build
// keeps its baseline; only called after the processor was checked.
#define VONDREL_AVX2 __attribute__((target("avx2,fma")))

namespace platform::softmax_kernels {

namespace {

VONDREL_AVX2 inline float largestLane(__m256 v)
{
    __m128 quad = _mm_max_ps(_mm256_castps256_ps128(v), _mm256_extractf128_ps(v, 1));
    quad = _mm_max_ps(quad, _mm_movehl_ps(quad, quad));
    return _mm_cvtss_f32(_mm_max_ss(quad, _mm_movehdup_ps(quad)));
}

VONDREL_AVX2 inline float sumLanes(__m256 v)
{
    const __m128 quad = _mm_add_ps(_mm256_castps256_ps128(v), _mm256_extractf128_ps(v, 1));
    const __m128 pair = _mm_add_ps(quad, _mm_movehl_ps(quad, quad));
    return _mm_cvtss_f32(_mm_add_ss(pair, _mm_movehdup_ps(pair)));
}

// e^x by range reduction to r in [-ln 2 / 2, ln 2 / 2] and a degree-5
// polynomial: within a few units in the last place. Below about -88 the
// result is 0 (the float range ends there); NaNs stay NaNs.
VONDREL_AVX2 inline __m256 exponential(__m256 x)
{
    const __m256 low = _mm256_set1_ps(-88.0f);
    const __m256 under = _mm256_cmp_ps(x, low, _CMP_LT_OQ);
    x = _mm256_min_ps(_mm256_set1_ps(88.0f), _mm256_max_ps(low, x)); // x second: a NaN passes
    const __m256 n = _mm256_floor_ps(_mm256_fmadd_ps(x, _mm256_set1_ps(1.44269504088896341f), _mm256_set1_ps(0.5f)));
    __m256 r = _mm256_fnmadd_ps(n, _mm256_set1_ps(0.693359375f), x);
    r = _mm256_fnmadd_ps(n, _mm256_set1_ps(-2.12194440e-4f), r);
    __m256 p = _mm256_set1_ps(1.9875691500e-4f);
    p = _mm256_fmadd_ps(p, r, _mm256_set1_ps(1.3981999507e-3f));
    p = _mm256_fmadd_ps(p, r, _mm256_set1_ps(8.3334519073e-3f));
    p = _mm256_fmadd_ps(p, r, _mm256_set1_ps(4.1665795894e-2f));
    p = _mm256_fmadd_ps(p, r, _mm256_set1_ps(1.6666665459e-1f));
    p = _mm256_fmadd_ps(p, r, _mm256_set1_ps(5.0000001201e-1f));
    const __m256 y = _mm256_add_ps(_mm256_fmadd_ps(p, _mm256_mul_ps(r, r), r), _mm256_set1_ps(1.0f));
    const __m256i bits = _mm256_slli_epi32(_mm256_add_epi32(_mm256_cvtps_epi32(n), _mm256_set1_epi32(127)), 23);
    return _mm256_andnot_ps(under, _mm256_mul_ps(y, _mm256_castsi256_ps(bits)));
}

} // namespace

VONDREL_AVX2 void avx2(float* values, int64_t count, float scale)
{
    const __m256 factor = _mm256_set1_ps(scale);
    const int64_t body = count - count % 8;
    __m256 top = _mm256_set1_ps(-INFINITY);
    for (int64_t i = 0; i < body; i += 8)
        top = _mm256_max_ps(top, _mm256_mul_ps(_mm256_loadu_ps(values + i), factor));
    float largest = largestLane(top);
    for (int64_t i = body; i < count; ++i)
        largest = std::fmax(largest, values[i] * scale);
    const __m256 shift = _mm256_set1_ps(largest);
    __m256 sums = _mm256_setzero_ps();
    for (int64_t i = 0; i < body; i += 8) {
        const __m256 e = exponential(_mm256_fmsub_ps(_mm256_loadu_ps(values + i), factor, shift));
        _mm256_storeu_ps(values + i, e);
        sums = _mm256_add_ps(sums, e);
    }
    float total = sumLanes(sums);
    for (int64_t i = body; i < count; ++i)
        total += (values[i] = std::exp(values[i] * scale - largest));
    const __m256 divisor = _mm256_set1_ps(total);
    for (int64_t i = 0; i < body; i += 8)
        _mm256_storeu_ps(values + i, _mm256_div_ps(_mm256_loadu_ps(values + i), divisor));
    for (int64_t i = body; i < count; ++i)
        values[i] /= total;
}

VONDREL_AVX2 double avx2Sum(const float* values, int64_t count, float shift)
{
    const __m256 by = _mm256_set1_ps(shift);
    const int64_t body = count - count % 8;
    __m256d low = _mm256_setzero_pd(), high = _mm256_setzero_pd();
    for (int64_t i = 0; i < body; i += 8) {
        const __m256 e = exponential(_mm256_sub_ps(_mm256_loadu_ps(values + i), by));
        low = _mm256_add_pd(low, _mm256_cvtps_pd(_mm256_castps256_ps128(e)));
        high = _mm256_add_pd(high, _mm256_cvtps_pd(_mm256_extractf128_ps(e, 1)));
    }
    alignas(32) double lanes[4];
    _mm256_store_pd(lanes, _mm256_add_pd(low, high));
    double sum = (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
    for (int64_t i = body; i < count; ++i)
        sum += std::exp(values[i] - shift);
    return sum;
}

} // namespace platform::softmax_kernels
