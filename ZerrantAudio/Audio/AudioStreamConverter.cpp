/*
 * Keeps one platform converter alive across convert() calls, built on the first piece that needs
 * resampling and dropped by finish() or reset(). sourceRate_ has meaning only while converter_
 * exists, so the pointer alone tells whether a signal is in progress. Conversion and the final
 * flush both run inside withConverterErrors.
 */
#include "ZerrantAudio/Audio/AudioStreamConverter.h"

#include "ZerrantAudio/Audio/AudioConverterError.h"

#include "Platform/Audio/AudioBuffer.h"
#include "Platform/Audio/AudioFormatConverter.h"

namespace zerrant {

namespace {

std::vector<float> monoSamples(platform::AudioBuffer buffer)
{
    if (buffer.empty() || buffer.channelCount() < 1)
        return {};
    return std::move(buffer.takeChannels().front());
}

} // namespace

AudioStreamConverter::AudioStreamConverter(double targetRate)
    : targetRate_(targetRate)
{
}

// Defaulted here, where AudioFormatConverter is a complete type; the header only declares it, and
// unique_ptr needs the full type to delete it.
AudioStreamConverter::~AudioStreamConverter() = default;
AudioStreamConverter::AudioStreamConverter(AudioStreamConverter&&) noexcept = default;
AudioStreamConverter& AudioStreamConverter::operator=(AudioStreamConverter&&) noexcept = default;

std::vector<float> AudioStreamConverter::convert(std::span<const float> samples, double sourceRate)
{
    std::vector<float> result;
    // Runs before the empty check, so even an empty piece at a new rate flushes the old tail. At a
    // 16000 target, 48000 then 16000 returns the 48000 tail followed by the untouched samples.
    if (converter_ && sourceRate != sourceRate_)
        result = finish();
    if (samples.empty())
        return result;
    if (sourceRate == targetRate_) {
        result.insert(result.end(), samples.begin(), samples.end());
        return result;
    }
    const platform::AudioFormat source{sourceRate, 1};
    if (!source.isValid())
        throw AudioConverterError::failedToCreateSourceFormat();
    auto converted = withConverterErrors([&] {
        if (!converter_) {
            converter_ = std::make_unique<platform::AudioFormatConverter>(source, platform::AudioFormat{targetRate_, 1});
            sourceRate_ = sourceRate;
        }
        return monoSamples(converter_->convert(platform::AudioBuffer::mono(sourceRate, {samples.begin(), samples.end()})));
    });
    if (result.empty())
        return converted;
    result.insert(result.end(), converted.begin(), converted.end());
    return result;
}

std::vector<float> AudioStreamConverter::finish()
{
    if (!converter_)
        return {};
    auto tail = withConverterErrors([&] { return monoSamples(converter_->finish()); });
    converter_.reset();
    return tail;
}

void AudioStreamConverter::reset() { converter_.reset(); }

} // namespace zerrant
