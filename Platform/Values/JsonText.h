#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// The pieces of JSON text as writeJson writes them, for code that writes a
// document in one pass without building a tree first.

// A string in quotes: control characters escaped, "/" as "\/" when asked.
void appendJsonString(std::string& out, std::string_view text, bool escapeSlashes = true);
// A finite number; integral values under 1e15 without a fraction ("3", not
// "3.0"). Throws JsonError for a non-finite number.
void appendJsonNumber(std::string& out, double value);
void appendJsonInteger(std::string& out, int64_t value);
void appendJsonInteger(std::string& out, uint64_t value);

} // namespace platform
