#pragma once

#include <filesystem>

namespace vondrel {

// A source of recorded audio (the microphone, the system's audio output)
// that writes what it captures to a file. Shared, not copied.
class AudioCaptureSource {
public:
    virtual ~AudioCaptureSource() = default;

    // Hz of the captured audio.
    virtual double sampleRate() const = 0;
    virtual int channelCount() const = 0;
    // True between a successful start and the next stop.
    virtual bool isCapturing() const = 0;
    // Begins capturing into `file`; blocks until capture runs, throws when it cannot.
    virtual void start(const std::filesystem::path& file) = 0;
    // Ends capturing and completes the file.
    virtual void stop() = 0;
};

} // namespace vondrel
