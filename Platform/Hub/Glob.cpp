/*
 * Hands glob matching to the C library, one name at a time.
 */
#include "Platform/Hub/Glob.h"

#include <fnmatch.h>

namespace platform {

bool matchesGlob(std::string_view pattern, std::string_view name)
{
    // The copies supply the terminating NUL that a string_view may lack; an fnmatch error counts
    // as no match.
    return ::fnmatch(std::string(pattern).c_str(), std::string(name).c_str(), 0) == 0;
}

std::vector<std::string> filterByGlob(const std::vector<std::string>& names, std::string_view pattern)
{
    std::vector<std::string> kept;
    for (const auto& name : names)
        if (matchesGlob(pattern, name))
            kept.push_back(name);
    return kept;
}

} // namespace platform
