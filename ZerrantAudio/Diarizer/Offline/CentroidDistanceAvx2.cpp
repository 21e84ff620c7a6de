#include "ZerrantAudio/Diarizer/Offline/CentroidDistanceKernels.h"

#include <immintrin.h>

// Compiled for AVX2/FMA through target attributes, so the rest of the build
// keeps its baseline; only called after the processor was checked.
#define VONDREL_AVX2 __attribute__((target("avx2,fma")))

namespace zerrant::centroid_distance_kernels {

namespace {

// `Blocks` blocks at once, two accumulators a block: four blocks give
// enough independent chains to hide the fused multiply-add's latency.
template <int Blocks>
VONDREL_AVX2 inline void distances(const double* x, const double* panel, int64_t dim, double* out)
{
    const int64_t stride = dim * kLanes;
    __m256d low[Blocks];
    __m256d high[Blocks];
#pragma GCC unroll 4
    for (int b = 0; b < Blocks; ++b)
        low[b] = high[b] = _mm256_setzero_pd();
    for (int64_t k = 0; k < dim; ++k) {
        const __m256d xk = _mm256_broadcast_sd(x + k);
#pragma GCC unroll 4
        for (int b = 0; b < Blocks; ++b) {
            const double* y = panel + b * stride + k * kLanes;
            const __m256d d0 = _mm256_sub_pd(xk, _mm256_loadu_pd(y));
            const __m256d d1 = _mm256_sub_pd(xk, _mm256_loadu_pd(y + 4));
            low[b] = _mm256_fmadd_pd(d0, d0, low[b]);
            high[b] = _mm256_fmadd_pd(d1, d1, high[b]);
        }
    }
#pragma GCC unroll 4
    for (int b = 0; b < Blocks; ++b) {
        _mm256_storeu_pd(out + b * kLanes, low[b]);
        _mm256_storeu_pd(out + b * kLanes + 4, high[b]);
    }
}

} // namespace

VONDREL_AVX2 void avx2(const double* x, const double* panel, int64_t blocks, int64_t dim, double* out)
{
    const int64_t stride = dim * kLanes;
    int64_t b = 0;
    for (; b + 4 <= blocks; b += 4)
        distances<4>(x, panel + b * stride, dim, out + b * kLanes);
    if (b + 2 <= blocks) {
        distances<2>(x, panel + b * stride, dim, out + b * kLanes);
        b += 2;
    }
    if (b < blocks)
        distances<1>(x, panel + b * stride, dim, out + b * kLanes);
}

} // namespace zerrant::centroid_distance_kernels
