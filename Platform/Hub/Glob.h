#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Glob patterns as the C library's fnmatch with no flags reads them: "*"
// matches any run of characters, "/" included; "?" one character; "[...]" a
// set.
bool matchesGlob(std::string_view pattern, std::string_view name);

// The names that match the pattern, in their order.
std::vector<std::string> filterByGlob(const std::vector<std::string>& names, std::string_view pattern);

} // namespace platform
