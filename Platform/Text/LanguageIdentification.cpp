#include "Platform/Text/LanguageIdentification.h"

// compact_lang_det.h uses FILE without including its header.
#include <cstdio>

#include <cld2/public/compact_lang_det.h>

namespace platform {

std::optional<std::string> identifyLanguage(std::string_view text)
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
    // "un" and "xx" (with or without a script, "xx-Kthi") name no language.
    const std::string base = code.substr(0, code.find('-'));
    if (base.empty() || base == "un" || base == "xx")
        return std::nullopt;
    return code;
}

} // namespace platform
