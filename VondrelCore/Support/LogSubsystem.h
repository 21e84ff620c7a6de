#pragma once

#include <string_view>

namespace vondrel {

// The subsystem of every logger of the core module and the application: the
// program's bundle identifier. Each file logs through its own `logger()`: a
// function-local platform::Logger with this subsystem and the file's
// category, made on first use.
inline constexpr std::string_view logSubsystem = "duz.tolvane.vondrel";

} // namespace vondrel
