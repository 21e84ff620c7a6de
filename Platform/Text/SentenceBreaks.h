#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The text cut into sentences by ICU's sentence rules for a locale ("en",
// "zh_Hans"...), in order and covering the whole text; each piece keeps the
// spaces that follow it.
std::vector<std::string> sentences(std::string_view text, std::string_view locale);

} // namespace platform
