/*
 * Files, buffers and sample arrays all come out as mono floats. Files are mixed to mono while
 * being read, so together with sample arrays they reach convertBuffer() with one channel and take
 * the platform converter; only buffers handed in with three or more channels take the manual path.
 * Audio already at the target skips conversion. A separate function packs samples into WAV bytes.
 */
#include "ZerrantAudio/Audio/AudioConverter.h"

#include "ZerrantAudio/Audio/AudioConverterError.h"

#include "Platform/Audio/AudioFile.h"
#include "Platform/Audio/AudioFormatConverter.h"
#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Values/NumberText.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace zerrant {

using platform::AudioBuffer;
using platform::AudioFormat;

namespace {

std::vector<float> firstChannel(const AudioBuffer& buffer)
{
    if (buffer.empty() || buffer.channelCount() < 1)
        return {};
    const auto channel = buffer.channel(0);
    return {channel.begin(), channel.end()};
}

// A mono format at a rate, or failedToCreateSourceFormat.
AudioFormat monoFormat(double rate)
{
    const AudioFormat format{rate, 1};
    if (!format.isValid())
        throw AudioConverterError::failedToCreateSourceFormat();
    return format;
}

} // namespace

AudioConverter::AudioConverter(std::optional<AudioFormat> targetFormat, bool debug)
    : targetFormat_(targetFormat.value_or(AudioFormat::speech()))
    , debug_(debug)
{
}

AudioConverter AudioConverter::withSampleRate(double sampleRate, bool debug)
{
    return AudioConverter(monoFormat(sampleRate), debug);
}

// Compares the whole format, not just the rate.
bool AudioConverter::matchesTargetFormat(const AudioFormat& format) const { return format == targetFormat_; }

std::vector<float> AudioConverter::resampleAudioFile(const std::filesystem::path& path) const
{
    platform::AudioFile file(path);
    // The count is clamped because it is cast to an unsigned size for the reservation.
    return resampledMono(file, std::max<int64_t>(file.frameCount(), 0), std::nullopt);
}

std::vector<float> AudioConverter::resampleAudioFileHead(const std::filesystem::path& path, double seconds) const
{
    platform::AudioFile file(path);
    // A tenth of a second more, so the resampler's filter has settled at the cut.
    const double frames = std::ceil(file.format().sampleRate * (std::max(seconds, 0.0) + 0.1));
    // The frame count serves as both reservation and read limit. Two seconds at 48 kHz read about
    // 100800 frames, of which 32000 samples remain at a 16 kHz target.
    auto samples = resampledMono(file, static_cast<int64_t>(frames), static_cast<int64_t>(frames));
    const double kept = std::floor(targetFormat_.sampleRate * std::max(seconds, 0.0));
    // A file shorter than asked for is returned as it is, without padding.
    if (kept < static_cast<double>(samples.size()))
        samples.resize(static_cast<size_t>(kept));
    return samples;
}

std::vector<float> AudioConverter::resampledMono(platform::AudioFile& file, int64_t expectedFrames, std::optional<int64_t> limit) const
{
    const double rate = file.format().sampleRate;
    const auto blockFrames = std::max<int64_t>(static_cast<int64_t>(rate), 4096);
    std::vector<float> samples;
    samples.reserve(static_cast<size_t>(expectedFrames));
    // There is one mono sample per frame, so the vector's size is also the number of frames read
    // so far. With a limit of 100800 at 48 kHz, full reads take 48000, 48000 and then 4800 frames.
    while (!limit || static_cast<int64_t>(samples.size()) < *limit) {
        const auto wanted = limit ? std::min(blockFrames, *limit - static_cast<int64_t>(samples.size())) : blockFrames;
        const AudioBuffer block = file.read(wanted);
        if (block.empty())
            break;
        const auto mono = block.mixedToMono();
        samples.insert(samples.end(), mono.begin(), mono.end());
    }
    if (samples.empty())
        return {};
    // Converting the joined samples once, not block by block, keeps the resampler's filter from
    // restarting at each block edge.
    if (rate != targetFormat_.sampleRate)
        return resample(samples, rate, targetFormat_.sampleRate);
    return samples;
}

std::vector<float> AudioConverter::resampleBuffer(const AudioBuffer& buffer) const
{
    if (matchesTargetFormat(buffer.format()))
        return firstChannel(buffer);
    return convertBuffer(buffer, targetFormat_);
}

std::vector<float> AudioConverter::resample(std::span<const float> samples, double sourceRate) const
{
    if (samples.empty() || sourceRate == targetFormat_.sampleRate)
        return {samples.begin(), samples.end()};
    return resample(samples, sourceRate, targetFormat_.sampleRate);
}

std::vector<float> AudioConverter::resample(std::span<const float> samples, double sourceRate,
    double destinationRate) const
{
    const AudioFormat source = monoFormat(sourceRate);
    const AudioFormat destination = monoFormat(destinationRate);
    // The buffer has one channel, so convertBuffer() does not turn to manualResample() here.
    return convertBuffer(AudioBuffer::mono(source.sampleRate, {samples.begin(), samples.end()}), destination);
}

