#pragma once

#include "Platform/Audio/AudioBuffer.h"
#include "Platform/Audio/AudioFormat.h"
#include "Platform/Audio/CaptureSource.h"
#include "Platform/Audio/SoundServerError.h"
#include "Platform/Audio/SoundServerOptions.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {

struct CaptureOptions {
    CaptureSource source = CaptureSource::defaultInput();
    // Frames per delivered buffer.
    int64_t framesPerBuffer = 4096;
    // None: the source's own rate and channel count. Given: the server
    // converts to it.
    std::optional<AudioFormat> format;
    // The stream's name as the server shows it.
    std::string streamName = "Recording";
    SoundServerOptions server;
};

// A recording from the sound server, as planar float buffers.
//
// Every buffer holds `framesPerBuffer` frames, except the last one, which
// holds what was captured after the last full buffer. Buffers reach
// `onBuffer` in capture order, all on one thread of the stream's own (never
// the caller's, never the server's), so a slow handler delays later buffers
// but loses none. Lost server data (an overrun) is filled with silence so
// the time line stays whole.
//
// `onEnd` runs once, on the same thread, after the last buffer: with no
// error after stop(), or with a SoundServerError when the stream ended on
// its own (its input removed, the server gone). A system-audio stream
// follows the default output to its new monitor instead of ending.
class AudioCaptureStream {
public:
    using BufferHandler = std::function<void(const AudioBuffer& buffer)>;
    using EndHandler = std::function<void(std::exception_ptr error)>;

    // Connects and starts recording; returns once the server delivers.
    // Throws SoundServerError: serverUnavailable (no server, or no answer
    // within the timeout), noInput (the default input is missing or only the
    // monitor of an output), noOutput (system audio without an output),
    // sourceNotFound (a named input), streamFailed.
    AudioCaptureStream(CaptureOptions options, BufferHandler onBuffer, EndHandler onEnd = {});
    // Stops.
    ~AudioCaptureStream();
    AudioCaptureStream(const AudioCaptureStream&) = delete;
    AudioCaptureStream& operator=(const AudioCaptureStream&) = delete;

    // The format of every buffer.
    const AudioFormat& format() const;
    // The server's name of the source recorded now.
    std::string sourceName() const;
    // False once stopped or ended.
    bool isRunning() const;

    // Ends the recording: everything the input captured up to the stop is
    // delivered (what the server still holds is waited for, up to the
    // timeout), then `onEnd`, and stop() returns after both (when called
    // from a handler it cannot wait for itself: the rest follows after the
    // handler returns). Idempotent.
    void stop();

private:
    struct Stream;
    std::shared_ptr<Stream> stream_;
};

} // namespace platform
