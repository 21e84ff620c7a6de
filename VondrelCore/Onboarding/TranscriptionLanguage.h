#pragma once

#include "VondrelCore/Support/RawValues.h"

#include <optional>
#include <string_view>

namespace vondrel {

// The language Whisper decodes in, or automatic detection. The raw values are
// ISO 639-1 codes (and "auto"); the raw value is what the setting stores.
enum class TranscriptionLanguage {
    automatic, // raw value "auto"
    english,
    spanish,
    french,
    german,
    italian,
    portuguese,
    dutch,
    russian,
    chinese,
    japanese,
    korean,
    arabic,
    hindi,
};

constexpr platform::RawValueTable<TranscriptionLanguage, 14> rawValueTable(TranscriptionLanguage)
{
    return {"TranscriptionLanguage", {{
        {TranscriptionLanguage::automatic, "auto"},
        {TranscriptionLanguage::english, "en"},
        {TranscriptionLanguage::spanish, "es"},
        {TranscriptionLanguage::french, "fr"},
        {TranscriptionLanguage::german, "de"},
        {TranscriptionLanguage::italian, "it"},
        {TranscriptionLanguage::portuguese, "pt"},
        {TranscriptionLanguage::dutch, "nl"},
        {TranscriptionLanguage::russian, "ru"},
        {TranscriptionLanguage::chinese, "zh"},
        {TranscriptionLanguage::japanese, "ja"},
        {TranscriptionLanguage::korean, "ko"},
        {TranscriptionLanguage::arabic, "ar"},
        {TranscriptionLanguage::hindi, "hi"},
    }}};
}

namespace TranscriptionLanguages {
// The one settings key with a capital V.
inline constexpr std::string_view defaultsKey = "Vondrel.transcriptionLanguage";
// "Auto-detect", "English", ...
std::string_view displayName(TranscriptionLanguage language);
} // namespace TranscriptionLanguages

// The code the recogniser decodes in; none for automatic detection, so that
// no language is imposed.
std::optional<std::string_view> whisperLanguageCode(TranscriptionLanguage language);
// Every language but English needs a tier's multilingual model.
bool usesMultilingualModel(TranscriptionLanguage language);

} // namespace vondrel
