#include "Platform/DSP/LstmCellKernels.h"

#include "Platform/DSP/ExponentialAvx2.h"

#include <immintrin.h>

// GCC 12 takes the undefined registers the AVX-512 intrinsics start from for
// uninitialised values.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <cmath>

// Compiled for AVX-512 through target attributes, so the rest of the build
// keeps its baseline; only called after the processor was checked.
#define VONDREL_AVX512 __attribute__((target("avx512f,fma")))

namespace platform::lstm_cell_kernels {

namespace {

// The AVX2 kernel's exponential step for step over sixteen lanes, so the
// two give the same bits.
VONDREL_AVX512 inline __m512 exponential(__m512 x)
{
    namespace et = exponential_terms;
    const __m512 low = _mm512_set1_ps(-et::kRange);
    const __mmask16 kept = _mm512_cmp_ps_mask(x, low, _CMP_NLT_UQ);
    x = _mm512_min_ps(_mm512_set1_ps(et::kRange), _mm512_max_ps(low, x)); // x second: a NaN passes
    const __m512 n = _mm512_roundscale_ps(_mm512_fmadd_ps(x, _mm512_set1_ps(et::kLog2e), _mm512_set1_ps(0.5f)),
        _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
    __m512 r = _mm512_fnmadd_ps(n, _mm512_set1_ps(et::kLn2High), x);
    r = _mm512_fnmadd_ps(n, _mm512_set1_ps(et::kLn2Low), r);
    __m512 p = _mm512_set1_ps(et::kPolynomial[0]);
    for (int k = 1; k < 6; ++k)
        p = _mm512_fmadd_ps(p, r, _mm512_set1_ps(et::kPolynomial[k]));
    const __m512 y = _mm512_add_ps(_mm512_fmadd_ps(p, _mm512_mul_ps(r, r), r), _mm512_set1_ps(1.0f));
    const __m512i bits = _mm512_slli_epi32(_mm512_add_epi32(_mm512_cvtps_epi32(n), _mm512_set1_epi32(127)), 23);
    return _mm512_maskz_mov_ps(kept, _mm512_mul_ps(y, _mm512_castsi512_ps(bits)));
}

VONDREL_AVX512 inline __m512 sigmoid(__m512 x)
{
    const __m512 one = _mm512_set1_ps(1.0f);
    return _mm512_div_ps(one, _mm512_add_ps(one, exponential(_mm512_sub_ps(_mm512_setzero_ps(), x))));
}

// From e^(-2|x|), which never overflows: (1 - e) / (1 + e) with x's sign.
VONDREL_AVX512 inline __m512 tanh(__m512 x)
{
    const __m512i signBit = _mm512_set1_epi32(static_cast<int>(0x80000000u));
    const __m512i bits = _mm512_castps_si512(x);
    const __m512 magnitude = _mm512_castsi512_ps(_mm512_andnot_si512(signBit, bits));
    const __m512 e = exponential(_mm512_mul_ps(magnitude, _mm512_set1_ps(-2.0f)));
    const __m512 one = _mm512_set1_ps(1.0f);
    const __m512 value = _mm512_div_ps(_mm512_sub_ps(one, e), _mm512_add_ps(one, e));
    return _mm512_castsi512_ps(_mm512_or_si512(_mm512_and_si512(signBit, bits), _mm512_castps_si512(value)));
}

// Units u … u + 15 of those `mask` keeps.
VONDREL_AVX512 inline void step(const float* gates, float* cell, float* hidden, int64_t width, int64_t u, __mmask16 mask)
{
    const __m512 input = sigmoid(_mm512_maskz_loadu_ps(mask, gates + u));
    const __m512 forget = sigmoid(_mm512_maskz_loadu_ps(mask, gates + width + u));
    const __m512 candidate = tanh(_mm512_maskz_loadu_ps(mask, gates + 2 * width + u));
    const __m512 output = sigmoid(_mm512_maskz_loadu_ps(mask, gates + 3 * width + u));
    const __m512 c = _mm512_fmadd_ps(forget, _mm512_maskz_loadu_ps(mask, cell + u), _mm512_mul_ps(input, candidate));
    _mm512_mask_storeu_ps(cell + u, mask, c);
    _mm512_mask_storeu_ps(hidden + u, mask, _mm512_mul_ps(output, tanh(c)));
}

float sigmoid(float x) { return 1.0f / (1.0f + std::exp(-x)); }

} // namespace

// Whole sixteens, then eight lanes and the last units one by one where the
// AVX2 kernel has them, so each unit gets the AVX2 kernel's bits.
VONDREL_AVX512 void avx512(const float* gates, float* cell, float* hidden, int64_t width)
{
    const int64_t sixteens = width - width % 16, eights = width - width % 8;
    for (int64_t u = 0; u < sixteens; u += 16)
        step(gates, cell, hidden, width, u, 0xffff);
    if (eights > sixteens)
        step(gates, cell, hidden, width, sixteens, 0x00ff);
    for (int64_t u = eights; u < width; ++u) {
        const float c = sigmoid(gates[width + u]) * cell[u] + sigmoid(gates[u]) * std::tanh(gates[2 * width + u]);
        cell[u] = c;
        hidden[u] = sigmoid(gates[3 * width + u]) * std::tanh(c);
    }
}

} // namespace platform::lstm_cell_kernels
