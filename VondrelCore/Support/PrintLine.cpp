/*
 * Prints one line and flushes it, so that piped output is not held back.
 */
#include "VondrelCore/Support/PrintLine.h"

#include <cstdio>

namespace vondrel {

void printLine(std::string_view line)
{
    // The precision bounds the read, as the view may lack a terminating null.
    std::fprintf(stdout, "%.*s\n", static_cast<int>(line.size()), line.data());
    std::fflush(stdout);
}

} // namespace vondrel
