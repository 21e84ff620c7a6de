/*
 * Tests a decoded token's script and swaps in a top-K candidate only after a chain of early exits,
 * so the two in-out arguments are replaced together or not at all.
 */
#include "ZerrantAudio/ASR/Parakeet/TokenLanguageFilter.h"

#include "ZerrantAudio/Text/ScriptCharacters.h"

#include <algorithm>
#include <cmath>

namespace zerrant::TokenLanguageFilter {

namespace {

constexpr std::string_view wordMarker = "\xE2\x96\x81"; // U+2581

std::string withoutWordMarkers(std::string text)
{
    // The search resumes at the same offset because the erase moves the next bytes there, so a
    // double marker is removed too.
    for (auto at = text.find(wordMarker); at != std::string::npos; at = text.find(wordMarker, at))
        text.erase(at, wordMarker.size());
    return text;
}

} // namespace

float clampedConfidence(float probability)
{
    // std::clamp would pass NaN through and turn positive infinity into 1, so both are caught
    // first.
    if (!std::isfinite(probability))
        return 0;
    return std::clamp(probability, 0.0f, 1.0f);
}

void refine(int64_t& tokenId, float& confidence, std::span<const int64_t> topKIds, std::span<const float> topKLogits,
    Language language, const std::unordered_map<int64_t, std::string>& vocabulary, int64_t blankId)
{
    if (tokenId == blankId || topKIds.empty())
        return;
    const auto entry = vocabulary.find(tokenId);
    if (entry == vocabulary.end())
        return;
    const auto text = withoutWordMarkers(entry->second);
    if (text.empty())
        return;
    const auto wanted = script(language);
    // Latin has its own test; any other script is tested as Cyrillic.
    const bool outside = wanted == Script::latin ? containsNonLatinCharacters(text) : containsNonCyrillicCharacters(text);
    if (!outside)
        return;
    if (const auto candidate = bestCandidate(topKIds, topKLogits, vocabulary, wanted)) {
        tokenId = candidate->first;
        confidence = clampedConfidence(candidate->second);
    }
}

} // namespace zerrant::TokenLanguageFilter
