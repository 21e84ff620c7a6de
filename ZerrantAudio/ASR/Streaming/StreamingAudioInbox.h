#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace platform {
class AudioBuffer;
}

namespace zerrant {

class StreamingAudioConverter;

// A streaming engine's pending 16 kHz samples behind a lock of their own, so
// that appending never waits for recognition. Chunks are copied from the
// front and removed only once recognised, so audio appended meanwhile stays
// behind them.
class StreamingAudioInbox {
public:
    StreamingAudioInbox();
    ~StreamingAudioInbox();

    // Channels averaged, converted and appended; a conversion error appends nothing.
    void append(const platform::AudioBuffer& buffer);
    void appendSamples(std::span<const float> samples);
    // A copy of the first `count` samples, when that many are pending.
    std::optional<std::vector<float>> front(int64_t count) const;
    // Removes the first min(count, pending) samples.
    void dropFront(int64_t count);
    // Appends the converter's held-back tail: the signal has ended. It can
    // complete more windows, so it comes before the last whole ones are taken.
    void endSignal();
    // Everything pending (after endSignal(), the converter's held-back tail
    // too); leaves it empty.
    std::vector<float> takeAll();
    // Puts samples taken with takeAll() back in front of what came since.
    void prepend(std::span<const float> samples);
    // Drops the pending samples and the signal in progress.
    void clear();
    int64_t count() const;

private:
    mutable std::mutex mutex_;
    std::vector<float> samples_;
    std::unique_ptr<StreamingAudioConverter> converter_;
};

} // namespace zerrant
