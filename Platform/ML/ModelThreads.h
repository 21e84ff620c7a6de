#pragma once

#include <optional>

namespace platform {

// The threads one prediction splits its operators over, shared by every
// model of the process. Matrix products also use the BLAS's own threads
// (platform::setBlasThreadSetting, Platform/ML/BlasThreads.h), set apart
// from these.
int modelThreadCount();

// Sets modelThreadCount() for the predictions that start afterwards. Throws
// std::invalid_argument for a count below 1.
void setModelThreadCount(int count);

// The intra-op thread count models should run with: one per CPU the process
// may use, but never more than libtorch's own choice (one per physical core
// of the machine, which ignores taskset and cpusets). Nothing (keep
// libtorch's count) when the user set OMP_NUM_THREADS to a positive number:
// libtorch honours it already.
std::optional<int> modelIntraOpThreads(int libraryDefault, int availableCPUs, const char* ompNumThreads);

// The BLAS thread count to go with `modelThreads` intra-op threads: the same
// count, so neither pool holds more threads than the other finds CPUs for.
// Nothing (keep the BLAS's count) when the user set OPENBLAS_NUM_THREADS or
// OMP_NUM_THREADS to a positive number: the BLAS honours those already.
std::optional<int> modelBlasThreads(int modelThreads, const char* openblasNumThreads, const char* ompNumThreads);

// Sets the process's defaults once, before its first model runs: no inter-op
// threads, modelIntraOpThreads() intra-op threads, modelBlasThreads() BLAS
// threads. Later calls do nothing; setModelThreadCount() still overrides.
void configureModelThreads();

} // namespace platform
