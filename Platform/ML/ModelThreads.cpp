#include "Platform/ML/ModelThreads.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace platform {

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
