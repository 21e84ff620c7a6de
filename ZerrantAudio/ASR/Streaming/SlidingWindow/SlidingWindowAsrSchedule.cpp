/*
 * Turns queued audio buffers into overlapping windows and hands each to processWindow. The
 * recognition task receives buffers one at a time, appends their converted mono samples to
 * sampleBuffer_ and processes windows until takeWindow has too little audio for another. When the
 * input ends, the converter's remaining samples are added first and the rest is flushed without
 * waiting for right context. Positions count samples from the start of the stream;
 * bufferStartIndex_ says where the first kept sample lies.
 */
#include "ZerrantAudio/ASR/Streaming/SlidingWindow/SlidingWindowAsrInternals.h"

#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Concurrency/CancellationToken.h"

#include <algorithm>

namespace zerrant {

void SlidingWindowAsrManager::runRecognition()
{
    logger_.info("Recognition task started, waiting for audio...");
    while (true) {
        std::optional<platform::AudioBuffer> buffer;
        try {
            buffer = input_.second.receive();
        } catch (const platform::CancellationError&) {
            return;
        }
        if (!buffer)
            break;
        // Cancelled: buffers still queued are not transcribed.
        if (platform::isCancelled())
            return;
        appendAndProcess(*buffer);
        if (platform::isCancelled())
            return;
    }
    // A cancel that arrives just as the input ends must not set off the final windows.
    if (platform::isCancelled())
        return;
    {
        std::lock_guard lock(mutex_);
        auto tail = converter_.finish();
        sampleBuffer_.insert(sampleBuffer_.end(), tail.begin(), tail.end());
    }
    flushRemaining();
    logger_.info("Recognition task completed");
}

void SlidingWindowAsrManager::appendAndProcess(const platform::AudioBuffer& buffer)
{
    // The error is kept until the try block has ended, so recovery runs outside the handler and
    // with mutex_ released.
    std::exception_ptr failure;
    try {
        std::lock_guard lock(mutex_);
        if (buffer.frameCount() > 0 && buffer.channelCount() > 0) {
            const auto mono = buffer.mixedToMono();
            auto samples = converter_.convert(mono, buffer.sampleRate());
            sampleBuffer_.insert(sampleBuffer_.end(), samples.begin(), samples.end());
        }
    } catch (const platform::CancellationError&) {
        return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (platform::isCancelled())
            return;
        const auto wrapped = SlidingWindowAsrError::audioBufferProcessingFailed(failure);
        logger_.error(std::string("Audio buffer processing error: ") + wrapped.what());
        attemptErrorRecovery(std::make_exception_ptr(wrapped));
        return;
    }
    while (auto window = takeWindow(false))
        processWindow(*window);
}

void SlidingWindowAsrManager::flushRemaining()
{
    while (auto window = takeWindow(true))
        processWindow(*window);
}

// With left 2, chunk 10 and right 3 samples, the first window waits for 13 samples and covers 0 to
// 13. The centre moves to 10, drop is 8, and samples 8 to 13 stay as the start of the next window,
// which needs 23. If the stream ends at 20, flushing takes 8 to 20 and marks it last.
std::optional<SlidingWindowAsrManager::Window> SlidingWindowAsrManager::takeWindow(bool flushing)
{
    std::lock_guard lock(mutex_);
    const int64_t bufferEnd = bufferStartIndex_ + static_cast<int64_t>(sampleBuffer_.size());
    const int64_t centreStart = nextWindowCenterStart_;
    int64_t windowEnd = 0;
    int64_t advance = chunkSamples_;
    bool isLast = false;
    if (!flushing) {
        windowEnd = centreStart + chunkSamples_ + rightContextSamples_;
        if (bufferEnd < windowEnd)
            return std::nullopt;
    } else {
        if (centreStart >= bufferEnd)
            return std::nullopt;
        advance = std::min(bufferEnd - centreStart, chunkSamples_);
        if (advance < 1)
            return std::nullopt;
        windowEnd = centreStart + advance;
        isLast = windowEnd >= bufferEnd;
    }
    const int64_t leftStart = std::max<int64_t>(0, centreStart - leftContextSamples_);
    const int64_t from = std::max<int64_t>(0, leftStart - bufferStartIndex_);
    const int64_t to = windowEnd - bufferStartIndex_;
    if (to <= from)
        return std::nullopt;

    Window window;
    window.samples.assign(sampleBuffer_.begin() + from, sampleBuffer_.begin() + to);
    window.startSample = leftStart;
    window.isLastChunk = isLast;
    // Lets processWindow recognise a window that was cut before a reset or cancel.
    window.generation = generation_;

    // The buffer keeps the next window's left context onward.
    nextWindowCenterStart_ += advance;
    const int64_t drop = std::max<int64_t>(0, nextWindowCenterStart_ - leftContextSamples_) - bufferStartIndex_;
    if (drop >= 1 && static_cast<int64_t>(sampleBuffer_.size()) >= drop) {
        sampleBuffer_.erase(sampleBuffer_.begin(), sampleBuffer_.begin() + drop);
        bufferStartIndex_ += drop;
    }
    return window;
}

} // namespace zerrant
