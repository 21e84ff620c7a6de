#pragma once

#include "ZerrantAudio/TTS/PocketTTS/PocketTtsVoiceData.h"

#include "Platform/ML/MultiArray.h"

#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace platform {
class CompiledModel;
}

namespace zerrant {
struct PocketTtsLayerKeys;
}

// The flow-LM's per-layer key/value caches and positions, which travel in
// and out of every cond_step and flowlm_step prediction. Failures are
// TTSError::processingFailed; the models' errors pass unchanged.
namespace zerrant::PocketTtsSynthesizer {

struct KVCacheState {
    std::vector<platform::MultiArray> caches;    // [2, 1, 512, 16, 64] per layer
    std::vector<platform::MultiArray> positions; // [1] per layer
};

KVCacheState emptyKVCacheState(size_t layerCount);
KVCacheState kvCacheState(const std::vector<PocketTtsVoiceCacheSnapshot::LayerCache>& layers, int64_t cacheSeqLen, size_t layerCount);
// Arrays of their own, in the same shapes and element types.
KVCacheState copyKVCacheState(const KVCacheState& state);
// [1, 1, count] float32 of values[offset, offset + count); refuses a range
// past the values.
platform::MultiArray makeConditioningArray(std::span<const float> values, size_t offset, size_t count);
// The first layer's position (0 without layers).
double cachePosition(const KVCacheState& state);
// A position as the logs write it: the integer part.
std::string positionText(double position);
// Refuses a prefill of `rows` more positions that the 512 would not hold.
void requireCacheRoom(const KVCacheState& state, size_t rows);

void runCondStep(const platform::MultiArray& conditioning, KVCacheState& state, const platform::CompiledModel& model,
    const std::vector<std::string>& cacheKeys, const std::vector<std::string>& positionKeys);
// The transformer output and the EOS logit.
std::pair<platform::MultiArray, float> runFlowLMStep(const platform::MultiArray& sequence, const platform::MultiArray& bosEmb,
    KVCacheState& state, const platform::CompiledModel& model, const PocketTtsLayerKeys& layerKeys);

// A fresh state for the voice: its snapshot, or bos_before_voice and the
// prompt frames through cond_step.
KVCacheState prefillVoice(const PocketTtsVoiceData& voice, const std::optional<std::vector<float>>& bosBeforeVoice,
    const platform::CompiledModel& condModel, const PocketTtsLayerKeys& condKeys);
// The text rows through cond_step onto the state.
void prefillText(KVCacheState& state, const std::vector<std::vector<float>>& textEmbeddings, const platform::CompiledModel& condModel,
    const PocketTtsLayerKeys& condKeys);
// The voice, then the text; logs the position reached.
KVCacheState prefillKVCache(const PocketTtsVoiceData& voice, const std::vector<std::vector<float>>& textEmbeddings,
    const std::optional<std::vector<float>>& bosBeforeVoice, const platform::CompiledModel& condModel, const PocketTtsLayerKeys& condKeys);

} // namespace zerrant::PocketTtsSynthesizer
