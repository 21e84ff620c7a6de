#pragma once

// The kernels behind CentroidPanel's scans, one per source file so each can
// be compiled for its own instruction set.

#include <cstdint>

namespace zerrant::centroid_distance_kernels {

// The clusters a panel block holds, stored coordinate by coordinate: block
// element k · kLanes + l is coordinate k of the block's cluster l.
inline constexpr int64_t kLanes = 8;

// out[b · kLanes + l] = the squared distance from x to cluster l of block b,
// for the `blocks` blocks of dim · kLanes doubles from `panel` on: the chain
// s = fma(x[k] − y[k], x[k] − y[k], s) from s = 0 over k = 0 … dim − 1, so
// every kernel gives the same bits.
void portable(const double* x, const double* panel, int64_t blocks, int64_t dim, double* out);
// Also what an AVX-512 processor runs: wider vectors gained nothing, the
// scans wait on memory.
void avx2(const double* x, const double* panel, int64_t blocks, int64_t dim, double* out);

} // namespace zerrant::centroid_distance_kernels
