#pragma once

#include "Platform/DSP/VectorKernel.h"

#include <cstddef>
#include <cstdint>

// Centroid-linkage agglomerative clustering of n points of dim coordinates
// (row-major doubles) in Euclidean space.
//
// Writes n − 1 rows of four doubles to `out`, one per merge in merge order:
// the smaller and the larger cluster index, the distance between the two
// centroids, the number of points in the new cluster. Point i is cluster i;
// the cluster made by row r is n + r. Centroid linkage is not monotone: a
// later row may carry a smaller distance.
//
// Status, checked in this order: 1 data or out null; 0 n = 0 (nothing
// written); 1 dim = 0; 2 n or dim ≥ 2^31; 3 outCapacity < 4n − 4; 0 n = 1
// (nothing written); 0 success. Then 4 memory exhausted; 5 a NaN distance
// or another standard-library error; 255 anything else. On a non-zero
// status `out` is untouched. Never throws; keeps no state between calls.
//
// The distances are computed by the processor's fastest vector kernel, and
// a long nearest-neighbour scan is shared out over the model threads; the
// rows are the same bits whatever the kernel and the thread count.
extern "C" int32_t zerrant_compute_centroid_linkage(
    const double* data, size_t n, size_t dim, double* out, size_t outCapacity) noexcept;

namespace zerrant {

// The same through a given kernel. Throws std::invalid_argument for a
// kernel this processor cannot run.
int32_t computeCentroidLinkage(
    platform::VectorKernel kernel, const double* data, size_t n, size_t dim, double* out, size_t outCapacity);

} // namespace zerrant
