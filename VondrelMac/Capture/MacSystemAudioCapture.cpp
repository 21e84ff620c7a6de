/*
 * Plans a recording of the default output's monitor, captured in stereo and reduced to mono before
 * it reaches the file or the live consumer.
 */
#include "VondrelMac/Capture/MacSystemAudioCapture.h"

#include <chrono>

namespace vondrel {

MacSystemAudioCapture::MacSystemAudioCapture(platform::SoundServerOptions server)
    : SoundServerCapture(std::move(server), std::chrono::milliseconds(150))
{
    setSampleRate(rate);
}

platform::AudioBuffer MacSystemAudioCapture::downmixToMono(const platform::AudioBuffer& buffer)
{
    if (buffer.channelCount() != 2)
        return buffer;
    // Left 0.5 and right 0.1 become one sample of 0.3; the frame count and rate stay the same.
    return platform::AudioBuffer::mono(buffer.sampleRate(), buffer.mixedToMono());
}

SoundServerCapture::Plan MacSystemAudioCapture::plan()
{
    // Every recording starts unpaused, whatever the last one ended in.
    setPaused(false);
    Plan plan;
    plan.capture.source = platform::CaptureSource::systemAudio();
    plan.capture.framesPerBuffer = framesPerBuffer;
    plan.capture.format = platform::AudioFormat{rate, 2};
    plan.capture.streamName = "System Audio";
    plan.capture.server = server();
    // One channel here against two captured: the transform below must stay, or interleaved stereo
    // would be written into a mono file.
    plan.fileFormat = {static_cast<uint32_t>(rate), 1, WavFormat::Encoding::float32};
    plan.transform = &MacSystemAudioCapture::downmixToMono;
    return plan;
}

} // namespace vondrel
