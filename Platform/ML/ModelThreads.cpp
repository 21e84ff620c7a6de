#include "Platform/ML/ModelThreads.h"

#include "Platform/Concurrency/AvailableProcessors.h"
#include "Platform/ML/BlasThreads.h"
#include "Platform/DSP/Blas.h"
#include "Platform/DSP/BlasIdleWait.h"
#include "Platform/Log/LogSubsystem.h"
#include "Platform/Log/Logger.h"
#include "Platform/ML/ModelWaitPolicy.h"

#include <ATen/Parallel.h>
#include <c10/util/Exception.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>

namespace platform {

namespace {

// A thread-count variable set to a positive number; OpenMP takes a list
// ("4,2") for nested levels, of which the first is ours.
bool positiveCountSet(const char* value)
{
    if (!value)
        return false;
    int requested = 0;
    const char* end = value + std::strlen(value);
    const auto [next, error] = std::from_chars(value, end, requested);
    return error == std::errc() && requested > 0 && (next == end || *next == ',');
}

} // namespace

int modelThreadCount()
{
    return at::get_num_threads();
}

void setModelThreadCount(int count)
{
    if (count < 1)
        throw std::invalid_argument("A model needs at least one thread, not " + std::to_string(count));
    at::set_num_threads(count);
}

std::optional<int> modelIntraOpThreads(int libraryDefault, int availableCPUs, const char* ompNumThreads)
{
    if (positiveCountSet(ompNumThreads))
        return std::nullopt;
    return std::max(1, std::min(libraryDefault, availableCPUs));
}

std::optional<int> modelBlasThreads(int modelThreads, const char* openblasNumThreads, const char* ompNumThreads)
{
    if (positiveCountSet(openblasNumThreads) || positiveCountSet(ompNumThreads))
        return std::nullopt;
    return std::max(1, modelThreads);
}

// libtorch's default intra-op pool is one thread per physical core: more
// (one per hardware thread) only fights the BLAS's own threads, and more than
// the CPUs the process may use (taskset, cpusets) only queue behind each
// other. Inter-op parallelism is not used (models do not fork).
void configureModelThreads()
{
    static std::once_flag once;
    std::call_once(once, [] {
        try {
            at::set_num_interop_threads(1);
        } catch (const c10::Error&) {
            // Already set by someone else in this process: keep theirs.
        }
        if (const auto threads = modelIntraOpThreads(at::get_num_threads(), availableProcessors(), std::getenv("OMP_NUM_THREADS")))
            setModelThreadCount(*threads);
        if (const auto threads = modelBlasThreads(at::get_num_threads(), std::getenv("OPENBLAS_NUM_THREADS"), std::getenv("OMP_NUM_THREADS")))
            setBlasThreadSetting(*threads);
        static const Logger logger(logSubsystem, "ML");
        const std::string idleWait = blas::idleWaitInEffect();
        const std::string waitPolicy = modelWaitPolicyInEffect();
        logger.info("Models run on the CPU with ", at::get_num_threads(), " intra-op threads and ", blas::threadCount(),
            " BLAS threads (OPENBLAS_THREAD_TIMEOUT=", idleWait.empty() ? "(library default)" : idleWait,
            ", OMP_WAIT_POLICY=", waitPolicy.empty() ? "(runtime default)" : waitPolicy, ")");
    });
}

} // namespace platform
