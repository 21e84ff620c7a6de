/*
 * Resamples pieces through one retained platform converter and records the rate in sourceRate_
 * once a piece has gone through it. A rate change calls finish() first, which hands back the tail
 * and, through reset(), clears both converter_ and sourceRate_. Pieces at the target rate bypass
 * the converter and do not set sourceRate_.
 */
#include "ZerrantAudio/Audio/StreamingAudioConverter.h"

#include "ZerrantAudio/Audio/AudioConverterError.h"

#include "Platform/Audio/AudioFormatConverter.h"

namespace zerrant {

using platform::AudioBuffer;
using platform::AudioFormat;

namespace {

std::vector<float> monoSamples(AudioBuffer buffer)
{
    if (buffer.empty() || buffer.channelCount() < 1)
        return {};
    return std::move(buffer.takeChannels().front());
}

} // namespace

StreamingAudioConverter::StreamingAudioConverter(double targetRate)
    : targetRate_(targetRate)
{
}

// Defined here because deleting the converter needs its full type, which the header only
// forward-declares.
StreamingAudioConverter::~StreamingAudioConverter() = default;
StreamingAudioConverter::StreamingAudioConverter(StreamingAudioConverter&&) noexcept = default;
StreamingAudioConverter& StreamingAudioConverter::operator=(StreamingAudioConverter&&) noexcept = default;

std::vector<float> StreamingAudioConverter::convert(std::span<const float> samples, double sourceRate)
{
    std::vector<float> result;
    // An empty optional means there is no earlier signal to end. With target 16000, 44100 then
    // 48000 returns the 44100 tail before the first 48000 output.
    if (sourceRate_ && *sourceRate_ != sourceRate)
        result = finish();
    if (sourceRate == targetRate_) {
        result.insert(result.end(), samples.begin(), samples.end());
        return result;
    }
    if (samples.empty())
        return result;
    // Checked after the pass-through and empty cases, so an invalid rate is reported only when
    // there are samples to resample.
    if (!AudioFormat{sourceRate, 1}.isValid())
        throw AudioConverterError::failedToCreateSourceFormat();
    auto converted = withConverterErrors([&] {
        if (!converter_)
            converter_ = std::make_unique<platform::AudioFormatConverter>(AudioFormat{sourceRate, 1}, AudioFormat{targetRate_, 1});
        return monoSamples(converter_->convert(AudioBuffer::mono(sourceRate, {samples.begin(), samples.end()})));
    });
    sourceRate_ = sourceRate;
    result.insert(result.end(), converted.begin(), converted.end());
    return result;
}

std::vector<float> StreamingAudioConverter::finish()
{
    if (!converter_) {
        sourceRate_.reset();
        return {};
    }
    auto tail = withConverterErrors([&] { return monoSamples(converter_->finish()); });
    reset();
    return tail;
}

void StreamingAudioConverter::reset()
{
    converter_.reset();
    sourceRate_.reset();
}

} // namespace zerrant
