#pragma once

namespace platform {

// The CPUs the calling thread may run on: its affinity mask, as taskset or a
// cgroup's cpuset narrows it (threads inherit it from their creator, so this
// is the process's unless a thread changed its own). The machine's count
// when the mask cannot be read; at least 1.
int availableProcessors();

} // namespace platform
