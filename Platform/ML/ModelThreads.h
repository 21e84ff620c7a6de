#pragma once

#include <optional>

namespace platform {

// The threads one prediction splits its operators over, shared by every
// model of the process. Matrix products also use the BLAS's own threads
// (platform::blas::setThreadCount), set apart from these.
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

} // namespace platform
