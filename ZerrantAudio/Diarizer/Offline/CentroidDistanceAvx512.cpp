#include "ZerrantAudio/Diarizer/Offline/CentroidDistanceKernels.h"

#include <immintrin.h>

// Compiled for AVX-512 through target attributes, so the rest of the build
// keeps its baseline; only called after the processor was checked.
#define VONDREL_AVX512 __attribute__((target("avx512f,fma")))

namespace zerrant::centroid_distance_kernels {

namespace {

struct Group {
    // `Blocks` blocks at once, one accumulator a block: eight blocks give
    // enough independent chains to hide the fused multiply-add's latency.
    template <int Blocks>
    VONDREL_AVX512 static void run(const double* x, const double* panel, int64_t dim, double* out)
    {
        const int64_t stride = dim * kLanes;
        __m512d sum[Blocks];
#pragma GCC unroll 8
        for (int b = 0; b < Blocks; ++b)
            sum[b] = _mm512_setzero_pd();
        for (int64_t k = 0; k < dim; ++k) {
            const __m512d xk = _mm512_set1_pd(x[k]);
#pragma GCC unroll 8
            for (int b = 0; b < Blocks; ++b) {
                const __m512d d = _mm512_sub_pd(xk, _mm512_loadu_pd(panel + b * stride + k * kLanes));
                sum[b] = _mm512_fmadd_pd(d, d, sum[b]);
            }
        }
#pragma GCC unroll 8
        for (int b = 0; b < Blocks; ++b)
            _mm512_storeu_pd(out + b * kLanes, sum[b]);
    }
};

} // namespace

void avx512(const double* x, const double* panel, int64_t blocks, int64_t dim, double* out)
{
    inGroups<Group, 8>(x, panel, blocks, dim, out);
}

} // namespace zerrant::centroid_distance_kernels
