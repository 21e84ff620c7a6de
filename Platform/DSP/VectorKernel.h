#pragma once

#include <string>
#include <vector>

namespace platform {

// The instruction sets the single-precision products and the LSTM cell have
// kernels for. Every kernel but the portable one gives the same bits: each
// element is the same chain of fused multiply-adds, whatever the vector
// length.
enum class VectorKernel {
    portable, // plain C++, any processor
    avx2,     // AVX2 with FMA
    avx512,   // AVX-512 Foundation
};

// The kernels this processor (and its operating system) can run, portable first.
const std::vector<VectorKernel>& availableVectorKernels();
// The fastest of them, chosen once from the processor's features.
VectorKernel fastestVectorKernel();
// Throws std::invalid_argument for a kernel this processor cannot run.
void requireRunnable(VectorKernel kernel);
std::string kernelName(VectorKernel kernel);

} // namespace platform
