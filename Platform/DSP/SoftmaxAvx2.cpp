/*
 * Turns a row of floats into its softmax in place, or sums its shifted exponentials in double,
 * eight lanes at a time with the last count % 8 elements done by the scalar library. The softmax
 * passes over the row three times: for the largest scaled value, for the exponentials and their
 * total, and for the division, each pass needing the finished result of the one before.
 */
#include "Platform/DSP/SoftmaxKernels.h"

#include "Platform/DSP/ExponentialAvx2.h"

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

using avx2_math::exponential;

} // namespace

VONDREL_AVX2 void avx2(float* values, int64_t count, float scale)
{
    const __m256 factor = _mm256_set1_ps(scale);
    const int64_t body = count - count % 8;
    // −∞ is the identity of max, so a row shorter than 8 takes its largest from the scalar loop
    // alone.
    __m256 top = _mm256_set1_ps(-INFINITY);
    for (int64_t i = 0; i < body; i += 8)
        top = _mm256_max_ps(top, _mm256_mul_ps(_mm256_loadu_ps(values + i), factor));
    float largest = largestLane(top);
    for (int64_t i = body; i < count; ++i)
        largest = std::fmax(largest, values[i] * scale);
    // Subtracting the largest keeps the exponents at about 0 or below, so large inputs cannot
    // overflow, and the common factor cancels in the division. At scale 1, 1000 and 999 become
    // exp(0) = 1 and exp(−1) ≈ 0.368, which divide to about 0.731 and 0.269.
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
    // Eight floats widen to two vectors of four doubles, hence one accumulator for each half. The
    // subtraction and the exponential stay in single precision; only the summing is double.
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
