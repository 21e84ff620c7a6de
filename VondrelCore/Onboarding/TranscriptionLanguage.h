#pragma once

#include "VondrelCore/Support/RawValues.h"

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
} // namespace TranscriptionLanguages

} // namespace vondrel
