#pragma once

#include "ZerrantAudio/Text/Language.h"

#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>

// Keeps a decoder step's token to the language hint's script by taking the
// best top-K candidate written in it.
namespace zerrant::TokenLanguageFilter {

// Replaces tokenId and confidence (clamped to [0, 1], 0 when not finite) by
// the best candidate in the script when the token's text, word markers
// removed, is written outside it. A blank, an unknown or marker-only token,
// or no candidate in the script leaves both unchanged.
void refine(int64_t& tokenId, float& confidence, std::span<const int64_t> topKIds, std::span<const float> topKLogits,
    Language language, const std::unordered_map<int64_t, std::string>& vocabulary, int64_t blankId);

// A probability as a confidence: within [0, 1], 0 for NaN and infinities.
float clampedConfidence(float probability);

} // namespace zerrant::TokenLanguageFilter
