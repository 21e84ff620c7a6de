/*
 * Collects the models a synthesis needs and runs the loop that turns a prefilled cache into audio
 * frames. Each pass runs the language model step, decodes its output to a latent, decodes that to
 * samples, emits them and feeds the latent back as the next input. The cache state, the Mimi state
 * and the generator are the caller's and change in place, so they carry on from where the loop
 * stops.
 */
#include "ZerrantAudio/TTS/PocketTTS/PocketTtsGeneration.h"

#include "ZerrantAudio/TTS/PocketTTS/PocketTTSError.h"
#include "ZerrantAudio/TTS/PocketTTS/PocketTtsConstants.h"
#include "ZerrantAudio/TTS/PocketTTS/PocketTtsFlowDecoding.h"
#include "ZerrantAudio/TTS/PocketTTS/PocketTtsKVCache.h"
#include "ZerrantAudio/TTS/PocketTTS/PocketTtsMimiState.h"
#include "ZerrantAudio/TTS/PocketTTS/PocketTtsModelStore.h"
#include "ZerrantAudio/TTS/PocketTTS/PocketTtsSynthesizerLog.h"

#include "Platform/Concurrency/CancellationToken.h"

#include <cmath>

namespace zerrant::PocketTtsSynthesizer {

namespace {

// Returns a copy of the held value, or throws modelNotFound with `message` when it is empty.
template <typename T>
T present(const std::optional<T>& value, const char* message)
{
    if (!value)
        throw PocketTTSError::modelNotFound(message);
    return *value;
}

} // namespace

GenerationModels requireGenerationModels(const PocketTtsModelStore& store)
{
    auto contents = store.contents();
    if (!contents.constants)
        throw PocketTTSError::modelNotFound("PocketTTS constants not loaded");
    // Braced initialisers are evaluated left to right, so the order here decides which missing
    // item is reported.
    return GenerationModels {contents.constants, present(contents.condStep, "PocketTTS cond_step model not loaded"),
        present(contents.flowlmStep, "PocketTTS flowlm_step model not loaded"),
        present(contents.flowDecoder, "PocketTTS flow_decoder model not loaded"),
        present(contents.mimiDecoder, "PocketTTS mimi_decoder model not loaded"),
        present(contents.condLayerKeys, "PocketTTS cond_step layer keys not discovered"),
        present(contents.flowlmLayerKeys, "PocketTTS flowlm_step layer keys not discovered"),
        present(contents.mimiKeys, "PocketTTS mimi_decoder keys not discovered"),
        present(contents.languageRootDirectory, "PocketTTS repository not loaded")};
}

bool runFrameLoop(const GenerationModels& models, const platform::MultiArray& bosEmb, KVCacheState& state, int framesAfterEos,
    int64_t maxFrames, MimiState& mimiState, SeededRNG& rng, float temperature, const std::string& eosLogPrefix,
    const std::function<void(std::vector<float>, int64_t)>& emit)
{
    auto sequence = makeInitialLatent();
    // Step of the first logit above the threshold; later ones do not move it, so the tail length
    // stays fixed.
    std::optional<int64_t> eosStep;
    for (int64_t step = 0; step < maxFrames; ++step) {
        if (platform::isCancelled())
            return false;
        // The model would write past its 512 positions: the chunk ends here.
        const double position = cachePosition(state);
        // Written as a negated comparison so that a NaN position also ends the chunk. A full cache
        // returns true, as a normal end does, because false means cancelled.
        if (!(position < PocketTtsConstants::kvCacheCapacity)) {
            logger().warning("PocketTTS KV cache full at position " + positionText(position) + "; chunk ends after " + std::to_string(step)
                + " of " + std::to_string(maxFrames) + " frames");
            return true;
        }
        auto [transformerOut, eosLogit] = runFlowLMStep(sequence, bosEmb, state, models.stepModel, models.flowlmLayerKeys);
        if (eosLogit > PocketTtsConstants::eosThreshold && !eosStep) {
            eosStep = step;
            logger().info(eosLogPrefix + " EOS at step " + std::to_string(step));
        }
        // With EOS at step 10 and framesAfterEos plus margin equal to 5, steps 10 to 14 are still
        // emitted and step 15 ends the loop. That last step has already advanced the cache but
        // draws no noise and leaves the Mimi state alone.
        if (eosStep && step >= *eosStep + framesAfterEos + PocketTtsConstants::generationMargin)
            return true;
        auto latent = flowDecode(transformerOut, PocketTtsConstants::flowSteps, models.flowModel, rng, temperature);
        auto samples = runMimiDecoderStep(latent, mimiState, models.mimiModel, models.mimiKeys.audioOutput, models.mimiKeys.stateMapping);
        emit(std::move(samples), step);
        // The latent, not the samples, is what the next step continues from.
        sequence = makeLatentArray(latent);
    }
    return true;
}

} // namespace zerrant::PocketTtsSynthesizer
