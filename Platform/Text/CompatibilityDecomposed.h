#pragma once

#include <string>
#include <string_view>

namespace platform {

// The compatibility decomposed form (NFKD): width variants, ligatures and
// the like folded, every precomposed letter split into base and marks ("é"
// becomes "e" and U+0301, a Hangul syllable its two or three jamo).
// Ill-formed input reads as U+FFFD.
std::string compatibilityDecomposed(std::string_view text);

} // namespace platform
