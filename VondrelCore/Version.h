#pragma once

#include <string_view>

namespace vondrel::VondrelCore {

// The core module's version; the About panel shows the same string.
inline constexpr std::string_view version = "0.1.0";

} // namespace vondrel::VondrelCore
