/*
 * Stores the live centroids eight to a block and finds the closest one below a given index.
 * append() fills positions in rising index order and remove() marks a hole, so the clusters below
 * an index are the held positions before its own. A scan computes distances for whole blocks
 * through the kernel, then passes over holes and positions past its end. nearestBelowEach() serves
 * the first pass over the points with scratch space per thread; nearestBelow() answers single
 * queries in the shared scratch_, so two such calls must not overlap on one panel.
 */
#include "ZerrantAudio/Diarizer/Offline/CentroidPanel.h"

#include "ZerrantAudio/Diarizer/Offline/CentroidDistanceKernels.h"

#include "Platform/ML/ModelThreads.h"
#include "Platform/ML/RowBlocks.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace zerrant {

namespace centroid_distance_kernels {

void portable(const double* x, const double* panel, int64_t blocks, int64_t dim, double* out)
{
    for (int64_t b = 0; b < blocks; ++b) {
        const double* y = panel + b * dim * kLanes;
        double sum[kLanes] = {};
        for (int64_t k = 0; k < dim; ++k)
            for (int64_t l = 0; l < kLanes; ++l) {
                const double difference = x[k] - y[k * kLanes + l];
                // std::fma rounds once, as the vector instruction does; a separate multiplication
                // and addition would round twice and could change the last bits.
                sum[l] = std::fma(difference, difference, sum[l]);
            }
        std::copy(sum, sum + kLanes, out + b * kLanes);
    }
}

} // namespace centroid_distance_kernels

namespace {

using centroid_distance_kernels::kLanes;

// Coordinate steps (candidates × coordinates) below which a scan stays on
// the calling thread: waking the team would cost more than it saves.
constexpr int64_t kParallelWork = int64_t{1} << 16;
// Runs a thread takes of one scan, about: slack for a thread held back.
constexpr int64_t kRunsPerThread = 4;
// Points of the first pass a thread claims at a time.
constexpr int64_t kRowsPerRun = 8;

// Rounds up: 8 positions need 1 block, 9 need 2.
int64_t blocksFor(int64_t positions) { return (positions + kLanes - 1) / kLanes; }

} // namespace

// The nearest candidate so far; position −1 means none was accepted. A NaN is remembered apart and
// does not end the scan.
struct CentroidPanel::Best {
    int64_t position = -1;
    double distance = 0;
    bool nan = false;

    // Strictly smaller wins, so of equal distances the first offered stays.
    void offer(int64_t at, double d)
    {
        // Tested first, because a NaN accepted as the first candidate could never be beaten: d <
        // NaN is false.
        if (std::isnan(d))
            nan = true;
        else if (position < 0 || d < distance) {
            position = at;
            distance = d;
        }
    }
};

CentroidPanel::CentroidPanel(platform::VectorKernel kernel, int32_t points, int32_t dim)
    : kernel_(kernel)
    , points_(points)
    , dim_(dim)
    , blockSize_(dim * kLanes)
{
    platform::requireRunnable(kernel);
    // Holes stay below a fifth of the positions, so the live clusters and
    // the holes never need more than this.
    const int64_t capacity = blocksFor(points + points / 4 + 2) * kLanes;
    // The kernels read whole blocks, so unused lanes must be real memory too. For 10 points the
    // capacity is 14 rounded up to 16.
    blocks_.assign(static_cast<size_t>(capacity * dim_), 0.0);
    held_.assign(static_cast<size_t>(capacity), -1);
    position_.assign(static_cast<size_t>(2 * points - 1), -1);
    scratch_.resize(static_cast<size_t>(capacity));
}

// The cluster's first coordinate; the next ones follow kLanes doubles apart. Position 10 is lane 2
// of block 1, at offset blockSize_ + 2.
double* CentroidPanel::lane(int64_t position)
{
    return blocks_.data() + position / kLanes * blockSize_ + position % kLanes;
}

void CentroidPanel::append(int32_t index, const double* coordinates)
{
    if (size_ == static_cast<int64_t>(held_.size()))
        closeUp();
    double* to = lane(size_);
    for (int64_t k = 0; k < dim_; ++k)
        to[k * kLanes] = coordinates[k];
    held_[size_] = index;
    position_[index] = static_cast<int32_t>(size_);
    ++size_;
}

void CentroidPanel::remove(int32_t index)
{
    held_[position_[index]] = -1;
    position_[index] = -1;
    ++holes_;
    // With 10 positions in use, two holes are tolerated (10 > 10 fails) and the third closes the
    // panel up.
    if (5 * holes_ > size_)
        closeUp();
}

