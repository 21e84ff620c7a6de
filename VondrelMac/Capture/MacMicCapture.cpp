/*
 * Plans a microphone recording: it lists the inputs afresh, picks one and makes the stream and the
 * WAV file share that input's format. The base class calls plan() at each start, before it touches
 * the disk, so an error thrown here leaves no file behind.
 */
#include "VondrelMac/Capture/MacMicCapture.h"

#include "Platform/Audio/AudioSourceWatcher.h"
#include "VondrelCore/Capture/AudioCaptureError.h"

#include <algorithm>
#include <chrono>

namespace vondrel {

MacMicCapture::MacMicCapture(platform::SoundServerOptions server)
    : SoundServerCapture(std::move(server), std::chrono::milliseconds(100))
{
    // Until the first start tells the input's own rate.
    setSampleRate(44100);
}

SoundServerCapture::Plan MacMicCapture::plan()
{
    auto sources = platform::listAudioInputSources(server());
    auto chosen = sources.end();
    if (preferredDeviceID_) {
        chosen = std::find_if(sources.begin(), sources.end(),
            [&](const platform::AudioInputSource& source) { return source.index == *preferredDeviceID_; });
    }
    // Reached without a preference or when the preferred input is gone: with 7 preferred but
    // unplugged and 3 the default, 3 is recorded. The picker's chosenDevice() would give none in
    // that case.
    if (chosen == sources.end()) {
        chosen = std::find_if(sources.begin(), sources.end(),
            [](const platform::AudioInputSource& source) { return source.isDefault; });
    }
    if (chosen == sources.end() || !chosen->format.isValid())
        throw AudioCaptureError::configurationFailed("invalid input format");

    setSampleRate(chosen->format.sampleRate);
    Plan plan;
    plan.capture.source = platform::CaptureSource::named(chosen->name);
    plan.capture.framesPerBuffer = framesPerBuffer;
    // The input's own format, fixed now so the file matches every buffer.
    plan.capture.format = chosen->format;
    plan.capture.streamName = "Microphone";
    plan.capture.server = server();
    plan.fileFormat = {static_cast<uint32_t>(chosen->format.sampleRate),
        static_cast<uint16_t>(chosen->format.channelCount), WavFormat::Encoding::float32};
    return plan;
}

} // namespace vondrel
