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
void avx2(const double* x, const double* panel, int64_t blocks, int64_t dim, double* out);
void avx512(const double* x, const double* panel, int64_t blocks, int64_t dim, double* out);

// A vector kernel's blocks in groups: as many of `Widest` as fit, then one of
// each half that still fits. Group::run<G>(x, panel, dim, out) does G blocks
// with a chain of its own for each lane, so wider groups only hide latency.
template <typename Group, int Widest>
void inGroups(const double* x, const double* panel, int64_t blocks, int64_t dim, double* out)
{
    int64_t b = 0;
    for (; b + Widest <= blocks; b += Widest)
        Group::template run<Widest>(x, panel + b * dim * kLanes, dim, out + b * kLanes);
    if constexpr (Widest > 1)
        inGroups<Group, Widest / 2>(x, panel + b * dim * kLanes, blocks - b, dim, out + b * kLanes);
}

} // namespace zerrant::centroid_distance_kernels
