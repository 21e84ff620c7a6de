#pragma once

#include <string>
#include <string_view>

namespace vondrel {

// The file-name stem the share menu suggests for a meeting's title: only
// ASCII letters, digits and spaces kept, spaces and tabs trimmed from both
// ends (inner runs stay), "Vondrel Notes" when nothing is left.
std::string exportFileName(std::string_view title);

} // namespace vondrel
