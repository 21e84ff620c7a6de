#pragma once

#include "ZerrantAudio/TTS/PocketTTS/PocketTtsAudioFrame.h"

#include "Platform/Concurrency/Channel.h"
#include "Platform/Concurrency/Task.h"

#include <optional>

namespace zerrant {

// The frames of a synthesis as they are decoded, in order, unbounded.
// Move-only. Destroying it, cancel(), or cancelling the consumer's task
// while it waits, stops the generation before its next flow-LM step; when
// the stream owns the generation task it also waits for it to end.
class PocketTtsFrameStream {
public:
    explicit PocketTtsFrameStream(platform::ChannelReceiver<PocketTtsSynthesizer::AudioFrame> receiver, platform::Task generation = {});
    PocketTtsFrameStream(PocketTtsFrameStream&&) noexcept = default;
    PocketTtsFrameStream& operator=(PocketTtsFrameStream&&) noexcept;
    ~PocketTtsFrameStream();

    // The next frame; none at the end. Rethrows the generation's error after
    // the frames before it; throws platform::CancellationError (after
    // stopping the generation) when the current task is cancelled.
    std::optional<PocketTtsSynthesizer::AudioFrame> next();
    void cancel();

private:
    std::optional<platform::ChannelReceiver<PocketTtsSynthesizer::AudioFrame>> receiver_;
    platform::Task generation_;
};

} // namespace zerrant