// Positions change here but the index order does not. `to` never passes `from`, so no cluster is
// overwritten before it has moved.
void CentroidPanel::closeUp()
{
    int64_t to = 0;
    for (int64_t from = 0; from < size_; ++from) {
        const int32_t index = held_[from];
        if (index < 0)
            continue;
        // Not just a saving: with equal positions, the −1 below would erase the entry written just
        // before it.
        if (to != from) {
            const double* source = lane(from);
            double* destination = lane(to);
            for (int64_t k = 0; k < dim_; ++k)
                destination[k * kLanes] = source[k * kLanes];
            held_[to] = index;
            held_[from] = -1;
            position_[index] = static_cast<int32_t>(to);
        }
        ++to;
    }
    size_ = to;
    holes_ = 0;
}

void CentroidPanel::distances(const double* x, int64_t firstBlock, int64_t blocks, double* out) const
{
    const double* panel = blocks_.data() + firstBlock * blockSize_;
    if (kernel_ == platform::VectorKernel::portable)
        centroid_distance_kernels::portable(x, panel, blocks, dim_, out);
    else
        centroid_distance_kernels::avx2(x, panel, blocks, dim_, out);
}

// Positions first … end − 1, `first` at the start of a block; `scratch`
// has room for the distances of positions below end rounded up to a block.
CentroidPanel::Best CentroidPanel::nearestIn(const double* x, int64_t first, int64_t end, double* scratch) const
{
    // The last block may reach past `end`: for positions 0 … 9 it yields 16 distances, of which
    // the loop looks at 10. Results for holes are dropped too, NaN included.
    distances(x, first / kLanes, blocksFor(end) - first / kLanes, scratch + first);
    Best best;
    for (int64_t p = first; p < end; ++p)
        if (held_[p] >= 0)
            best.offer(p, scratch[p]);
    return best;
}

CentroidPanel::Nearest CentroidPanel::nearestBelow(int32_t index, const double* x)
{
    const int64_t end = position_[index];
    const int64_t blocks = blocksFor(end);
    const int threads = platform::modelThreadCount();
    Best best;
    // `end` counts holes as well. At 256 coordinates a scan is shared out from 256 positions on,
    // given more than one thread.
    if (threads == 1 || end * dim_ < kParallelWork) {
        best = nearestIn(x, 0, end, scratch_.data());
    } else {
        // Rounded up twice: 100 blocks on 4 threads give runs of 7 blocks, 15 runs in all.
        const int64_t runBlocks = (blocks + kRunsPerThread * threads - 1) / (kRunsPerThread * threads);
        std::vector<Best> runs(static_cast<size_t>((blocks + runBlocks - 1) / runBlocks));
        // Runs cover separate blocks, so each writes its own stretch of scratch_ and its own entry
        // of `runs`, without locking.
        platform::forEveryRowBlock(blocks, runBlocks, [&](int64_t firstBlock, int64_t count, int) {
            runs[firstBlock / runBlocks] = nearestIn(x, firstBlock * kLanes, std::min(end, (firstBlock + count) * kLanes), scratch_.data());
        });
        for (const Best& run : runs) {
            best.nan = best.nan || run.nan;
            if (run.position >= 0)
                best.offer(run.position, run.distance);
        }
    }
    // Comes before the lookup: if all candidates were NaN, the position is still −1.
    if (best.nan)
        throw NanDistance{};
    return {held_[best.position], best.distance};
}

// Point i sits at position i while the panel holds just the points, so the scan for i ends at i.
void CentroidPanel::nearestBelowEach(const double* rows, int32_t* neighbour, double* squaredDistance) const
{
    const int64_t n = points_;
    const int threads = platform::modelThreadCount();
    const int64_t padded = blocksFor(n) * kLanes;
    std::vector<double> scratch(static_cast<size_t>(padded * threads));
    std::atomic<bool> nan{false};
    const auto nearestOf = [&](int64_t i, double* own) {
        const Best best = nearestIn(rows + i * dim_, 0, i, own);
        if (best.nan) {
            nan.store(true, std::memory_order_relaxed);
            return;
        }
        neighbour[i] = held_[best.position];
        squaredDistance[i] = best.distance;
    };
    // Counted in double, as n² · dim can exceed 64 bits.
    if (threads == 1 || static_cast<double>(n) * n / 2 * dim_ < kParallelWork) {
        for (int64_t i = 1; i < n; ++i)
            nearestOf(i, scratch.data());
    } else {
        // The longest scans first, so the last runs claimed are short.
        platform::forEveryRowBlock(n - 1, kRowsPerRun, [&](int64_t first, int64_t count, int member) {
            // r = 0 is point n − 1 and r = n − 2 is point 1; point 0 has nothing below it, and its
            // outputs are left alone.
            for (int64_t r = first; r < first + count; ++r)
                nearestOf(n - 1 - r, scratch.data() + member * padded);
        });
    }
    if (nan.load(std::memory_order_relaxed))
        throw NanDistance{};
}

} // namespace zerrant
