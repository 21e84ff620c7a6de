#include "ZerrantAudio/ASR/Qwen3/Qwen3StreamingConfig.h"

#include "ZerrantAudio/Shared/Int64Range.h"

#include <stdexcept>
#include <string>

namespace zerrant {

namespace {

void requireStreamingSampleCount(double seconds, const char* field)
{
    if (!fitsInt64(seconds * Qwen3AsrConfig::sampleRate))
        throw std::invalid_argument(std::string("Qwen3StreamingConfig: ") + field + " of " + std::to_string(seconds)
            + " s is no sample count at 16 kHz");
}

} // namespace

void Qwen3StreamingConfig::validate(const Qwen3StreamingConfig& config)
{
    requireStreamingSampleCount(config.minAudioSeconds, "minAudioSeconds");
    requireStreamingSampleCount(config.chunkSeconds, "chunkSeconds");
    requireStreamingSampleCount(config.maxAudioSeconds, "maxAudioSeconds");
    if (config.maxAudioSeconds < 0)
        throw std::invalid_argument("Qwen3StreamingConfig: maxAudioSeconds of " + std::to_string(config.maxAudioSeconds)
            + " s is negative");
}

} // namespace zerrant
