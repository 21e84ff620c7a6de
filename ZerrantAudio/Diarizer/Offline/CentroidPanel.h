#pragma once

#include "Platform/DSP/VectorKernel.h"

#include <cstdint>
#include <vector>

namespace zerrant {

// A distance came out NaN.
struct NanDistance { };

// The live clusters of a centroid linkage, kept for nearest-neighbour scans:
// in blocks of eight clusters stored coordinate by coordinate, so one vector
// instruction advances eight distances, each still its own chain of fused
// multiply-adds in coordinate order (the same bits from every kernel). The
// clusters stay in index order; a removed one leaves a hole until the holes
// are a fifth of the panel, when the others close up.
//
// A long scan is shared out over the model threads in runs of blocks; the
// runs' nearest are combined in order, so the first index at the smallest
// distance wins whatever the thread count.
class CentroidPanel {
public:
    // Room for the clusters of a linkage of `points` points: at most
    // `points` live at once, indices below 2 · points − 1. Throws
    // std::invalid_argument for a kernel this processor cannot run.
    CentroidPanel(platform::VectorKernel kernel, int32_t points, int32_t dim);

    // Adds cluster `index`, higher than every index held before.
    void append(int32_t index, const double* coordinates);
    void remove(int32_t index);

    struct Nearest {
        int32_t index;
        double squaredDistance;
    };
    // Of the clusters held below `index` (held, and not the lowest), the first
    // at the strictly smallest squared distance from `x`. Throws NanDistance
    // when any of those distances is NaN.
    Nearest nearestBelow(int32_t index, const double* x);

    // nearestBelow of every point i = 1 … points − 1 of `rows` (row-major) at
    // once, into neighbour[i] and squaredDistance[i], while the panel holds
    // exactly those points.
    void nearestBelowEach(const double* rows, int32_t* neighbour, double* squaredDistance) const;

private:
    struct Best;

    double* lane(int64_t position);
    void closeUp();
    void distances(const double* x, int64_t firstBlock, int64_t blocks, double* out) const;
    Best nearestIn(const double* x, int64_t first, int64_t end, double* scratch) const;

    platform::VectorKernel kernel_;
    int32_t points_;
    int64_t dim_;
    int64_t blockSize_; // doubles
    std::vector<double> blocks_;
    std::vector<int32_t> held_;     // cluster index at each position, −1 for a hole
    std::vector<int32_t> position_; // of each cluster index held
    int64_t size_ = 0;              // positions in use, holes included
    int64_t holes_ = 0;
    std::vector<double> scratch_; // distances of one scan
};

} // namespace zerrant
