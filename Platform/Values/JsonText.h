#pragma once

// The numbers of JSON text (appendJsonNumber, appendJsonInteger) are with
// the other number texts.
#include "Platform/Values/NumberText.h"

#include <string>
#include <string_view>

namespace platform {

// The pieces of JSON text as writeJson writes them, for code that writes a
// document in one pass without building a tree first.

// A string in quotes: control characters escaped, "/" as "\/" when asked.
void appendJsonString(std::string& out, std::string_view text, bool escapeSlashes = true);

} // namespace platform
