/*
 * Hands decoded frames to a consumer and ties the life of the producing task to the stream. Frames
 * come through the receiver, while cancel() closes that side and then stops and joins the task if
 * one is held; the destructor and move assignment both go through it.
 */
#include "ZerrantAudio/TTS/PocketTTS/PocketTtsFrameStream.h"

namespace zerrant {

PocketTtsFrameStream::PocketTtsFrameStream(platform::ChannelReceiver<PocketTtsSynthesizer::AudioFrame> receiver, platform::Task generation)
    : receiver_(std::move(receiver))
    , generation_(std::move(generation))
{
}

PocketTtsFrameStream& PocketTtsFrameStream::operator=(PocketTtsFrameStream&& other) noexcept
{
    if (this != &other) {
        // Ends the generation this stream still owns before its handle is overwritten.
        cancel();
        receiver_ = std::move(other.receiver_);
        generation_ = std::move(other.generation_);
    }
    return *this;
}

PocketTtsFrameStream::~PocketTtsFrameStream() { cancel(); }

std::optional<PocketTtsSynthesizer::AudioFrame> PocketTtsFrameStream::next()
{
    if (!receiver_)
        return std::nullopt;
    try {
        return receiver_->receive();
    } catch (const platform::CancellationError&) {
        cancel();
        throw;
    }
}

void PocketTtsFrameStream::cancel()
{
    if (receiver_)
        receiver_->cancel();
    if (generation_.isValid()) {
        // Cancelling before joining matters: a join alone would wait for the whole generation to
        // run out.
        generation_.cancel();
        generation_.join();
    }
}

} // namespace zerrant
