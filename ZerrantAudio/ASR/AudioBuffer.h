#pragma once

#include "ZerrantAudio/Logging/AppLogger.h"

#include <chrono>
#include <cstdint>
#include <mutex>
#include <vector>

namespace zerrant {

// A ring of samples of fixed capacity and the chunks read from it. Part of
// the recognisers' public vocabulary; nothing in the library makes one, so it
// holds its state and no operations.
class AudioBuffer {
public:
    struct ChunkInfo {
        int64_t startSample = 0;
        int64_t endSample = 0;
        std::chrono::system_clock::time_point timestamp;
    };

    explicit AudioBuffer(int64_t capacity)
        : buffer_(static_cast<size_t>(capacity > 0 ? capacity : 0), 0.0F)
        , capacity_(capacity > 0 ? capacity : 0)
    {
    }

    int64_t capacity() const { return capacity_; }

private:
    AppLogger logger_{"AudioBuffer"};
    mutable std::mutex mutex_;
    std::vector<float> buffer_;
    int64_t capacity_;
    int64_t writePosition_ = 0;
    int64_t readPosition_ = 0;
    int64_t count_ = 0;
    std::vector<ChunkInfo> processedChunks_;
};

} // namespace zerrant
