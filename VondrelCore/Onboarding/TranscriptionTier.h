#pragma once

#include "VondrelCore/Support/RawValues.h"
#include "VondrelCore/Onboarding/TranscriptionLanguage.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// What the tier cards and pickers show of a tier. Ratings: higher is better.
// `timePerHour` names only the time one hour of audio takes.
struct TranscriptionTierTexts {
    std::string_view label;
    std::string_view downloadSize;
    std::string_view timePerHour;
    std::string_view accuracyLabel;
    int speedRating = 0;
    int accuracyRating = 0;
    std::string_view icon;
    std::string_view tagline;
    std::string_view caveat;
    std::vector<std::string_view> bestFor;
};

namespace TranscriptionTiers {
inline constexpr std::string_view defaultsKey = "vondrel.transcriptionTier";
const TranscriptionTierTexts& texts(TranscriptionTier tier);
} // namespace TranscriptionTiers

// The Whisper model folder for a tier and a language: only English selects an
// English-only model, and the largest tier has none.
std::string whisperModelName(TranscriptionTier tier, TranscriptionLanguage language);
// The folder for English.
std::string whisperModelName(TranscriptionTier tier);

// What the tier's model downloads here ("970 MB"): its public checkpoint,
// the same for the English-only and the multilingual model. `downloadSize`
// of the texts is the size of the compressed build the tables were written for.
std::string transcriptionDownloadSize(TranscriptionTier tier);

// The tier a machine with this much memory (whole gigabytes) is offered
// first: best from 16, balanced from 8, fast below (zero and negative too).
TranscriptionTier recommendedTranscriptionTier(int64_t totalRAMGB);

// The settings screens' line under the tier: "Model: whisper-tiny.en ·
// ~90% accurate · ~2 min per hour" (the model folder's last "_" piece).
std::string transcriptionCaption(TranscriptionTier tier, TranscriptionLanguage language);

} // namespace vondrel
