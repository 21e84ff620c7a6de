/*
 * Queues converted samples between threads that append audio and one that recognises it. The mutex
 * covers both the queue and the converter, so converted blocks join in the order they were
 * converted. A consumer copies with front(), then calls dropFront() once the chunk is done.
 */
#include "ZerrantAudio/ASR/Streaming/StreamingAudioInbox.h"

#include "ZerrantAudio/ASR/Streaming/StreamingAsrBuffers.h"
#include "ZerrantAudio/Audio/StreamingAudioConverter.h"

#include <algorithm>

namespace zerrant {

StreamingAudioInbox::StreamingAudioInbox()
    : converter_(std::make_unique<StreamingAudioConverter>(16000))
{
}

// Defined here because unique_ptr needs the complete converter type, which the header only
// forward-declares.
StreamingAudioInbox::~StreamingAudioInbox() = default;

void StreamingAudioInbox::append(const platform::AudioBuffer& buffer)
{
    std::lock_guard lock(mutex_);
    StreamingAsrUtils::appendConvertedAudio(buffer, *converter_, samples_);
}

void StreamingAudioInbox::appendSamples(std::span<const float> samples)
{
    std::lock_guard lock(mutex_);
    samples_.insert(samples_.end(), samples.begin(), samples.end());
}

std::optional<std::vector<float>> StreamingAudioInbox::front(int64_t count) const
{
    std::lock_guard lock(mutex_);
    // With 3 pending, a count of 4 gives nullopt, while 0 gives an empty vector, not nullopt.
    if (count < 0 || static_cast<int64_t>(samples_.size()) < count)
        return std::nullopt;
    return std::vector<float>(samples_.begin(), samples_.begin() + count);
}

void StreamingAudioInbox::dropFront(int64_t count)
{
    std::lock_guard lock(mutex_);
    // Clamping keeps erase() within the vector: 10 with 4 pending removes 4, and a negative count
    // removes none.
    const auto n = static_cast<size_t>(std::clamp<int64_t>(count, 0, static_cast<int64_t>(samples_.size())));
    samples_.erase(samples_.begin(), samples_.begin() + static_cast<std::ptrdiff_t>(n));
}

void StreamingAudioInbox::endSignal()
{
    std::lock_guard lock(mutex_);
    const auto tail = converter_->finish();
    samples_.insert(samples_.end(), tail.begin(), tail.end());
}

std::vector<float> StreamingAudioInbox::takeAll()
{
    std::lock_guard lock(mutex_);
    return std::exchange(samples_, {});
}

void StreamingAudioInbox::prepend(std::span<const float> samples)
{
    std::lock_guard lock(mutex_);
    samples_.insert(samples_.begin(), samples.begin(), samples.end());
}

void StreamingAudioInbox::clear()
{
    std::lock_guard lock(mutex_);
    samples_.clear();
    // Reset under the same lock, so no append can fall between emptying the queue and restarting
    // the converter.
    converter_->reset();
}

int64_t StreamingAudioInbox::count() const
{
    std::lock_guard lock(mutex_);
    return static_cast<int64_t>(samples_.size());
}

} // namespace zerrant
