#pragma once

#include <string_view>

namespace platform {

// The subsystem of every logger of the platform layer. Each file logs
// through its own `logger()`: a function-local Logger with this subsystem
// and the file's category, made on first use.
inline constexpr std::string_view logSubsystem = "duz.tolvane.vondrel.platform";

} // namespace platform
