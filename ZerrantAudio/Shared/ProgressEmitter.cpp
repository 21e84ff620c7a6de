/*
 * Carries progress from the working code to a listener over an unbounded channel. ensureSession
 * hands every caller the same stream until finishSession or failSession lets go of both ends; the
 * next ensureSession then opens a fresh one. One mutex guards sender, stream and flag, so they
 * change together.
 */
#include "ZerrantAudio/Shared/ProgressEmitter.h"

#include <algorithm>

namespace zerrant {

ProgressEmitter::Stream ProgressEmitter::ensureSession()
{
    std::lock_guard lock(mutex_);
    if (stream_)
        return stream_;
    auto [sender, receiver] = platform::makeChannel<double>(platform::ChannelBuffering::unbounded, 0);
    stream_ = std::make_shared<platform::ChannelReceiver<double>>(std::move(receiver));
    continuation_ = std::move(sender);
    active_ = true;
    continuation_->send(0.0);
    return stream_;
}

// Without an open session the report is dropped.
void ProgressEmitter::report(double fraction)
{
    std::lock_guard lock(mutex_);
    if (active_ && continuation_)
        continuation_->send(std::clamp(fraction, 0.0, 1.0));
}

void ProgressEmitter::finishSession()
{
    std::lock_guard lock(mutex_);
    if (!active_)
        return;
    if (continuation_) {
        continuation_->send(1.0);
        continuation_->finish();
    }
    continuation_.reset();
    // Only the emitter's share of the receiver is released; a listener holding the stream keeps it
    // alive.
    stream_.reset();
    active_ = false;
}

void ProgressEmitter::failSession(std::exception_ptr error)
{
    std::lock_guard lock(mutex_);
    if (continuation_)
        continuation_->finish(std::move(error));
    continuation_.reset();
    stream_.reset();
    active_ = false;
}

bool ProgressEmitter::isActive() const
{
    std::lock_guard lock(mutex_);
    return active_;
}

} // namespace zerrant
