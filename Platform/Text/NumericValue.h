#pragma once

#include <cstdint>
#include <optional>

namespace platform {

// The whole-number value of a code point by the Unicode character database
// (any script's digits, Roman numerals, circled numbers, numeric
// ideographs); none for code points without one or with a fractional value.
std::optional<int64_t> wholeNumberValue(char32_t c);

} // namespace platform
