/*
 * Maps a transcription language to its display name, its decoding code and its kind of model.
 */
#include "VondrelCore/Onboarding/TranscriptionLanguage.h"

#include <array>

namespace vondrel {

std::string_view TranscriptionLanguages::displayName(TranscriptionLanguage language)
{
    // Indexed by enumerator value, so the order must match the enumeration: automatic is 0, hindi
    // 13.
    static constexpr std::array<std::string_view, 14> names{"Auto-detect", "English", "Spanish", "French", "German",
        "Italian", "Portuguese", "Dutch", "Russian", "Chinese", "Japanese", "Korean", "Arabic", "Hindi"};
    // Catches a missing or extra name, but not two swapped ones.
    static_assert(names.size() == allCases<TranscriptionLanguage>.size());
    return names.at(static_cast<size_t>(language));
}

std::optional<std::string_view> whisperLanguageCode(TranscriptionLanguage language)
{
    if (language == TranscriptionLanguage::automatic)
        return std::nullopt;
    return rawValue(language);
}

bool usesMultilingualModel(TranscriptionLanguage language)
{
    return language != TranscriptionLanguage::english;
}

} // namespace vondrel
