#include "Quarlek/Tokenizer/LanguageRecognizer.h"

#include "Platform/Text/LanguageIdentification.h"

#include <string>

namespace quarlek {

std::optional<std::string> dominantLanguage(std::string_view text)
{
    std::optional<std::string> code = platform::identifyLanguage(text);
    if (!code)
        return std::nullopt;
    // "zh-Hant" and the like: the recogniser knows languages, not scripts.
    if (const auto dash = code->find('-'); dash != std::string::npos)
        code->resize(dash);
    if (*code == "iw")
        return "he";
    return code;
}

} // namespace quarlek
