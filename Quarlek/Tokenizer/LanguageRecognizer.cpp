#include "Quarlek/Tokenizer/LanguageRecognizer.h"

#include <cld2/public/compact_lang_det.h>

#include <string>

namespace quarlek {

std::optional<std::string> dominantLanguage(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    bool reliable = false;
    int validPrefix = 0;
    const CLD2::Language language = CLD2::DetectLanguageCheckUTF8(text.data(), int(text.size()), true, &reliable,
        &validPrefix);
    if (language == CLD2::UNKNOWN_LANGUAGE)
        return std::nullopt;
    std::string code = CLD2::LanguageCode(language);
    // "zh-Hant" and the like: the recogniser knows languages, not scripts.
    if (const auto dash = code.find('-'); dash != std::string::npos)
        code.resize(dash);
    if (code == "iw")
        return "he";
    if (code == "un" || code == "xx" || code.empty())
        return std::nullopt;
    return code;
}

} // namespace quarlek
