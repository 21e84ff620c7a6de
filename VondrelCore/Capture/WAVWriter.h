#pragma once

#include "VondrelCore/Capture/WavFileWriter.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

namespace vondrel {

// Writes 16-bit integer PCM WAV files: open, write interleaved frames, close.
// No lock: one owner drives it from one thread at a time.
class WAVWriter {
public:
    WAVWriter(std::filesystem::path url, double sampleRate, int64_t channelCount);

    const std::filesystem::path& url() const { return url_; }
    double sampleRate() const { return sampleRate_; }
    int64_t channelCount() const { return channelCount_; }
    bool isOpen() const { return file_.has_value(); }

    // Creates the file (an existing one is replaced). On failure the previous
    // file, if any, stays open; throws platform::FileError.
    void open();
    // Interleaved 16-bit frames at the writer's rate and channel count;
    // AudioCaptureError::notCapturing when not open.
    void write(std::span<const int16_t> interleaved);
    // Completes the file; writes after it fail with notCapturing.
    void close();

private:
    std::optional<WavFileWriter> file_;
    std::filesystem::path url_;
    double sampleRate_;
    int64_t channelCount_;
};

} // namespace vondrel
