#include "VondrelCore/Onboarding/TranscriptionTier.h"

#include "VondrelCore/Records/RawValueTable.h"

namespace vondrel {

namespace {
constexpr RawValueTable<TranscriptionTier, 3> kRawValues{"TranscriptionTier", {{
    {TranscriptionTier::fast, "fast"},
    {TranscriptionTier::balanced, "balanced"},
    {TranscriptionTier::best, "best"},
}}};
}

std::string_view rawValue(TranscriptionTier tier)
{
    return kRawValues.rawValue(tier);
}

std::optional<TranscriptionTier> transcriptionTierFromRawValue(std::string_view raw)
{
    return kRawValues.fromRawValue(raw);
}

std::string whisperModelName(TranscriptionTier tier, TranscriptionLanguage language)
{
    const bool english = language == TranscriptionLanguage::english;
    switch (tier) {
    case TranscriptionTier::fast:
        return english ? "openai_whisper-tiny.en" : "openai_whisper-tiny";
    case TranscriptionTier::balanced:
        return english ? "openai_whisper-small.en" : "openai_whisper-small";
    case TranscriptionTier::best:
        break;
    }
    return "openai_whisper-large-v3-v20240930_turbo_632MB";
}

} // namespace vondrel
