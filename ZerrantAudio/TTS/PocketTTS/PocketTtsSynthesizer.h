#pragma once

#include "ZerrantAudio/TTS/PocketTTS/PocketTtsFrameStream.h"
#include "ZerrantAudio/TTS/PocketTTS/PocketTtsLanguage.h"
#include "ZerrantAudio/TTS/PocketTTS/PocketTtsVoiceData.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zerrant {
class PocketTtsModelStore;
class PocketTtsSession;
}

// PocketTTS synthesis: text → chunks → cond_step prefill → flowlm_step,
// flow decoding and Mimi decoding per 80 ms frame. The entry points take
// their store from the current ModelStoreScope and read it before any
// generation thread starts; without one they fail with processingFailed
// "PocketTtsSynthesizer requires a model store context.". A temperature
// below 0 or not finite is refused (processingFailed) before anything else.
namespace zerrant::PocketTtsSynthesizer {

struct SynthesisResult {
    std::vector<uint8_t> audio;  // a WAV file at 24 kHz
    std::vector<float> samples;  // after the optional post filter
    int64_t frameCount = 0;
    std::optional<int64_t> eosStep; // never set here
};

// Makes `store` the store of the entry points called on this thread for
// the scope's life.
class ModelStoreScope {
public:
    explicit ModelStoreScope(PocketTtsModelStore& store);
    ~ModelStoreScope();
    ModelStoreScope(const ModelStoreScope&) = delete;
    ModelStoreScope& operator=(const ModelStoreScope&) = delete;

private:
    PocketTtsModelStore* previous_;
};

// The bound store; throws the context error without one.
PocketTtsModelStore& modelStoreContext();

// Collecting synthesis. A cancelled caller gets platform::CancellationError,
// never the frames so far as a result.
SynthesisResult synthesize(std::string_view text, const std::string& voice, std::optional<uint64_t> seed, float temperature,
    int64_t maxTokensPerChunk, PocketTtsLanguage language, bool postProcess);
SynthesisResult synthesize(std::string_view text, const PocketTtsVoiceData& voiceData, std::optional<uint64_t> seed, float temperature,
    int64_t maxTokensPerChunk, PocketTtsLanguage language, bool postProcess);
// Generation starts at once on its own thread, owned by the stream.
PocketTtsFrameStream synthesizeStreaming(std::string_view text, const std::string& voice, std::optional<uint64_t> seed, float temperature,
    int64_t maxTokensPerChunk, PocketTtsLanguage language);
PocketTtsFrameStream synthesizeStreaming(std::string_view text, const PocketTtsVoiceData& voiceData, std::optional<uint64_t> seed,
    float temperature, int64_t maxTokensPerChunk, PocketTtsLanguage language);

// A started session with the voice prefilled once.
std::shared_ptr<PocketTtsSession> makeSession(const PocketTtsVoiceData& voice, std::optional<uint64_t> seed, PocketTtsLanguage language,
    float temperature);

// The gentle treble shelf of the post filter, in place.
void applyShelf(std::span<float> samples);
// High-pass at 80 Hz, then the shelf when there are 3 samples or more.
void postProcess(std::span<float> samples);

} // namespace zerrant::PocketTtsSynthesizer
