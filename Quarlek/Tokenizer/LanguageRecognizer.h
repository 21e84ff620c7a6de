#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quarlek {

// Gives the language code of a text's dominant language, or nothing when none stands out.
using LanguageRecognizer = std::function<std::optional<std::string>(std::string_view text)>;

// The recogniser's own: statistical identification of the text's language,
// with the codes mapped onto the recogniser's language codes ("zh" for
// either Chinese script, "he" for Hebrew).
std::optional<std::string> dominantLanguage(std::string_view text);

} // namespace quarlek
