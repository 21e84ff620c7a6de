#pragma once

#include "Platform/Values/RawValueTable.h"
#include "VondrelCore/Onboarding/TranscriptionLanguage.h"

#include <optional>
#include <string>
#include <string_view>

namespace vondrel {

// The size of Whisper model that transcribes.
enum class TranscriptionTier {
    fast,
    balanced,
    best
};

namespace TranscriptionTiers {
inline constexpr std::string_view defaultsKey = "vondrel.transcriptionTier";
inline constexpr platform::RawValueTable<TranscriptionTier, 3> rawValues{"TranscriptionTier", {{
                                                                                                  {TranscriptionTier::fast, "fast"},
                                                                                                  {TranscriptionTier::balanced, "balanced"},
                                                                                                  {TranscriptionTier::best, "best"},
                                                                                              }}};
inline constexpr auto allCases = rawValues.allCases();
} // namespace TranscriptionTiers

inline std::string_view rawValue(TranscriptionTier tier) { return TranscriptionTiers::rawValues.rawValue(tier); }
inline std::optional<TranscriptionTier> transcriptionTierFromRawValue(std::string_view raw)
{
    return TranscriptionTiers::rawValues.fromRawValue(raw);
}

// The Whisper model folder for a tier and a language: only English selects an
// English-only model, and the largest tier has none.
std::string whisperModelName(TranscriptionTier tier, TranscriptionLanguage language);

} // namespace vondrel
