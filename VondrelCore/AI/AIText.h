#pragma once

#include "Platform/Text/UnicodeText.h"
#include "Platform/Values/Utf8.h"

#include <string>
#include <string_view>
#include <vector>

// Unicode measures the text services and cloud clients share: what counts as
// white space, as a letter or digit, and as one character the user sees
// (Platform's, by the Unicode character database).
namespace vondrel::aitext {

using platform::alphanumericCount;
using platform::characterCount;
using platform::characterPrefix;
using platform::isAlphanumeric;
using platform::isValidUtf8;
using platform::splitAtLineEnds;
using platform::splitAtNonAlphanumerics;
using platform::splitAtWhitespace;
using platform::trimmingWhitespace;

// The pieces with `separator` between neighbours.
std::string joined(const std::vector<std::string>& pieces, std::string_view separator);

} // namespace vondrel::aitext
