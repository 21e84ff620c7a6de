#pragma once

// What this machine can do at best, measured in the benchmark's own run, so
// that a model's figures can be read as a share of it: the memory bandwidth a
// streaming triad reaches and the single-precision matrix-product rate.

#include "Platform/DSP/VectorKernel.h"

#include <string>
#include <vector>

namespace bench {

// GB/s of a[i] = b[i] + s·c[i] over three float arrays of 1 GB together,
// split over `threads` threads (each first touches its own part), counted as
// the three arrays' bytes per pass; the best of a few passes.
double memoryBandwidth(int threads);

// GFLOP/s of a large square single-precision product through the BLAS with
// `threads` threads (the BLAS's previous count is restored); the best of a
// few. Throws std::runtime_error when spot-checked elements of the product
// are wrong.
double matrixPeak(int threads);

// GFLOP/s of the project's own packed-panel product through one kernel on
// `threads` threads at once, each multiplying its own rows by one shared
// matrix that stays in the caches: the best that kernel's instruction set
// gives the models built on it. The best of a few passes; throws
// std::runtime_error when spot-checked elements are wrong.
double panelKernelPeak(platform::VectorKernel kernel, int threads);

struct MachineLimit {
    int threads = 0;
    double bandwidth = 0; // GB/s
    double sgemmPeak = 0; // GFLOP/s
};

// The processor's model name and which of avx2, fma, f16c and avx512f it
// lists, from /proc/cpuinfo.
std::string processorDescription();

// Measures both limits at each thread count (counts above the CPUs the
// process may use are measured all the same: the caller chose them) and
// prints a "Machine limits" block with the processor's description.
std::vector<MachineLimit> printMachineLimits(const std::vector<int>& threadCounts);

// The measured limit for `threads`, or the nearest count below it.
const MachineLimit& limitAt(const std::vector<MachineLimit>& limits, int threads);

} // namespace bench
