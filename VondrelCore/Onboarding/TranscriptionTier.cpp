#include "VondrelCore/Onboarding/TranscriptionTier.h"

namespace vondrel {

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

TranscriptionTier recommendedTranscriptionTier(int64_t totalRAMGB)
{
    if (totalRAMGB > 15)
        return TranscriptionTier::best;
    if (totalRAMGB > 7)
        return TranscriptionTier::balanced;
    return TranscriptionTier::fast;
}

} // namespace vondrel
