#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// The integer in English words by ICU's rule-based spell-out for
// "en_US_POSIX": words between blanks, tens and units joined by a hyphen, no
// "and", short-scale group names up to quadrillion (digits from 10^18 on),
// "minus" before a negative number
// ("one thousand two hundred thirty-four", "minus seven"). None only when
// ICU cannot build the rules.
std::optional<std::string> spelledOut(int64_t value);

} // namespace platform
