#pragma once

#include "VondrelCore/Support/RawValues.h"
#include "VondrelCore/Onboarding/TranscriptionLanguage.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace vondrel {

// The size of Whisper model that transcribes.
enum class TranscriptionTier {
    fast,
    balanced,
    best
};

constexpr platform::RawValueTable<TranscriptionTier, 3> rawValueTable(TranscriptionTier)
{
    return {"TranscriptionTier", {{
        {TranscriptionTier::fast, "fast"},
        {TranscriptionTier::balanced, "balanced"},
        {TranscriptionTier::best, "best"},
    }}};
}

namespace TranscriptionTiers {
inline constexpr std::string_view defaultsKey = "vondrel.transcriptionTier";
} // namespace TranscriptionTiers

// The Whisper model folder for a tier and a language: only English selects an
// English-only model, and the largest tier has none.
std::string whisperModelName(TranscriptionTier tier, TranscriptionLanguage language);

// The tier a machine with this much memory (whole gigabytes) is offered
// first: best above 15, fast at 7 or less, balanced between.
TranscriptionTier recommendedTranscriptionTier(int64_t totalRAMGB);

} // namespace vondrel
