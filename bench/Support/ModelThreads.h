#pragma once

// Giving the benchmark programs' predictions their threads.

#include "Platform/DSP/Blas.h"
#include "Platform/ML/BlasThreads.h"
#include "Platform/ML/ModelThreads.h"

#include <cstdio>
#include <cstdlib>

namespace bench {

// Sets the model runtime's and the BLAS's thread counts for the predictions
// that follow and prints what each took (the BLAS may cap it).
inline void useThreads(int threads)
{
    platform::setModelThreadCount(threads);
    platform::setBlasThreadSetting(threads);
    const char* waitPolicy = std::getenv("OMP_WAIT_POLICY");
    std::printf("threads: model runtime %d, BLAS %d, OMP_WAIT_POLICY=%s\n", platform::modelThreadCount(),
        platform::blas::threadCount(), waitPolicy ? waitPolicy : "(unset)");
}

} // namespace bench