std::vector<float> AudioConverter::convertBuffer(const AudioBuffer& buffer, const AudioFormat& destination) const
{
    // The channel count alone decides the path, even when the rates are equal and only mixing is
    // left to do.
    if (buffer.channelCount() >= 3) {
        auto result = manualResample(buffer, destination.sampleRate);
        if (debug_)
            logger_.debug("Manual resampling: " + std::to_string(buffer.channelCount()) + " channels → mono, "
                + platform::shortestText(buffer.sampleRate()) + "Hz → " + platform::shortestText(destination.sampleRate) + "Hz");
        return result;
    }
    const std::vector<float> result = withConverterErrors([&] {
        // A new converter for each call means no filter state carries over from one buffer to the
        // next.
        platform::AudioFormatConverter converter(buffer.format(), AudioFormat{destination.sampleRate, 1});
        auto converted = firstChannel(converter.convert(buffer));
        // The converter may still hold samples in its filter after convert(); without finish() the
        // end of the audio would be missing.
        const auto tail = firstChannel(converter.finish());
        converted.insert(converted.end(), tail.begin(), tail.end());
        return converted;
    });
    // The frame count is tested because the logged ratio divides by it.
    if (debug_ && buffer.frameCount() > 0)
        logger_.debug("Audio conversion: " + std::to_string(buffer.frameCount()) + " samples → "
            + std::to_string(result.size()) + " samples, ratio: "
            + platform::shortestText(static_cast<double>(result.size()) / static_cast<double>(buffer.frameCount())));
    return result;
}

std::vector<float> AudioConverter::manualResample(const AudioBuffer& buffer, double destinationRate)
{
    const int channels = buffer.channelCount();
    const int64_t n = buffer.frameCount();
    // Must come before the scale, which divides by the channel count.
    if (channels < 1)
        throw AudioConverterError::failedToCreateBuffer();
    const float scale = 1.0f / static_cast<float>(channels);
    std::vector<float> mono(static_cast<size_t>(n), 0.0f);
    for (int64_t i = 0; i < n; ++i) {
        float sum = 0;
        for (int c = 0; c < channels; ++c)
            sum += buffer.channel(c)[static_cast<size_t>(i)];
        mono[static_cast<size_t>(i)] = scale * sum;
    }
    if (buffer.sampleRate() == destinationRate)
        return mono;
    const double step = buffer.sampleRate() / destinationRate;
    const auto m = static_cast<int64_t>(static_cast<double>(n) / step);
    std::vector<float> out(static_cast<size_t>(std::max<int64_t>(m, 0)));
    for (int64_t i = 0; i < m; ++i) {
        // At 24 kHz to 16 kHz the step is 1.5, so output 1 reads position 1.5: j is 1, f is 0.5,
        // and the result is the mean of samples 1 and 2.
        const double position = step * static_cast<double>(i);
        const auto j = static_cast<int64_t>(position);
        const auto f = static_cast<float>(position - static_cast<double>(j));
        float value = 0;
        // The last sample has no right neighbour and is used alone. When doubling the rate of 4
        // samples, output 7 reads position 3.5 and repeats sample 3.
        if (j < n - 1)
            value = (1 - f) * mono[static_cast<size_t>(j)] + mono[static_cast<size_t>(j + 1)] * f;
        else if (j < n)
            value = mono[static_cast<size_t>(j)];
        out[static_cast<size_t>(i)] = value;
    }
    return out;
}

namespace AudioWAV {

std::vector<uint8_t> data(std::span<const float> samples, double sampleRate)
{
    float peak = 0;
    bool any = false;
    for (float x : samples)
        if (std::isfinite(x)) {
            peak = std::max(peak, std::abs(x));
            any = true;
        }
    if (!any)
        peak = samples.empty() ? 1 : 0;

    const auto dataSize = static_cast<uint32_t>(2 * samples.size());
    std::vector<uint8_t> bytes;
    // The header takes 44 bytes: 12 for the RIFF part, 24 for the format chunk and 8 for the data
    // chunk's name and size.
    bytes.reserve(44 + dataSize);
    auto text = [&](const char* four) { bytes.insert(bytes.end(), four, four + 4); };
    auto u32 = [&](uint32_t v) {
        // Shifting out the low byte first gives the little-endian order WAV requires, whatever the
        // machine's own order.
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto u16 = [&](uint16_t v) {
        bytes.push_back(static_cast<uint8_t>(v));
        bytes.push_back(static_cast<uint8_t>(v >> 8));
    };
    text("RIFF");
    // The RIFF size leaves out its own 8-byte start, hence 36 and not 44: three samples make 6
    // data bytes and a size of 42.
    u32(36 + dataSize);
    text("WAVE");
    text("fmt ");
    u32(16);
    // Format tag 1 is PCM; the next 1 is the channel count.
    u16(1);
    u16(1);
    u32(static_cast<uint32_t>(sampleRate));
    // Bytes per second, at two bytes a sample; the block size of 2 and the 16 bits that follow
    // must agree with it.
    u32(static_cast<uint32_t>(sampleRate * 2));
    u16(2);
    u16(16);
    text("data");
    u32(dataSize);
    for (float x : samples) {
        // Non-finite values go first, as a NaN would survive the division. A peak of 0 means that
        // the finite samples are all silent, and dividing by it would make them NaN.
        if (!std::isfinite(x))
            x = 0;
        else if (peak > 0)
            x /= peak;
        // The cast truncates towards zero: 0.5 becomes 16383. Full scale is symmetric, with -1
        // written as -32767.
        const auto value = x >= 1 ? int16_t{32767} : static_cast<int16_t>(std::max(x, -1.0f) * 32767);
        u16(static_cast<uint16_t>(value));
    }
    return bytes;
}

} // namespace AudioWAV

} // namespace zerrant
