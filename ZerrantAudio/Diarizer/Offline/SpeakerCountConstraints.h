#pragma once

#include <cstdint>
#include <optional>

namespace zerrant {

// The speaker-count bounds VBx enforces: 1 ≤ minSpeakers ≤ maxSpeakers ≤
// max(embeddings, 1); numSpeakers is present exactly when the two are equal.
struct SpeakerCountConstraints {
    std::optional<int64_t> numSpeakers;
    int64_t minSpeakers = 1;
    int64_t maxSpeakers = 1;

    // The configuration's optional settings for n embeddings: an exact count
    // wins over the bounds; everything is clamped to 1 … n, and a minimum
    // above the maximum is lowered to it (with a warning).
    static SpeakerCountConstraints resolve(int64_t numEmbeddings, std::optional<int64_t> numSpeakers,
        std::optional<int64_t> minSpeakers, std::optional<int64_t> maxSpeakers);

    bool operator==(const SpeakerCountConstraints&) const = default;
};

} // namespace zerrant
