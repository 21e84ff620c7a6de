/*
 * Tests the streaming durations before they are used and prints a configuration as one line of
 * text. Each duration is judged by the sample count it turns into, because the manager casts such
 * products to int64_t.
 */
#include "ZerrantAudio/ASR/Qwen3/Qwen3StreamingConfig.h"

#include "ZerrantAudio/Shared/Int64Range.h"
#include "Platform/Values/NumberText.h"

#include <string>
#include <utility>

namespace zerrant {

namespace {

std::optional<ASRError> streamingSampleCountFault(double seconds, const char* field)
{
    if (fitsInt64(seconds * Qwen3AsrConfig::sampleRate))
        return std::nullopt;
    return ASRError::processingFailed(std::string("Qwen3StreamingConfig: ") + field + " of " + std::to_string(seconds)
        + " s is no sample count at 16 kHz");
}

} // namespace

void Qwen3StreamingConfig::validate() const
{
    // The order of this list decides which field is named when several are out of range:
    // minAudioSeconds, then chunkSeconds, then maxAudioSeconds.
    for (const auto& [seconds, field] : {std::pair{minAudioSeconds, "minAudioSeconds"},
             std::pair{chunkSeconds, "chunkSeconds"}, std::pair{maxAudioSeconds, "maxAudioSeconds"}})
        if (auto fault = streamingSampleCountFault(seconds, field))
            throw *fault;
    // Only the maximum is refused when negative. A negative minimum or chunk passes, and addAudio
    // then finds that threshold already met.
    if (maxAudioSeconds < 0)
        throw ASRError::processingFailed("Qwen3StreamingConfig: maxAudioSeconds of " + std::to_string(maxAudioSeconds)
            + " s is negative");
}

std::string Qwen3StreamingConfig::describe() const
{
    return "minAudioSeconds=" + platform::shortestText(minAudioSeconds) + "s chunkSeconds=" + platform::shortestText(chunkSeconds)
        + "s maxAudioSeconds=" + platform::shortestText(maxAudioSeconds)
        + "s language=" + (language ? std::string(Qwen3AsrConfig::rawValue(*language)) : std::string("none"));
}

} // namespace zerrant
