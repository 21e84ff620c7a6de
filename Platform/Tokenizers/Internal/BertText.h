#pragma once

#include "Platform/Tokenizers/BertNormalizer.h"

#include <string>
#include <string_view>
#include <vector>

namespace platform::tokenizers {

// Words split at white space (dropped) and at punctuation, each punctuation
// character a word of its own.
std::vector<std::string> splitBertWords(std::string_view text);

} // namespace platform::tokenizers
