#include "Platform/ML/ModelThreads.h"

#include <ATen/Parallel.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <stdexcept>
#include <string>

namespace platform {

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
    if (ompNumThreads) {
        // OpenMP takes a list ("4,2") for nested levels; the first is ours.
        int requested = 0;
        const char* end = ompNumThreads + std::strlen(ompNumThreads);
        const auto [next, error] = std::from_chars(ompNumThreads, end, requested);
        if (error == std::errc() && requested > 0 && (next == end || *next == ','))
            return std::nullopt;
    }
    return std::max(1, std::min(libraryDefault, availableCPUs));
}

} // namespace platform
