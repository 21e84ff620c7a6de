#pragma once

#include <string_view>

namespace quarlek {

// The subsystem of the recogniser's log lines.
inline constexpr std::string_view logSubsystem = "duz.tolvane.quarlek";
// The category of the recogniser's log lines.
inline constexpr std::string_view logCategory = "Quarlek";
// The subsystem of the stages' signposts, which profiling tools group by it.
inline constexpr std::string_view signpostSubsystem = "duz.veskar.quarlek";

} // namespace quarlek
