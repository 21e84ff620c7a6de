#include "Platform/ML/RowBlocks.h"

#include <ATen/Parallel.h>

#include <algorithm>
#include <atomic>

namespace platform {

int64_t rowBlockSize(int64_t rows, int threads, int64_t largest)
{
    threads = std::max(1, threads);
    // Several blocks a thread leave slack for one held back; one thread
    // takes the largest, reading the weights the fewest times.
    const int64_t slack = threads > 1 ? std::max<int64_t>(24, rows / (4 * threads)) : largest;
    const double even = static_cast<double>(rows) / threads;
    int64_t best = 0;
    double bestLoad = 0;
    const int64_t top = std::max<int64_t>(6, std::min(largest, slack) / 6 * 6);
    for (int64_t size = top; size >= std::min<int64_t>(24, top); size -= 6) {
        const int64_t blocks = (rows + size - 1) / size;
        const auto load = static_cast<double>(std::min(rows, (blocks + threads - 1) / threads * size));
        if (load <= 1.05 * even)
            return size;
        if (best == 0 || load < bestLoad) {
            best = size;
            bestLoad = load;
        }
    }
    return best;
}

void forEveryRowBlock(int64_t rows, int64_t blockSize, const std::function<void(int64_t, int64_t, int)>& work)
{
    const int64_t blocks = (rows + blockSize - 1) / blockSize;
    // The runtime's own fork and join order the blocks' work before and after
    // the call; the release and acquire on these counters state that order
    // where the thread sanitizer sees it, as it does not see the runtime's.
    std::atomic<int64_t> next, finished{0};
    next.store(0, std::memory_order_release);
    const int64_t members = std::min<int64_t>(at::get_num_threads(), blocks);
    at::parallel_for(0, members, 1, [&](int64_t begin, int64_t end) {
        for (int64_t block = next.fetch_add(1, std::memory_order_acq_rel); block < blocks;
             block = next.fetch_add(1, std::memory_order_acq_rel)) {
            const int64_t first = block * blockSize;
            work(first, std::min(blockSize, rows - first), static_cast<int>(begin));
        }
        finished.fetch_add(end - begin, std::memory_order_release);
    });
    while (finished.load(std::memory_order_acquire) < members) {
    }
}

} // namespace platform
