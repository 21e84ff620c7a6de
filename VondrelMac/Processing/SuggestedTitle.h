#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vondrel {

// What of a model's title answer may become a recording's title.
namespace SuggestedTitle {

// Titles of this many characters or more are not titles.
inline constexpr size_t maximumLength = 80;

// The answer with white space, then quotation marks, then full stops, then
// white space again trimmed from both ends (every such character, not just
// one); none when that leaves nothing or maximumLength characters or more.
std::optional<std::string> cleaned(std::string_view answer);

} // namespace SuggestedTitle

} // namespace vondrel
