/*
 * Detects once which kernels the processor runs, and answers from that list: the fastest is its
 * last entry, and a requested kernel is accepted only if it is listed.
 */
#include "Platform/DSP/VectorKernel.h"

#include <algorithm>
#include <stdexcept>

namespace platform {

const std::vector<VectorKernel>& availableVectorKernels()
{
    static const std::vector<VectorKernel> kernels = [] {
        // The runtime's checks include the operating system saving the
        // wider registers.
        __builtin_cpu_init();
        std::vector<VectorKernel> found{VectorKernel::portable};
        // The AVX-512 test is nested, so that kernel is listed only behind AVX2 and FMA. New
        // entries must keep the order from slowest to fastest, because fastestVectorKernel takes
        // the back.
        if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) {
            found.push_back(VectorKernel::avx2);
            if (__builtin_cpu_supports("avx512f"))
                found.push_back(VectorKernel::avx512);
        }
        return found;
    }();
    return kernels;
}

VectorKernel fastestVectorKernel()
{
    // The list is never empty, since portable is put in unconditionally.
    static const VectorKernel fastest = availableVectorKernels().back();
    return fastest;
}

void requireRunnable(VectorKernel kernel)
{
    const auto& available = availableVectorKernels();
    if (std::find(available.begin(), available.end(), kernel) == available.end())
        throw std::invalid_argument("This processor cannot run the " + kernelName(kernel) + " kernels");
}

std::string kernelName(VectorKernel kernel)
{
    switch (kernel) {
    case VectorKernel::portable: return "portable";
    case VectorKernel::avx2: return "AVX2";
    case VectorKernel::avx512: return "AVX-512";
    }
    return "unknown";
}

} // namespace platform
