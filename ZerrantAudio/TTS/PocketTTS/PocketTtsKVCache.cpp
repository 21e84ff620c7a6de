/*
 * Builds, fills and advances the attention cache that conditions speech on a voice and a text. A
 * state holds one cache and one position array per layer; each model step receives them all as
 * inputs and its outputs replace them. Prefill puts the voice in first, from a stored snapshot or
 * by running its prompt frame by frame, then the text rows, after which runFlowLMStep continues
 * from the same state. Room is checked before each batch of prefill steps, since the cache has a
 * fixed capacity.
 */
#include "ZerrantAudio/TTS/PocketTTS/PocketTtsKVCache.h"

#include "ZerrantAudio/TTS/PocketTTS/PocketTTSError.h"
#include "ZerrantAudio/TTS/PocketTTS/PocketTtsConstants.h"
#include "ZerrantAudio/TTS/PocketTTS/PocketTtsLayerKeys.h"
#include "ZerrantAudio/TTS/PocketTTS/PocketTtsSynthesizerLog.h"

#include "Platform/ML/CompiledModel.h"

#include <cmath>
#include <cstring>

namespace zerrant::PocketTtsSynthesizer {

namespace {

using platform::MultiArray;
using platform::MultiArrayDataType;

// The leading 2 splits the array into two halves, each with all 512 positions of 16 x 64 = 1024
// floats. A half is therefore 524288 floats long and the second starts at that index.
const std::vector<int64_t> cacheShape {2, 1, PocketTtsConstants::kvCacheCapacity, 16, 64};
constexpr size_t floatsPerHalfPosition = 1024;

MultiArray positionArray(double value)
{
    MultiArray position({1}, MultiArrayDataType::float32);
    position.setValue(0, value);
    return position;
}

// Empty both when the name is absent and when the value is not a multi-array, so callers report
// the two cases alike.
std::optional<MultiArray> outputArray(const platform::DictionaryFeatureProvider& output, const std::string& name)
{
    const auto* value = output.find(name);
    if (!value || !value->multiArrayPointer())
        return std::nullopt;
    return *value->multiArrayPointer();
}

// Input names are built from the layer index (cache0, position0, cache1), while output names come
// from the layer keys. Index i must mean the same layer in both.
platform::DictionaryFeatureProvider stateInputs(const KVCacheState& state)
{
    platform::DictionaryFeatureProvider inputs;
    for (size_t i = 0; i < state.caches.size(); ++i) {
        inputs.set("cache" + std::to_string(i), state.caches[i]);
        inputs.set("position" + std::to_string(i), state.positions[i]);
    }
    return inputs;
}

// Needs a position key and a state entry for each cache key. Layers are replaced one at a time, so
// a missing output in layer 2 throws with layers 0 and 1 already new; a state that saw this
// exception must not be used further.
void takeStateOutputs(const platform::DictionaryFeatureProvider& output, KVCacheState& state, const std::vector<std::string>& cacheKeys,
    const std::vector<std::string>& positionKeys, const std::string& model)
{
    for (size_t i = 0; i < cacheKeys.size(); ++i) {
        auto cache = outputArray(output, cacheKeys[i]);
        if (!cache)
            throw PocketTTSError::processingFailed("Missing " + model + " cache output: " + cacheKeys[i]);
        auto position = outputArray(output, positionKeys[i]);
        if (!position)
            throw PocketTTSError::processingFailed("Missing " + model + " position output: " + positionKeys[i]);
        state.caches[i] = std::move(*cache);
        state.positions[i] = std::move(*position);
    }
}

} // namespace

KVCacheState emptyKVCacheState(size_t layerCount)
{
    KVCacheState state;
    for (size_t i = 0; i < layerCount; ++i) {
        state.caches.emplace_back(cacheShape, MultiArrayDataType::float32);
        state.positions.push_back(positionArray(0.0));
    }
    return state;
}

// Expands a snapshot that stores only its used positions into full-capacity caches. Layer count,
// length, float count and offset are all checked before a layer's values are copied.
KVCacheState kvCacheState(const std::vector<PocketTtsVoiceCacheSnapshot::LayerCache>& layers, int64_t cacheSeqLen, size_t layerCount)
{
    if (layers.size() != layerCount)
        throw PocketTTSError::processingFailed("voice snapshot layer count " + std::to_string(layers.size()) + " != model layer count "
            + std::to_string(layerCount));
    if (cacheSeqLen > PocketTtsConstants::kvCacheCapacity)
        throw PocketTTSError::processingFailed("voice snapshot seqLen " + std::to_string(cacheSeqLen) + " exceeds model capacity 512");
    if (cacheSeqLen < 0)
        throw PocketTTSError::processingFailed("voice snapshot seqLen " + std::to_string(cacheSeqLen) + " is negative");
    // Computed after the range checks, because a negative length would become a huge size_t. A
    // length of 125 gives 128000 floats per half, so each layer must hold 256000.
    const size_t half = size_t(cacheSeqLen) * floatsPerHalfPosition;
    KVCacheState state;
    for (size_t i = 0; i < layers.size(); ++i) {
        const auto& layer = layers[i];
        if (layer.cache.size() != 2 * half)
            throw PocketTTSError::processingFailed("voice snapshot layer " + std::to_string(i) + " has " + std::to_string(layer.cache.size())
                + " floats, expected " + std::to_string(2 * half));
        // The position is where the next step writes: outside the cache it would wrap.
        if (layer.offset < 0 || layer.offset > PocketTtsConstants::kvCacheCapacity)
            throw PocketTTSError::processingFailed("voice snapshot layer " + std::to_string(i) + " offset " + std::to_string(layer.offset)
                + " is outside 0 to 512");
        MultiArray cache(cacheShape, MultiArrayDataType::float32);
        float* data = cache.data<float>();
        std::memcpy(data, layer.cache.data(), half * sizeof(float));
        // The halves lie back to back in the snapshot but 512 positions apart in the cache. At
        // length 125 the second half is read from float 128000 and written at 524288; one copy of
        // the whole block would put it into the first half's positions.
        std::memcpy(data + 512 * floatsPerHalfPosition, layer.cache.data() + half, half * sizeof(float));
        state.caches.push_back(std::move(cache));
        // An offset of 512 is accepted and means a full cache: prefill of further rows is then
        // refused and the frame loop ends before its first step.
        state.positions.push_back(positionArray(double(layer.offset)));
    }
    return state;
}

// Allocates new arrays and copies the contents, so one prefilled state can start several runs
// without them sharing storage.
KVCacheState copyKVCacheState(const KVCacheState& state)
{
    KVCacheState copy;
    for (const auto& cache : state.caches) {
        MultiArray array(cache.shape(), cache.dataType());
        array.copyFrom(cache);
        copy.caches.push_back(std::move(array));
    }
    for (const auto& position : state.positions) {
        MultiArray array(position.shape(), position.dataType());
        array.copyFrom(position);
        copy.positions.push_back(std::move(array));
    }
    return copy;
}

MultiArray makeConditioningArray(std::span<const float> values, size_t offset, size_t count)
{
    // The subtraction form cannot overflow, unlike offset + count > size; the first test keeps it
    // from wrapping below zero.
    if (offset > values.size() || count > values.size() - offset)
        throw PocketTTSError::processingFailed("conditioning needs values " + std::to_string(offset) + " to " + std::to_string(offset + count)
            + " of " + std::to_string(values.size()));
    return MultiArray::fromValues({1, 1, int64_t(count)}, values.subspan(offset, count));
}

// The first layer speaks for all of them, so callers rely on the layers advancing together. A
// state without layers counts as position 0.
double cachePosition(const KVCacheState& state) { return state.positions.empty() ? 0.0 : state.positions.front().value(0); }

std::string positionText(double position)
{
    // Casting NaN, infinity or a value beyond int64 is undefined, so only finite values below
    // 9e18, just under 2^63, are printed as integers.
    return std::isfinite(position) && std::abs(position) < 9e18 ? std::to_string(int64_t(position)) : std::to_string(position);
}

// Each row takes one position. From position 126, 386 rows reach exactly 512 and pass, while 387
// are refused. The isfinite test is needed because a NaN sum would not compare as greater than the
// capacity.
void requireCacheRoom(const KVCacheState& state, size_t rows)
{
    const double position = cachePosition(state);
    const double needed = position + double(rows);
    if (!std::isfinite(position) || needed > PocketTtsConstants::kvCacheCapacity)
        throw PocketTTSError::processingFailed("PocketTTS prefill needs KV cache positions up to " + positionText(needed)
            + " from position " + positionText(position) + ", but the cache holds 512");
}

// Feeds a single conditioning row and stores the returned caches and positions. The calls must
// follow the order of the rows, as each starts from the state the previous one left.
void runCondStep(const MultiArray& conditioning, KVCacheState& state, const platform::CompiledModel& model,
    const std::vector<std::string>& cacheKeys, const std::vector<std::string>& positionKeys)
{
    auto inputs = stateInputs(state);
    inputs.set("conditioning", conditioning);
    const auto output = model.prediction(inputs);
    takeStateOutputs(output, state, cacheKeys, positionKeys, "cond_step");
}

// Runs one autoregressive step and returns the transformer output with the raw EOS logit, which
// the frame loop compares with its threshold.
std::pair<MultiArray, float> runFlowLMStep(const MultiArray& sequence, const MultiArray& bosEmb, KVCacheState& state,
    const platform::CompiledModel& model, const PocketTtsLayerKeys& layerKeys)
{
    if (!layerKeys.transformerOut || !layerKeys.eosLogit)
        throw PocketTTSError::processingFailed("flowlm_step layer keys missing transformer/eos outputs");
    auto inputs = stateInputs(state);
    inputs.set("sequence", sequence);
    inputs.set("bos_emb", bosEmb);
    const auto output = model.prediction(inputs);
    auto transformer = outputArray(output, *layerKeys.transformerOut);
    if (!transformer)
        throw PocketTTSError::processingFailed("Missing flowlm_step transformer output");
    auto eos = outputArray(output, *layerKeys.eosLogit);
    if (!eos)
        throw PocketTTSError::processingFailed("Missing flowlm_step EOS logit");
    if (eos->count() < 1)
        throw PocketTTSError::processingFailed("flowlm_step EOS logit output is empty");
    const float logit = float(eos->value(0));
    // Taken last, so a missing transformer output or EOS logit throws while the state is still the
    // one from before the step.
    takeStateOutputs(output, state, layerKeys.cacheKeys, layerKeys.positionKeys, "flowlm_step");
    return {std::move(*transformer), logit};
}

KVCacheState prefillVoice(const PocketTtsVoiceData& voice, const std::optional<std::vector<float>>& bosBeforeVoice,
    const platform::CompiledModel& condModel, const PocketTtsLayerKeys& condKeys)
{
    const size_t layers = condKeys.cacheKeys.size();
    // A snapshot wins over an audio prompt and runs no model step; its layer count must match the
    // number of cache keys.
    if (voice.cacheSnapshot)
        return kvCacheState(voice.cacheSnapshot->layers, voice.cacheSnapshot->cacheSeqLen, layers);
    auto state = emptyKVCacheState(layers);
    // A voice with no prompt frames gives an empty cache, and bos_before_voice is not required for
    // it.
    if (voice.promptLength < 1)
        return state;
    if (!bosBeforeVoice)
        throw PocketTTSError::processingFailed("PocketTTS v1 cloned-voice prefill requires bos_before_voice constant. Re-download the "
                                               "language pack to get constants_bin/bos_before_voice.bin.");
    if (bosBeforeVoice->size() != 1024)
        throw PocketTTSError::processingFailed("bos_before_voice has " + std::to_string(bosBeforeVoice->size()) + " floats, expected 1024");
    // A prompt shorter than its frame count would be read past its end.
    if (uint64_t(voice.promptLength) > voice.audioPrompt.size() / 1024)
        throw PocketTTSError::processingFailed("voice prompt holds " + std::to_string(voice.audioPrompt.size()) + " values, fewer than "
            + std::to_string(voice.promptLength) + " frames of 1024");
    // The extra 1 is the bos_before_voice row, which goes in before the voice frames: a prompt of
    // 125 frames needs 126 positions.
    requireCacheRoom(state, 1 + size_t(voice.promptLength));
    runCondStep(makeConditioningArray(*bosBeforeVoice, 0, 1024), state, condModel, condKeys.cacheKeys, condKeys.positionKeys);
    // Frame 2 covers values 2048 to 3071 of the flat prompt. The length check above keeps the last
    // frame inside it.
    for (int64_t frame = 0; frame < voice.promptLength; ++frame)
        runCondStep(makeConditioningArray(voice.audioPrompt, size_t(frame) * 1024, 1024), state, condModel, condKeys.cacheKeys,
            condKeys.positionKeys);
    return state;
}

void prefillText(KVCacheState& state, const std::vector<std::vector<float>>& textEmbeddings, const platform::CompiledModel& condModel,
    const PocketTtsLayerKeys& condKeys)
{
    // Checked for the whole text at once, so a text that is too long fails before any row has
    // changed the state.
    requireCacheRoom(state, textEmbeddings.size());
    // Each row must hold at least 1024 values, and only the first 1024 are used. An empty text
    // leaves the state as it was.
    for (const auto& row : textEmbeddings)
        runCondStep(makeConditioningArray(row, 0, 1024), state, condModel, condKeys.cacheKeys, condKeys.positionKeys);
}

// The text lands behind the voice: with a voice ending at position 126, 20 text rows bring the
// cache to 146 and leave 366 positions for frames.
KVCacheState prefillKVCache(const PocketTtsVoiceData& voice, const std::vector<std::vector<float>>& textEmbeddings,
    const std::optional<std::vector<float>>& bosBeforeVoice, const platform::CompiledModel& condModel, const PocketTtsLayerKeys& condKeys)
{
    auto state = prefillVoice(voice, bosBeforeVoice, condModel, condKeys);
    prefillText(state, textEmbeddings, condModel, condKeys);
    logger().info("KV cache prefilled to position " + positionText(cachePosition(state)));
    return state;
}

} // namespace zerrant::PocketTtsSynthesizer
