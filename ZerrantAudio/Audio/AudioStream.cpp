/*
 * Collects samples in a linear buffer and cuts chunks from its front or its end. Between calls the
 * valid samples are buffer_[0] up to writeIndex_, and bufferStartTime_ is the stream time of
 * buffer_[0]; consume moves both together. write appends under mutex_, then takes ready chunks one
 * by one under the lock and delivers them outside it. The private helpers lock nothing, so their
 * caller must hold mutex_.
 */
#include "ZerrantAudio/Audio/AudioStream.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace zerrant {

namespace {

// Rounding saves a sample that binary fractions would lose: 0.29 × 100 comes out just under 29,
// and a cast alone would give 28.
int64_t rounded(double value) { return static_cast<int64_t>(std::llround(value)); }

} // namespace

AudioStream::AudioStream(double chunkDuration, std::optional<double> chunkSkip, double streamStartTime,
    AudioStreamChunkingStrategy chunkingStrategy, AudioStreamStartupStrategy startupStrategy, double sampleRate,
    std::optional<double> bufferCapacity)
    : sampleRate_(sampleRate)
    , chunkDuration_(chunkDuration)
    , chunkSkip_(chunkSkip.value_or(chunkDuration))
    , chunkSize_(rounded(chunkDuration * sampleRate))
    , skipSize_(rounded(chunkSkip_ * sampleRate))
    , chunkingStrategy_(chunkingStrategy)
    , converter_(platform::AudioFormat{sampleRate, 1})
{
    if (chunkSize_ < 1)
        throw AudioStreamError(AudioStreamErrorKind::invalidChunkDuration);
    if (skipSize_ < 1 || chunkSize_ < skipSize_)
        throw AudioStreamError(AudioStreamErrorKind::invalidChunkSkip);
    // With 1 s chunks, a 0.5 s skip and 16000 Hz, chunkSize_ is 16000, skipSize_ 8000 and the
    // default capacity 24000.
    const int64_t capacity = rounded(sampleRate * bufferCapacity.value_or(chunkDuration + chunkSkip_));
    if (capacity < chunkSize_)
        throw AudioStreamError(AudioStreamErrorKind::bufferTooSmall);
    buffer_.assign(static_cast<size_t>(capacity), 0.0f);

    switch (startupStrategy) {
    case AudioStreamStartupStrategy::startSilent:
        // The zeros already in buffer_ count as written: 8000 in that example, so 8000 new samples
        // complete the first chunk. The start time moves back 0.5 s to keep the first real sample
        // at streamStartTime.
        writeIndex_ = chunkSize_ - skipSize_;
        temporaryChunkSize_ = chunkSize_;
        bufferStartTime_ = streamStartTime - (chunkDuration_ - chunkSkip_);
        break;
    case AudioStreamStartupStrategy::rampUpChunkSize:
        temporaryChunkSize_ = skipSize_;
        bufferStartTime_ = streamStartTime;
        break;
    case AudioStreamStartupStrategy::waitForFullChunk:
        temporaryChunkSize_ = chunkSize_;
        bufferStartTime_ = streamStartTime;
        break;
    }
}

bool AudioStream::isChunkReady() const
{
    std::lock_guard lock(mutex_);
    return readyLocked();
}

void AudioStream::setCallback(Callback callback)
{
    std::lock_guard lock(mutex_);
    callback_ = std::move(callback);
    callbackIsAsync_ = false;
}

void AudioStream::setAsyncCallback(Callback callback)
{
    std::lock_guard lock(mutex_);
    callback_ = std::move(callback);
    callbackIsAsync_ = true;
}

void AudioStream::removeCallback()
{
    std::lock_guard lock(mutex_);
    callback_ = nullptr;
}

void AudioStream::write(const platform::AudioBuffer& buffer, std::optional<double> time)
{
    write(converter_.resampleBuffer(buffer), time);
}

void AudioStream::write(std::span<const float> samples, std::optional<double> time)
{
    // An empty block is ignored along with its time: no silence is inserted and no waiting chunk
    // delivered.
    if (samples.empty())
        return;
    {
        std::lock_guard lock(mutex_);
        appendAligned(samples, time);
    }
    for (;;) {
        Callback callback;
        bool async = false;
        std::optional<Chunk> chunk;
        {
            std::lock_guard lock(mutex_);
            if (!callback_)
                return;
            chunk = takeChunkLocked();
            if (!chunk)
                return;
            callback = callback_;
            async = callbackIsAsync_;
        }
        // Outside the lock: the callback may write to or poll this stream.
        if (async)
            std::thread([callback, chunk = std::move(*chunk)]() mutable {
                // An exception leaving a std::thread's function would call std::terminate.
                try {
                    callback(std::move(chunk.samples), chunk.startTime);
                } catch (...) {
                    // Nobody waits for an asynchronous callback: its error has nowhere to go.
                    // No cancellation reaches here: no task runs on this thread.
                }
            }).detach();
        else
            callback(std::move(chunk->samples), chunk->startTime);
    }
}

