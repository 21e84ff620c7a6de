#pragma once

#include <string_view>

namespace quarlek {

// The subsystem of the recogniser's log lines.
inline constexpr std::string_view logSubsystem = "duz.tolvane.quarlek";

} // namespace quarlek
