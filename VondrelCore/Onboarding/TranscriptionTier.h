#pragma once

#include "VondrelCore/Onboarding/TranscriptionLanguage.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace vondrel {

// The size of Whisper model that transcribes.
enum class TranscriptionTier { fast, balanced, best };

namespace TranscriptionTiers {
inline constexpr std::string_view defaultsKey = "vondrel.transcriptionTier";
inline constexpr std::array allCases = {TranscriptionTier::fast, TranscriptionTier::balanced, TranscriptionTier::best};
} // namespace TranscriptionTiers

std::string_view rawValue(TranscriptionTier tier);
std::optional<TranscriptionTier> transcriptionTierFromRawValue(std::string_view raw);

// The Whisper model folder for a tier and a language: only English selects an
// English-only model, and the largest tier has none.
std::string whisperModelName(TranscriptionTier tier, TranscriptionLanguage language);

} // namespace vondrel
