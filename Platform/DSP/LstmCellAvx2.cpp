/*
 * Runs the LSTM step eight units at a time with AVX2 and FMA, and finishes the remaining units
 * with scalar code. The vector sigmoid and tanh are both built on the shared exponential, while
 * the scalar tail uses the standard library's functions.
 */
#include "Platform/DSP/LstmCellKernels.h"

#include "Platform/DSP/ExponentialAvx2.h"

#include <immintrin.h>

#include <cmath>

// Compiled for AVX2/FMA through target attributes, so the rest of the build
// keeps its baseline; only called after the processor was checked.
#define VONDREL_AVX2 __attribute__((target("avx2,fma")))

namespace platform::lstm_cell_kernels {

namespace {

using avx2_math::exponential;

VONDREL_AVX2 inline __m256 sigmoid(__m256 x)
{
    const __m256 one = _mm256_set1_ps(1.0f);
    return _mm256_div_ps(one, _mm256_add_ps(one, exponential(_mm256_sub_ps(_mm256_setzero_ps(), x))));
}

// From e^(-2|x|), which never overflows: (1 - e) / (1 + e) with x's sign.
VONDREL_AVX2 inline __m256 tanh(__m256 x)
{
    // -0.0f has only the sign bit set, so this picks out the sign and the andnot below clears it.
    // As e is at most 1, the quotient is not negative, and the final OR can simply put the sign
    // back.
    const __m256 sign = _mm256_and_ps(x, _mm256_set1_ps(-0.0f));
    const __m256 magnitude = _mm256_andnot_ps(_mm256_set1_ps(-0.0f), x);
    const __m256 e = exponential(_mm256_mul_ps(magnitude, _mm256_set1_ps(-2.0f)));
    const __m256 one = _mm256_set1_ps(1.0f);
    return _mm256_or_ps(sign, _mm256_div_ps(_mm256_sub_ps(one, e), _mm256_add_ps(one, e)));
}

float sigmoid(float x) { return 1.0f / (1.0f + std::exp(-x)); }

} // namespace

VONDREL_AVX2 void avx2(const float* gates, float* cell, float* hidden, int64_t width)
{
    // The largest multiple of 8 not above width: 20 units give 16 in vectors and 4 in the tail.
    const int64_t body = width - width % 8;
    for (int64_t u = 0; u < body; u += 8) {
        const __m256 input = sigmoid(_mm256_loadu_ps(gates + u));
        const __m256 forget = sigmoid(_mm256_loadu_ps(gates + width + u));
        const __m256 candidate = tanh(_mm256_loadu_ps(gates + 2 * width + u));
        const __m256 output = sigmoid(_mm256_loadu_ps(gates + 3 * width + u));
        const __m256 c = _mm256_fmadd_ps(forget, _mm256_loadu_ps(cell + u), _mm256_mul_ps(input, candidate));
        _mm256_storeu_ps(cell + u, c);
        // Uses the new c, not the old cell value.
        _mm256_storeu_ps(hidden + u, _mm256_mul_ps(output, tanh(c)));
    }
    for (int64_t u = body; u < width; ++u) {
        const float c = sigmoid(gates[width + u]) * cell[u] + sigmoid(gates[u]) * std::tanh(gates[2 * width + u]);
        cell[u] = c;
        hidden[u] = sigmoid(gates[3 * width + u]) * std::tanh(c);
    }
}

} // namespace platform::lstm_cell_kernels
