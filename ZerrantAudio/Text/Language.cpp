/*
 * Chooses the highest-scoring candidate token whose text fits a script and rates it against all
 * the candidates. Filtering comes first; the softmax then runs over the unfiltered logits.
 */
#include "ZerrantAudio/Text/Language.h"

#include "ZerrantAudio/Text/ScriptCharacters.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zerrant {

namespace {

std::string withoutWordMarkers(std::string text)
{
    constexpr std::string_view marker = "\u2581";
    // The search resumes where the marker was erased, so adjacent markers go too.
    for (auto at = text.find(marker); at != std::string::npos; at = text.find(marker, at))
        text.erase(at, marker.size());
    return text;
}

bool inWrongScript(const std::string& text, Script script)
{
    return script == Script::latin ? containsNonLatinCharacters(text) : containsNonCyrillicCharacters(text);
}

} // namespace

std::optional<std::pair<int64_t, float>> bestCandidate(std::span<const int64_t> topKIds,
    std::span<const float> topKLogits, const std::unordered_map<int64_t, std::string>& vocabulary, Script script)
{
    const size_t k = std::min(topKIds.size(), topKLogits.size());
    if (k == 0)
        return std::nullopt;
    std::optional<size_t> chosen;
    for (size_t i = 0; i < k; ++i) {
        const auto token = vocabulary.find(topKIds[i]);
        if (token == vocabulary.end())
            continue;
        const std::string text = withoutWordMarkers(token->second);
        // A piece made of markers alone is empty by now and fits either script.
        if (!text.empty() && inWrongScript(text, script))
            continue;
        // On equal logits the earlier candidate stays.
        if (!chosen || topKLogits[i] > topKLogits[*chosen])
            chosen = i;
    }
    if (!chosen)
        return std::nullopt;
    const int64_t id = topKIds[*chosen];

    // Rejected candidates count as well: logits 2 and 1 with the first rejected give about 0.27,
    // not 1. Subtracting the maximum keeps exp from overflowing.
    float maximum = -std::numeric_limits<float>::infinity();
    for (size_t i = 0; i < k; ++i)
        maximum = std::max(maximum, topKLogits[i]);
    if (!std::isfinite(maximum))
        return std::pair{id, 0.0f};
    float sum = 0;
    for (size_t i = 0; i < k; ++i)
        sum += std::exp(topKLogits[i] - maximum);
    // Written as a negation so that a NaN sum also gives 0.
    if (!(sum > 0))
        return std::pair{id, 0.0f};
    float probability = std::exp(topKLogits[*chosen] - maximum) / sum;
    if (probability > 1)
        probability = 1;
    if (!(probability >= 0))
        probability = 0;
    return std::pair{id, probability};
}

} // namespace zerrant
