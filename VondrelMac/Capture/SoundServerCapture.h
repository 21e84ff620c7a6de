#pragma once

#include "Platform/Audio/AudioBuffer.h"
#include "Platform/Audio/AudioCaptureStream.h"
#include "Platform/Audio/SoundServerOptions.h"
#include "VondrelCore/Capture/AudioCaptureSource.h"
#include "VondrelCore/Capture/WavFileWriter.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace vondrel {

// What the two desktop capture sources share: a sound-server recording
// stream written to a WAV file, with pause, a live consumer and failure
// reports. Start and stop run on the owner's thread; buffers arrive on the
// stream's own thread, one at a time and in capture order.
//
// A start that fails undoes every step it took and removes the file it
// created. A write failure, or a stream that ends by itself, ends the
// recording's writes and is reported through onFailure (on the stream's
// thread); the owner then calls stop(), which completes the file.
class SoundServerCapture : public AudioCaptureSource {
public:
    using LiveSamplesHandler = std::function<void(const platform::AudioBuffer& buffer)>;
    using FailureHandler = std::function<void(const std::string& message)>;

    ~SoundServerCapture() override;

    double sampleRate() const override;
    int channelCount() const override { return 1; }
    bool isCapturing() const override { return stream_ != nullptr; }
    // Creates the file's folder, then the file itself: never over an
    // existing one ("-2", "-3", … are appended on a clash; currentURL()
    // names the file really written).
    void start(const std::filesystem::path& file) override;
    void stop() override;

    // While paused, buffers are neither written nor handed on.
    bool isPaused() const;
    void setPaused(bool paused);
    // Called on the stream's thread with every buffer that is not dropped;
    // takes effect at once, also during a capture.
    void setOnLiveSamples(LiveSamplesHandler handler);
    LiveSamplesHandler onLiveSamples() const;
    void setOnFailure(FailureHandler handler);
    // Frames written to the file of the latest start. Read in the live
    // handler, it already counts the buffer being handed on, so the
    // buffer's first frame lies at framesWritten() − its frame count.
    int64_t framesWritten() const;
    // The length of the file of the latest start so far: frames written ÷
    // the file's rate. Nothing is written while paused, so paused time is
    // left out; nothing before the server's first block either.
    double secondsWritten() const;
    // The file of the latest successful start; kept after stop.
    const std::optional<std::filesystem::path>& currentURL() const { return currentURL_; }

protected:
    // What one recording needs: the stream to open, the file's format, and
    // what becomes of each captured buffer before it is written and handed
    // on (none: the buffer as captured; an empty result drops it).
    struct Plan {
        platform::CaptureOptions capture;
        WavFormat fileFormat;
        std::function<platform::AudioBuffer(const platform::AudioBuffer&)> transform;
    };

    SoundServerCapture(platform::SoundServerOptions server, std::chrono::milliseconds stopGrace);

    const platform::SoundServerOptions& server() const { return server_; }
    void setSampleRate(double rate) { sampleRate_.store(rate); }
    // Chooses the source and formats; throws when capture cannot start.
    virtual Plan plan() = 0;

private:
    struct Session;

    platform::SoundServerOptions server_;
    std::chrono::milliseconds stopGrace_;
    std::atomic<double> sampleRate_{0};
    std::shared_ptr<Session> session_;
    std::unique_ptr<platform::AudioCaptureStream> stream_;
    std::optional<std::filesystem::path> currentURL_;
};

} // namespace vondrel
