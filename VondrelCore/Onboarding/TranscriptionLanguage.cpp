#include "VondrelCore/Onboarding/TranscriptionLanguage.h"

#include "VondrelCore/Records/RawValueTable.h"

namespace vondrel {

namespace {
constexpr RawValueTable<TranscriptionLanguage, 14> kRawValues{"TranscriptionLanguage", {{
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

std::string_view rawValue(TranscriptionLanguage value)
{
    return kRawValues.rawValue(value);
}

std::optional<TranscriptionLanguage> transcriptionLanguageFromRawValue(std::string_view raw)
{
    return kRawValues.fromRawValue(raw);
}

} // namespace vondrel
