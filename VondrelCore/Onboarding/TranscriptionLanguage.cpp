#include "VondrelCore/Onboarding/TranscriptionLanguage.h"

namespace vondrel {

namespace {
constexpr std::array<std::string_view, TranscriptionLanguages::allCases.size()> kRawValues = {
    "auto", "en", "es", "fr", "de", "it", "pt", "nl", "ru", "zh", "ja", "ko", "ar", "hi"};
}

std::string_view rawValue(TranscriptionLanguage language)
{
    return kRawValues[static_cast<size_t>(language)];
}

std::optional<TranscriptionLanguage> transcriptionLanguageFromRawValue(std::string_view raw)
{
    for (auto language : TranscriptionLanguages::allCases)
        if (rawValue(language) == raw)
            return language;
    return std::nullopt;
}

} // namespace vondrel
