#pragma once

#include <string_view>

namespace vondrel {

// Writes `line` and a newline to standard output at once, for the status
// lines the program prints beside its log.
void printLine(std::string_view line);

} // namespace vondrel
