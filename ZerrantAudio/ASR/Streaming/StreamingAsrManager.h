#pragma once

#include <functional>
#include <string>

namespace platform {
class AudioBuffer;
}

namespace zerrant {

// A cache-aware streaming recogniser, driven without knowing which engine it
// is: loadModels(), then appendAudio() and processBufferedAudio() as audio
// arrives, then finish(). All operations may be called from any thread.
// appendAudio(), currentTranscript() and setPartialCallback() never wait for
// recognition, so the partial callback, which runs on the recognising thread,
// may call them.
class StreamingAsrManager {
public:
    using TranscriptCallback = std::function<void(const std::string& transcript)>;

    virtual ~StreamingAsrManager() = default;

    virtual std::string displayName() const = 0;
    // Uses the models in the default folder, downloading missing ones first;
    // fresh caches and decoder state. A failure leaves the engine as it was.
    virtual void loadModels() = 0;
    // Converts to 16 kHz mono and buffers; recognises nothing. A conversion
    // error leaves the pending audio as it was.
    virtual void appendAudio(const platform::AudioBuffer& buffer) = 0;
    // Recognises every complete chunk pending, in order. Throws
    // ASRError::notInitialized when a chunk is due without models.
    virtual void processBufferedAudio() = 0;
    // Recognises everything still pending (the last chunk padded with
    // zeros) and returns the transcript since the last finish() or reset(),
    // clearing it. Caches and decoder state carry on.
    virtual std::string finish() = 0;
    // A new stream with the same models. Never throws.
    virtual void reset() = 0;
    // reset(), then the models and the vocabulary go.
    virtual void cleanup() = 0;
    // Called after a chunk that produced tokens, with the whole transcript.
    virtual void setPartialCallback(TranscriptCallback callback) = 0;
    // Empty while no vocabulary is loaded.
    virtual std::string currentTranscript() const = 0;
};

} // namespace zerrant
