/*
 * Turns optional speaker-count settings and the number of embeddings into a consistent range that
 * a clustering result can be checked against.
 */
#include "ZerrantAudio/Diarizer/Offline/SpeakerCountConstraints.h"

#include "ZerrantAudio/Logging/AppLogger.h"

#include <algorithm>
#include <string>

namespace zerrant {

namespace {

const AppLogger& speakerCountLogger()
{
    static const AppLogger instance("SpeakerCountConstraints");
    return instance;
}

} // namespace

SpeakerCountConstraints SpeakerCountConstraints::resolve(int64_t numEmbeddings, std::optional<int64_t> numSpeakers,
    std::optional<int64_t> minSpeakers, std::optional<int64_t> maxSpeakers)
{
    const int64_t n = numEmbeddings;
    const int64_t lower = numSpeakers.value_or(minSpeakers.value_or(1));
    const int64_t upper = numSpeakers.value_or(maxSpeakers.value_or(n));
    // The floor of 1 is applied after the cap at n, so zero embeddings still give the range 1 to
    // 1.
    int64_t minimum = std::max<int64_t>(std::min(lower, n), 1);
    const int64_t maximum = std::max<int64_t>(std::min(upper, n), 1);
    // With n = 5, a minimum of 8 and a maximum of 3, the capped minimum is 5; it drops to 3, and
    // numSpeakers becomes 3 as well.
    if (std::min(lower, n) > maximum) {
        speakerCountLogger().warning("minSpeakers (" + std::to_string(minimum) + ") > maxSpeakers (" + std::to_string(maximum)
            + "); clamping minSpeakers to " + std::to_string(maximum));
        minimum = maximum;
    }
    SpeakerCountConstraints result;
    result.minSpeakers = minimum;
    result.maxSpeakers = maximum;
    if (minimum == maximum)
        result.numSpeakers = minimum;
    speakerCountLogger().debug("Resolved constraints: numSpeakers="
        + (result.numSpeakers ? std::to_string(*result.numSpeakers) : std::string("nil")) + ", min="
        + std::to_string(minimum) + ", max=" + std::to_string(maximum));
    return result;
}

} // namespace zerrant
