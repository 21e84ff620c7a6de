#pragma once

namespace platform {

// The Alphabetic property (letters, letter numbers and the marks spelled
// with letters), as word scanners take it.
bool isAlphabetic(char32_t c);
// General category Z: space, line and paragraph separators (not tabs).
bool isSeparator(char32_t c);

} // namespace platform
