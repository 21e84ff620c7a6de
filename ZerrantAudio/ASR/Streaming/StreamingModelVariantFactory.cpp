/*
 * Builds the engine for a variant: a variant with an end-of-utterance chunk size gets that engine,
 * any other the Nemotron one. Models are not loaded here, so the caller must do that before
 * decoding.
 */
#include "ZerrantAudio/ASR/Streaming/StreamingEouAsrManager.h"
#include "ZerrantAudio/ASR/Streaming/StreamingModelVariant.h"
#include "ZerrantAudio/ASR/Streaming/StreamingNemotronAsrManager.h"

namespace zerrant {

std::unique_ptr<StreamingAsrManager> createManager(StreamingModelVariant variant,
    const std::optional<platform::ModelConfiguration>& configuration)
{
    const auto modelConfiguration = configuration.value_or(platform::ModelConfiguration{});
    if (const auto size = eouChunkSize(variant))
        return std::make_unique<StreamingEouAsrManager>(modelConfiguration, *size, 1280, false);
    return std::make_unique<StreamingNemotronAsrManager>(modelConfiguration, nemotronChunkSize(variant));
}

} // namespace zerrant
