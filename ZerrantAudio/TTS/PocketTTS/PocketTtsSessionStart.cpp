/*
 * Gathers on the caller's thread what a session needs, then hands it to PocketTtsSession::start.
 * The voice is prefilled here, so an error from any of these steps is thrown to the caller before
 * a session exists.
 */
#include "ZerrantAudio/TTS/PocketTTS/PocketTtsFlowDecoding.h"
#include "ZerrantAudio/TTS/PocketTTS/PocketTtsSession.h"
#include "ZerrantAudio/TTS/PocketTTS/PocketTtsSessionState.h"
#include "ZerrantAudio/TTS/PocketTTS/PocketTtsSynthesizer.h"
#include "ZerrantAudio/TTS/PocketTTS/PocketTtsSynthesizerLog.h"

#include "Platform/Values/SystemRandom.h"

namespace zerrant::PocketTtsSynthesizer {

std::shared_ptr<PocketTtsSession> makeSession(const PocketTtsVoiceData& voice, std::optional<uint64_t> seed, PocketTtsLanguage language,
    float temperature)
{
    checkTemperature(temperature);
    auto& store = modelStoreContext();
    auto models = requireGenerationModels(store);
    auto mimiState = loadMimiInitialState(models.languageRoot, models.mimiKeys.stateShapes);
    auto bosEmb = makeBosEmbeddingArray(models.constants->bosEmbedding);
    // A given seed is used as it is, 0 included; only an absent one is drawn from the system.
    const SeededRNG rng(seed ? *seed : platform::systemRandom64());
    auto voiceState = prefillVoice(voice, models.constants->bosBeforeVoice, models.condModel, models.condLayerKeys);
    logger().info("Session voice prefill at position " + positionText(cachePosition(voiceState)));
    // `models` is moved only here, since the steps above still read its constants, keys and root.
    return PocketTtsSession::start(std::make_shared<SessionState>(SessionState {std::move(models), std::move(voiceState),
        std::move(mimiState), std::move(bosEmb), temperature, language, rng}));
}

} // namespace zerrant::PocketTtsSynthesizer
