/*
 * Counts the CPUs in the calling thread's affinity mask; the fallback is raised to 1 because
 * hardware_concurrency() may return 0.
 */
#include "Platform/Concurrency/AvailableProcessors.h"

#include <algorithm>
#include <sched.h>
#include <thread>

namespace platform {

int availableProcessors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return CPU_COUNT(&set);
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

} // namespace platform