std::optional<AudioStream::Chunk> AudioStream::readChunk()
{
    std::lock_guard lock(mutex_);
    return takeChunkLocked();
}

std::optional<AudioStream::Chunk> AudioStream::takeChunkLocked()
{
    if (!readyLocked())
        return std::nullopt;
    Chunk chunk;
    int64_t start = 0;
    if (chunkingStrategy_ == AudioStreamChunkingStrategy::useMostRecent)
        start = writeIndex_ - temporaryChunkSize_;
    chunk.samples.assign(buffer_.begin() + start, buffer_.begin() + start + temporaryChunkSize_);
    chunk.startTime = bufferStartTime_ + static_cast<double>(start) / sampleRate_;
    // After a full chunk the overlap stays buffered. With 20000 samples held and the sizes above,
    // useFixedSkip drops 8000, while useMostRecent starts at 4000, drops 12000 and keeps 8000.
    if (temporaryChunkSize_ == chunkSize_) {
        consume(chunkingStrategy_ == AudioStreamChunkingStrategy::useFixedSkip ? skipSize_
                                                                               : writeIndex_ - (chunkSize_ - skipSize_));
    } else {
        // Ramp-up chunks drop nothing: a 16000 chunk with a 6000 skip grows 6000, 12000, 16000.
        temporaryChunkSize_ = std::min(temporaryChunkSize_ + skipSize_, chunkSize_);
    }
    return chunk;
}

void AudioStream::consume(int64_t count)
{
    // count may exceed writeIndex_ and leave it negative, meaning that many incoming samples are
    // to be skipped; makeRoom settles this.
    if (count < writeIndex_)
        std::move(buffer_.begin() + count, buffer_.begin() + writeIndex_, buffer_.begin());
    writeIndex_ -= count;
    bufferStartTime_ += static_cast<double>(count) / sampleRate_;
}

// Returns how many of the newest incoming samples to store at writeIndex_. With capacity and keep
// 24000, 10000 held and 30000 coming, end is 40000, consume(16000) leaves writeIndex_ at −6000,
// and 24000 are stored from 0.
int64_t AudioStream::makeRoom(int64_t incoming, int64_t capacity, int64_t keep)
{
    int64_t end = writeIndex_ + incoming;
    if (end > capacity) {
        consume(end - keep);
        end = keep;
    }
    // Happens when the block after a gap fills the kept span by itself: no silence is stored, and
    // a negative index makes copyIn drop that block's oldest samples.
    if (end < 1) {
        writeIndex_ = end;
        return 0;
    }
    if (writeIndex_ < 0) {
        incoming += writeIndex_;
        writeIndex_ = 0;
    }
    return incoming;
}

void AudioStream::copyIn(std::span<const float> samples)
{
    const int64_t capacity = static_cast<int64_t>(buffer_.size());
    const int64_t keep = chunkingStrategy_ == AudioStreamChunkingStrategy::useFixedSkip ? capacity : temporaryChunkSize_;
    const int64_t count = makeRoom(static_cast<int64_t>(samples.size()), capacity, keep);
    if (count <= 0)
        return;
    std::copy(samples.end() - count, samples.end(), buffer_.begin() + writeIndex_);
    writeIndex_ += count;
}

void AudioStream::insertSilence(int64_t gap, int64_t incoming)
{
    const int64_t capacity = static_cast<int64_t>(buffer_.size());
    const int64_t keep = chunkingStrategy_ == AudioStreamChunkingStrategy::useFixedSkip ? capacity - incoming
                                                                                        : temporaryChunkSize_ - incoming;
    // Room for the following block is held back: capacity 24000, 20000 held, a gap of 8000 and a
    // block of 1600 end the silence at 22400.
    const int64_t count = makeRoom(gap, capacity - incoming, keep);
    if (count <= 0)
        return;
    std::fill(buffer_.begin() + writeIndex_, buffer_.begin() + writeIndex_ + count, 0.0f);
    writeIndex_ += count;
}

void AudioStream::appendAligned(std::span<const float> samples, std::optional<double> time)
{
    if (time) {
        const int64_t n = static_cast<int64_t>(samples.size());
        const int64_t expectedEnd = rounded(bufferStartTime_ * sampleRate_) + writeIndex_ + n;
        // From start 0 with 16000 held and 1600 coming, the end is expected at 17600. A time of
        // 1.2 s means 19200, so 1600 zeros go in; 1.05 s means 16800, so the last 800 are
        // overwritten.
        const int64_t gap = rounded(*time * sampleRate_) - expectedEnd;
        if (gap >= 1) {
            insertSilence(gap, n);
        } else if (gap < 0) {
            writeIndex_ += gap;
            if (writeIndex_ < 0) {
                // The block reaches back before the buffer, so the start moves earlier, by 25 ms
                // for −400 at 16000 Hz, before the index is reset.
                bufferStartTime_ += static_cast<double>(writeIndex_) / sampleRate_;
                writeIndex_ = 0;
            }
        }
    }
    copyIn(samples);
}

} // namespace zerrant
