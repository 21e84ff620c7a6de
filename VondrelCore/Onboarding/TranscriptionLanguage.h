#pragma once

#include <array>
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

namespace TranscriptionLanguages {
// The one settings key with a capital V.
inline constexpr std::string_view defaultsKey = "Vondrel.transcriptionLanguage";
inline constexpr std::array allCases = {TranscriptionLanguage::automatic, TranscriptionLanguage::english,
    TranscriptionLanguage::spanish, TranscriptionLanguage::french, TranscriptionLanguage::german,
    TranscriptionLanguage::italian, TranscriptionLanguage::portuguese, TranscriptionLanguage::dutch,
    TranscriptionLanguage::russian, TranscriptionLanguage::chinese, TranscriptionLanguage::japanese,
    TranscriptionLanguage::korean, TranscriptionLanguage::arabic, TranscriptionLanguage::hindi};
} // namespace TranscriptionLanguages

std::string_view rawValue(TranscriptionLanguage language);
std::optional<TranscriptionLanguage> transcriptionLanguageFromRawValue(std::string_view raw);

} // namespace vondrel
