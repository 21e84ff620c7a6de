#pragma once

#include "ZerrantAudio/TTS/PocketTTS/PocketTtsConstantsBundle.h"
#include "ZerrantAudio/TTS/PocketTTS/PocketTtsLayerKeys.h"
#include "ZerrantAudio/TTS/PocketTTS/PocketTtsMimiKeys.h"

#include "Platform/ML/CompiledModel.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zerrant {
class PocketTtsModelStore;
struct SeededRNG;
}

namespace zerrant::PocketTtsSynthesizer {

struct KVCacheState;
struct MimiState;

// What one generation runs on, taken from a loaded store.
struct GenerationModels {
    std::shared_ptr<const PocketTtsConstantsBundle> constants;
    platform::CompiledModel condModel;
    platform::CompiledModel stepModel;
    platform::CompiledModel flowModel;
    platform::CompiledModel mimiModel;
    PocketTtsLayerKeys condLayerKeys;
    PocketTtsLayerKeys flowlmLayerKeys;
    PocketTtsMimiKeys mimiKeys;
    std::filesystem::path languageRoot;
};

// The store's models, keys, constants and language root; the first one
// missing fails with its modelNotFound text.
GenerationModels requireGenerationModels(const PocketTtsModelStore& store);

// The frame loop of one prefilled chunk: flowlm_step, flow decoding, Mimi
// decoding, `emit(samples, step)`, until end of speech plus its tail, the
// frame budget, a full cache (with one warning) or cancellation (checked
// before every flow-LM step). Returns false when cancelled.
bool runFrameLoop(const GenerationModels& models, const platform::MultiArray& bosEmb, KVCacheState& state, int framesAfterEos,
    int64_t maxFrames, MimiState& mimiState, SeededRNG& rng, float temperature, const std::string& eosLogPrefix,
    const std::function<void(std::vector<float>, int64_t)>& emit);

} // namespace zerrant::PocketTtsSynthesizer
