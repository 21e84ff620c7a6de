#include "ZerrantAudio/ASR/Streaming/SlidingWindow/SlidingWindowAsrInternals.h"

#include <utility>

namespace zerrant {

platform::ChannelReceiver<SlidingWindowTranscriptionUpdate> SlidingWindowAsrManager::transcriptionUpdates()
{
    auto [sender, receiver] = platform::makeChannel<SlidingWindowTranscriptionUpdate>();
    uint64_t streamId = 0;
    std::optional<platform::ChannelSender<SlidingWindowTranscriptionUpdate>> earlier;
    {
        std::lock_guard lock(updates_->mutex);
        earlier = std::exchange(updates_->sender, sender);
        streamId = ++updates_->streamId;
    }
    // The earlier stream ends (its reader is not left waiting for updates
    // that go elsewhere); outside the lock, which its handler takes.
    earlier.reset();
    std::weak_ptr<UpdateRoute> route = updates_;
    sender.setOnTermination([route, streamId] {
        if (const auto held = route.lock()) {
            std::optional<platform::ChannelSender<SlidingWindowTranscriptionUpdate>> dropped;
            std::lock_guard lock(held->mutex);
            // Only this stream's own writer: a later stream stays attached.
            if (held->streamId == streamId)
                dropped = std::exchange(held->sender, std::nullopt);
        }
    });
    return std::move(receiver);
}

void SlidingWindowAsrManager::publish(SlidingWindowTranscriptionUpdate update)
{
    std::lock_guard lock(updates_->mutex);
    if (updates_->sender)
        updates_->sender->send(std::move(update));
}

} // namespace zerrant
