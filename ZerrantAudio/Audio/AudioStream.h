#pragma once

#include "ZerrantAudio/Audio/AudioConverter.h"

#include "Platform/Values/KindedError.h"
#include "Platform/Values/RawValueTable.h"

#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace zerrant {

// Each full chunk starts skipSize after the previous one (overlapping by
// chunkSize − skipSize), or a chunk is always the latest samples.
enum class AudioStreamChunkingStrategy {
    useFixedSkip,
    useMostRecent
};
// Silence before the first samples, chunks growing by skipSize up to
// chunkSize, or nothing before a full chunk.
enum class AudioStreamStartupStrategy {
    startSilent,
    rampUpChunkSize,
    waitForFullChunk
};

enum class AudioStreamErrorKind {
    bufferTooSmall,
    invalidChunkSkip,
    invalidChunkDuration
};

class AudioStreamError : public platform::KindedError<AudioStreamError, AudioStreamErrorKind> {
public:
    explicit AudioStreamError(Kind kind)
        : KindedError(kind)
    {
    }
    static constexpr platform::RawValueTable<Kind, 3> kindNames{"AudioStreamError", {{
                                                                                        {Kind::bufferTooSmall, "bufferTooSmall"},
                                                                                        {Kind::invalidChunkSkip, "invalidChunkSkip"},
                                                                                        {Kind::invalidChunkDuration, "invalidChunkDuration"},
                                                                                    }}};
};

// Live audio in blocks of any size becomes fixed-length, possibly
// overlapping chunks, each with the stream time of its first sample. Blocks
// may carry the stream time of their end: gaps are filled with silence and
// overlaps overwrite. Chunks go to a callback, run on the writer's thread, or
// are polled. Thread-safe: readiness is tested and a chunk taken in one
// exclusive step, so no chunk is handed out twice.
class AudioStream {
public:
    using Callback = std::function<void(std::vector<float> chunk, double startTime)>;
    struct Chunk {
        std::vector<float> samples;
        double startTime = 0;
    };

    // chunkSkip defaults to chunkDuration; bufferCapacity (seconds) to
    // chunkDuration + chunkSkip. Throws AudioStreamError.
    AudioStream(double chunkDuration, std::optional<double> chunkSkip = std::nullopt, double streamStartTime = 0,
        AudioStreamChunkingStrategy chunkingStrategy = AudioStreamChunkingStrategy::useFixedSkip,
        AudioStreamStartupStrategy startupStrategy = AudioStreamStartupStrategy::waitForFullChunk,
        double sampleRate = 16000, std::optional<double> bufferCapacity = std::nullopt);

    double sampleRate() const { return sampleRate_; }
    double chunkDuration() const { return chunkDuration_; }
    double chunkSkip() const { return chunkSkip_; }
    int64_t chunkSize() const { return chunkSize_; }
    int64_t skipSize() const { return skipSize_; }
    int64_t capacity() const { return static_cast<int64_t>(buffer_.size()); }
    double overlapDuration() const { return chunkDuration_ - chunkSkip_; }
    int64_t overlapSize() const { return chunkSize_ - skipSize_; }
    bool isChunkReady() const;

    void setCallback(Callback callback);
    // Each chunk runs the callback on a thread of its own; the writer does not wait.
    void setAsyncCallback(Callback callback);
    void removeCallback();

    // Samples at sampleRate, mono; `time` is the stream time just after the
    // block's last sample. A callback's error reaches the writer; the chunk it
    // was given is consumed, the others stay for the next write or a poll.
    void write(std::span<const float> samples, std::optional<double> time = std::nullopt);
    // Converted to the stream's rate and one channel first (AudioConverterError).
    void write(const platform::AudioBuffer& buffer, std::optional<double> time = std::nullopt);

    std::optional<Chunk> readChunk();

private:
    bool readyLocked() const { return temporaryChunkSize_ <= writeIndex_; }
    std::optional<Chunk> takeChunkLocked();
    void consume(int64_t count);
    int64_t makeRoom(int64_t incoming, int64_t capacity, int64_t keep);
    void copyIn(std::span<const float> samples);
    void insertSilence(int64_t gap, int64_t incoming);
    void appendAligned(std::span<const float> samples, std::optional<double> time);

    double sampleRate_;
    double chunkDuration_;
    double chunkSkip_;
    int64_t chunkSize_;
    int64_t skipSize_;
    AudioStreamChunkingStrategy chunkingStrategy_;
    AudioConverter converter_;

    mutable std::mutex mutex_;
    int64_t writeIndex_ = 0;
    Callback callback_;
    bool callbackIsAsync_ = false;
    int64_t temporaryChunkSize_ = 0;
    double bufferStartTime_ = 0;
    std::vector<float> buffer_;
};

} // namespace zerrant
