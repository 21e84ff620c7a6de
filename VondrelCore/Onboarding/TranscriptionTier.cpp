#include "VondrelCore/Onboarding/TranscriptionTier.h"

namespace vondrel {

std::string_view rawValue(TranscriptionTier tier)
{
    switch (tier) {
    case TranscriptionTier::fast:
        return "fast";
    case TranscriptionTier::balanced:
        return "balanced";
    case TranscriptionTier::best:
        break;
    }
    return "best";
}

std::optional<TranscriptionTier> transcriptionTierFromRawValue(std::string_view raw)
{
    for (auto tier : TranscriptionTiers::allCases)
        if (rawValue(tier) == raw)
            return tier;
    return std::nullopt;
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
