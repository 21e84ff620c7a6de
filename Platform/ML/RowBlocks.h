#pragma once

#include "Platform/DSP/PackedMatrix.h"

#include <cstdint>
#include <functional>

namespace platform {

// Rows a block holds when `rows` are shared among `threads`: whole six-row
// tiles (at least one), at most `largest` and, for several threads, few enough that each
// takes about four blocks; of those the largest whose busiest thread does at
// most 5 % more than an even share, failing that the one that loads the
// busiest thread least. Larger blocks read the weights fewer times.
int64_t rowBlockSize(int64_t rows, int threads, int64_t largest = PackedMatrix::kRowBlock);

// Runs work(first, count, member) for every block of `blockSize` rows of
// `rows` on libtorch's threads, each thread claiming the next block when it
// is done with one, so a thread held back delays only its own block.
// `member`, below modelThreadCount(), is the calling thread's own for this
// call, for scratch space. Inside a parallel region, on the caller alone.
void forEveryRowBlock(int64_t rows, int64_t blockSize, const std::function<void(int64_t, int64_t, int)>& work);

} // namespace platform
