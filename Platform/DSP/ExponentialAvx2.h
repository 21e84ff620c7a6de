#pragma once

// e^x over eight lanes, for the AVX2 kernels (included only by sources whose
// functions carry the AVX2 target attributes).

#include <immintrin.h>

namespace platform::exponential_terms {

// e^x = 2^n · e^r, n = ⌊x·log2 e + ½⌋, r = x − n·ln 2 (ln 2 in two parts, so
// r keeps its bits), e^r ≈ 1 + r + r²·p(r): the AVX-512 kernels take the
// same terms in the same order, so both give the same bits.
constexpr float kRange = 88.0f, kLog2e = 1.44269504088896341f, kLn2High = 0.693359375f, kLn2Low = -2.12194440e-4f;
constexpr float kPolynomial[] = {1.9875691500e-4f, 1.3981999507e-3f, 8.3334519073e-3f, 4.1665795894e-2f, 1.6666665459e-1f,
    5.0000001201e-1f};

} // namespace platform::exponential_terms

namespace platform::avx2_math {

// By range reduction to r in [-ln 2 / 2, ln 2 / 2] and a degree-5
// polynomial: within a few units in the last place. Below about -88 the
// result is 0 (the float range ends there); NaNs stay NaNs.
__attribute__((target("avx2,fma"))) inline __m256 exponential(__m256 x)
{
    namespace et = exponential_terms;
    const __m256 low = _mm256_set1_ps(-et::kRange);
    const __m256 under = _mm256_cmp_ps(x, low, _CMP_LT_OQ);
    x = _mm256_min_ps(_mm256_set1_ps(et::kRange), _mm256_max_ps(low, x)); // x second: a NaN passes
    const __m256 n = _mm256_floor_ps(_mm256_fmadd_ps(x, _mm256_set1_ps(et::kLog2e), _mm256_set1_ps(0.5f)));
    __m256 r = _mm256_fnmadd_ps(n, _mm256_set1_ps(et::kLn2High), x);
    r = _mm256_fnmadd_ps(n, _mm256_set1_ps(et::kLn2Low), r);
    __m256 p = _mm256_set1_ps(et::kPolynomial[0]);
    for (int k = 1; k < 6; ++k)
        p = _mm256_fmadd_ps(p, r, _mm256_set1_ps(et::kPolynomial[k]));
    const __m256 y = _mm256_add_ps(_mm256_fmadd_ps(p, _mm256_mul_ps(r, r), r), _mm256_set1_ps(1.0f));
    const __m256i bits = _mm256_slli_epi32(_mm256_add_epi32(_mm256_cvtps_epi32(n), _mm256_set1_epi32(127)), 23);
    return _mm256_andnot_ps(under, _mm256_mul_ps(y, _mm256_castsi256_ps(bits)));
}

} // namespace platform::avx2_math
