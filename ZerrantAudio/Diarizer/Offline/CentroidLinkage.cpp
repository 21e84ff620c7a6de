/*
 * Builds the merge tree of n points by joining the two closest centroids until one cluster is
 * left. The entry point checks its arguments, lets run() collect the merges and then has write()
 * turn them into rows, so a failure while merging leaves `out` as it was. Points and merged
 * clusters share one index space, 0 … n − 1 and n … 2n − 2, used by the per-cluster arrays, the
 * active list and the heap's back references. Between merges the heap holds each active cluster
 * except the lowest, which has no neighbour below it.
 */
#include "ZerrantAudio/Diarizer/Offline/CentroidLinkage.h"

#include "ZerrantAudio/Diarizer/Offline/CentroidPanel.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <new>
#include <stdexcept>
#include <vector>

namespace zerrant {

namespace {

// The generic agglomerative algorithm with lazily refreshed nearest
// neighbours: every cluster keeps its nearest lower-indexed neighbour and
// the squared distance to it, in a min-heap; a new cluster always has the
// highest index, so no neighbour needs updating when it appears, and a
// neighbour that disappears is found again only when its cluster reaches
// the top of the heap. The neighbours are found in a CentroidPanel.
class Linkage {
public:
    Linkage(platform::VectorKernel kernel, const double* data, int32_t n, int32_t dim)
        : data_(data)
        , n_(n)
        , dim_(dim)
        , created_(static_cast<size_t>(n - 1) * static_cast<size_t>(dim))
        , members_(static_cast<size_t>(2 * n - 1), 0)
        , neighbour_(static_cast<size_t>(2 * n - 1), 0)
        , distance_(static_cast<size_t>(2 * n - 1), 0.0)
        , next_(static_cast<size_t>(2 * n - 1))
        , previous_(static_cast<size_t>(2 * n - 1))
        , active_(static_cast<size_t>(2 * n - 1), true)
        , position_(static_cast<size_t>(2 * n - 1), -1)
        , panel_(kernel, n, dim)
    {
        // The list also links the indices of clusters not made yet. It serves to find the lowest
        // active index, and a future index is higher than the live ones.
        for (int32_t i = 0; i < 2 * n - 1; ++i) {
            next_[i] = i + 1;
            previous_[i] = i - 1;
        }
        for (int32_t i = 0; i < n; ++i)
            members_[i] = 1;
        merges_.reserve(static_cast<size_t>(n - 1));
    }

    void run()
    {
        for (int32_t i = 0; i < n_; ++i)
            panel_.append(i, point(i));
        panel_.nearestBelowEach(data_, neighbour_.data(), distance_.data());

        heap_.resize(static_cast<size_t>(n_ - 1));
        for (int32_t k = 0; k < n_ - 1; ++k) {
            // Cluster 0 has nothing below it, so it stays outside the heap as the first head_.
            heap_[k] = k + 1;
            position_[k + 1] = k;
        }
        // Goes from the last parent back to the root, so both subtrees are heaps before their
        // parent is sifted.
        for (int32_t k = static_cast<int32_t>(heap_.size()) / 2 - 1; k >= 0; --k)
            siftDown(k);

        for (int32_t r = 0; r < n_ - 1; ++r) {
            const int32_t c = n_ + r;
            int32_t a = heap_[0];
            // A stored distance whose neighbour is gone is still a lower bound: candidates below a
            // cluster only disappear, so its refreshed distance can only stay or grow. That is why
            // sifting down is enough, and why a top entry with an active neighbour is the true
            // closest pair.
            while (!active_[neighbour_[a]]) {
                nearestBelow(a);
                siftDown(position_[a]);
                a = heap_[0];
            }
            const int32_t b = neighbour_[a];
            // Both leave the panel before the new cluster is appended, or it could pick one of its
            // own parts as neighbour. distance_[a] stays in place, since the merge record and the
            // heap still read it.
            remove(a);
            remove(b);
            merges_.push_back({a, b, distance_[a]});
            // The last cluster has nothing left below it to search. With n = 3 the loop makes
            // clusters 3 and 4 and stops here at 4.
            if (c == 2 * n_ - 2)
                break;

            // created_ has its full size from the start, so pa and pb stay valid while this row is
            // filled.
            double* centroid = created_.data() + static_cast<size_t>(r) * dim_;
            const double* pa = point(a);
            const double* pb = point(b);
            const double ma = members_[a];
            const double mb = members_[b];
            // The mean weighted by size: 3 points at coordinate 2 and 1 point at 6 give (2 · 3 + 6
            // · 1) / 4 = 3.
            for (int32_t k = 0; k < dim_; ++k)
                centroid[k] = std::fma(pa[k], ma, pb[k] * mb) / (ma + mb);
            members_[c] = members_[a] + members_[b];
            panel_.append(c, centroid);
            nearestBelow(c);

            // One entry must go. If b was not the lowest cluster it is in the heap and leaves it;
            // if it was, the new lowest leaves instead. With 0, 1, 2, 3 active, merging 3 and 2
            // removes 2, while merging 3 and 0 makes head_ 1 and removes 1.
            heapRemove(std::max(head_, b));
            const double oldDistance = distance_[a];
            // Read only after heapRemove, which may have moved a. The new cluster then takes over
            // a's slot.
            const int32_t slot = position_[a];
            heap_[slot] = c;
            position_[c] = slot;
            position_[a] = -1;
            if (distance_[c] <= oldDistance)
                siftUp(slot);
            else
                siftDown(slot);
        }
    }

