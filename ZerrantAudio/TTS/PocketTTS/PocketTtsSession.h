#pragma once

#include "ZerrantAudio/TTS/PocketTTS/PocketTtsFrameStream.h"
#include "ZerrantAudio/TTS/PocketTTS/PocketTtsLanguage.h"
#include "ZerrantAudio/TTS/PocketTTS/PocketTtsVoiceData.h"

#include "Platform/Concurrency/Channel.h"
#include "Platform/Concurrency/Task.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace zerrant {

class PocketTtsSession;

namespace PocketTtsSynthesizer {
struct SessionState;
std::shared_ptr<PocketTtsSession> makeSession(const PocketTtsVoiceData& voice, std::optional<uint64_t> seed, PocketTtsLanguage language,
    float temperature);
} // namespace PocketTtsSynthesizer

// Texts queued over time spoken as one continuous stream of frames with one
// voice: the voice is prefilled once, the Mimi state and the noise source
// run on across chunks and texts. Made and started by
// PocketTtsSynthesizer::makeSession. Destroying a session cancels and joins
// its generation; its frames then end normally.
class PocketTtsSession {
public:
    ~PocketTtsSession();
    PocketTtsSession(const PocketTtsSession&) = delete;
    PocketTtsSession& operator=(const PocketTtsSession&) = delete;

    // Dropped after finishInput(), cancel() or the end of the frames.
    void enqueue(std::string text);
    // The queued texts are spoken, then the frames end normally.
    void finishInput();
    // Stops the generation at its next check and waits for it to end.
    void cancel();
    // The frames, handed out once (afterwards an empty, ended stream).
    // Leaving them, or their end, stops the generation and closes the queue.
    PocketTtsFrameStream frames();

private:
    friend std::shared_ptr<PocketTtsSession> PocketTtsSynthesizer::makeSession(const PocketTtsVoiceData&, std::optional<uint64_t>,
        PocketTtsLanguage, float);
    PocketTtsSession() = default;
    // A session whose generation runs `state`.
    static std::shared_ptr<PocketTtsSession> start(std::shared_ptr<PocketTtsSynthesizer::SessionState> state);
    void startGeneration(std::shared_ptr<PocketTtsSynthesizer::SessionState> state);

    std::mutex cancelMutex_; // one join at a time
    std::mutex mutex_;
    std::optional<platform::ChannelSender<std::string>> texts_;
    std::optional<platform::ChannelReceiver<PocketTtsSynthesizer::AudioFrame>> frames_;
    platform::Task generation_;
};

} // namespace zerrant