    // Rows in the output layout; only called after run() succeeded.
    void write(double* out) const
    {
        // Rows are filled in merge order because sizeOf reads the count of an earlier cluster back
        // from its finished row.
        for (size_t r = 0; r < merges_.size(); ++r) {
            const Merge& merge = merges_[r];
            double* row = out + 4 * r;
            row[0] = std::min(merge.a, merge.b);
            row[1] = std::max(merge.a, merge.b);
            row[2] = std::sqrt(merge.squaredDistance);
            row[3] = sizeOf(merge.a, out) + sizeOf(merge.b, out);
        }
    }

private:
    struct Merge {
        int32_t a;
        int32_t b;
        double squaredDistance;
    };

    const double* point(int32_t index) const
    {
        return index < n_ ? data_ + static_cast<size_t>(index) * dim_
                          : created_.data() + static_cast<size_t>(index - n_) * dim_;
    }

    void nearestBelow(int32_t index)
    {
        const CentroidPanel::Nearest nearest = panel_.nearestBelow(index, point(index));
        neighbour_[index] = nearest.index;
        distance_[index] = nearest.squaredDistance;
    }

    void remove(int32_t index)
    {
        panel_.remove(index);
        active_[index] = false;
        const int32_t before = previous_[index];
        const int32_t after = next_[index];
        if (before >= 0)
            next_[before] = after;
        else
            head_ = after;
        // The highest index is followed by 2n − 1, one past the arrays, which has no entry to
        // update.
        if (after < static_cast<int32_t>(next_.size()))
            previous_[after] = before;
    }

    double value(int32_t slot) const { return distance_[heap_[slot]]; }

    void swapSlots(int32_t i, int32_t j)
    {
        std::swap(heap_[i], heap_[j]);
        position_[heap_[i]] = i;
        position_[heap_[j]] = j;
    }

    void siftDown(int32_t i)
    {
        const auto size = static_cast<int32_t>(heap_.size());
        for (;;) {
            int32_t j = 2 * i + 1;
            if (j >= size)
                return;
            // Equal values are not swapped. When the left child is not smaller, the right one may
            // still be: a node of 5 with children 5 and 3 swaps with the 3.
            if (value(j) >= value(i)) {
                if (j + 1 < size && value(j + 1) < value(i))
                    ++j;
                else
                    return;
            } else if (j + 1 < size && value(j + 1) < value(j)) {
                ++j;
            }
            swapSlots(i, j);
            i = j;
        }
    }

    void siftUp(int32_t i)
    {
        while (i > 0 && value(i) < value((i - 1) / 2)) {
            swapSlots(i, (i - 1) / 2);
            i = (i - 1) / 2;
        }
    }

    // Fills the gap with the last entry. The removed value was in order with its parent and
    // children, so an entry no larger can only need to move up and a larger one only down.
    // distance_[index] must therefore still be the value the heap was ordered by.
    void heapRemove(int32_t index)
    {
        const int32_t slot = position_[index];
        const double removed = distance_[index];
        const int32_t last = heap_.back();
        heap_.pop_back();
        position_[index] = -1;
        if (slot == static_cast<int32_t>(heap_.size()))
            return;
        heap_[slot] = last;
        position_[last] = slot;
        if (distance_[last] <= removed)
            siftUp(slot);
        else
            siftDown(slot);
    }

    double sizeOf(int32_t index, const double* out) const
    {
        return index < n_ ? 1.0 : out[4 * static_cast<size_t>(index - n_) + 3];
    }

    const double* data_;
    int32_t n_;
    int32_t dim_;
    std::vector<double> created_; // centroids of clusters n … 2n − 2, row c − n
    std::vector<int32_t> members_;
    std::vector<int32_t> neighbour_; // nearest lower-indexed active cluster
    std::vector<double> distance_; // squared distance to it
    std::vector<int32_t> next_; // active list over all 2n − 1 indices
    std::vector<int32_t> previous_;
    std::vector<bool> active_;
    // The lowest active index.
    int32_t head_ = 0;
    std::vector<int32_t> heap_; // cluster indices ordered by distance_
    std::vector<int32_t> position_; // heap slot of each index, −1 outside it
    std::vector<Merge> merges_;
    CentroidPanel panel_;
};

} // namespace

int32_t computeCentroidLinkage(
    platform::VectorKernel kernel, const double* data, size_t n, size_t dim, double* out, size_t outCapacity)
{
    // Stands outside the try block, so its exception reaches the caller instead of becoming a
    // status.
    platform::requireRunnable(kernel);
    constexpr size_t limit = size_t{1} << 31;
    if (!data || !out)
        return 1;
    if (n == 0)
        return 0;
    if (dim == 0)
        return 1;
    if (n >= limit || dim >= limit)
        return 2;
    // n is at least 1 here, so the subtraction cannot wrap; n = 3 needs room for 8 doubles.
    if (outCapacity < 4 * n - 4)
        return 3;
    if (n == 1)
        return 0;
    try {
        Linkage linkage(kernel, data, static_cast<int32_t>(n), static_cast<int32_t>(dim));
        linkage.run();
        linkage.write(out);
        return 0;
    } catch (const std::bad_alloc&) {
        return 4;
    } catch (const NanDistance&) {
        // NanDistance is not derived from std::exception, so without its own handler it would end
        // up as 255.
        return 5;
    } catch (const std::exception&) {
        // No cancellation reaches here: the linkage checks for none, and this
        // noexcept entry point could not pass one on.
        return 5;
    } catch (...) {
        // No cancellation reaches here (as above).
        return 255;
    }
}

} // namespace zerrant

extern "C" int32_t zerrant_compute_centroid_linkage(
    const double* data, size_t n, size_t dim, double* out, size_t outCapacity) noexcept
{
    return zerrant::computeCentroidLinkage(platform::fastestVectorKernel(), data, n, dim, out, outCapacity);
}
