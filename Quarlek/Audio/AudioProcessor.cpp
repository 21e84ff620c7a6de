#include "Quarlek/Audio/AudioProcessor.h"

#include "Quarlek/Support/Logging.h"
#include "Quarlek/Support/WhisperError.h"

#include "Platform/Audio/AudioFile.h"
#include "Platform/Audio/AudioFormatConverter.h"
#include "Platform/Audio/DiskBackedAudioSampleSource.h"
#include "Platform/Values/NumberText.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <future>
#include <limits>

namespace quarlek {
namespace {

using platform::AudioBuffer;
using platform::AudioFile;
using platform::AudioFormat;
using platform::AudioFormatConverter;

constexpr int64_t kMaxFrameCount = std::numeric_limits<uint32_t>::max();

void requireExisting(const std::filesystem::path& path)
{
    std::error_code error;
    if (!std::filesystem::exists(path, error))
        throw WhisperError::loadAudioFailed("Resource path does not exist " + path.string());
}

float maxMagnitude(std::span<const float> samples)
{
    float peak = 0;
    for (float sample : samples)
        peak = std::max(peak, std::fabs(sample));
    return peak;
}

// Reads from the file's position up to `end`, at most `maxRead` frames at a
// time, reduces each chunk to one channel and feeds it through one converter,
// so the chunks join without seams. False after an error line.
bool convertRange(AudioFile& file, int64_t end, const AudioInputConfig::ChannelMode& mode, int64_t maxRead,
    AudioFormatConverter& converter, AudioBuffer& output)
{
    const double inputRate = file.format().sampleRate;
    while (file.position() < end) {
        const int64_t position = file.position();
        const int64_t reached = position + std::min(end - position, maxRead);
        Logging::debug("Resampling ", platform::fixedText(double(position) / inputRate, 2), "s - ",
            platform::fixedText(double(reached) / inputRate, 2), "s");
        AudioBuffer chunk;
        try {
            chunk = file.read(reached - position);
        } catch (const std::exception& error) {
            Logging::error("Error reading audio file: ", error.what());
            return false;
        }
        if (chunk.empty())
            break; // the file ends before its stated length
        auto mono = AudioProcessor::convertToMono(chunk, mode);
        if (!mono) {
            Logging::error("Failed to process audio channels");
            return false;
        }
        output.append(converter.convert(*mono));
    }
    return true;
}

void logBufferDetails(const char* what, double rate, int channels, int64_t frames)
{
    Logging::debug(what, " details - Sample Rate: ", platform::shortestText(rate), " Hz, Channel Count: ", channels,
        ", Frame Length: ", frames, ", Duration: ", platform::shortestText(double(frames) / rate), "s");
}

} // namespace

AudioBuffer AudioProcessor::loadAudio(const std::filesystem::path& path, const AudioInputConfig::ChannelMode& channelMode,
    std::optional<double> startTime, std::optional<double> endTime,
    std::optional<uint32_t> maxReadFrameSize)
{
    requireExisting(path);
    AudioFile file(path);
    return loadAudio(file, channelMode, startTime, endTime, maxReadFrameSize);
}

AudioBuffer AudioProcessor::loadAudio(AudioFile& file, const AudioInputConfig::ChannelMode& channelMode,
    std::optional<double> startTime, std::optional<double> endTime,
    std::optional<uint32_t> maxReadFrameSize)
{
    const double rate = file.format().sampleRate;
    const int channels = file.format().channelCount;
    const int64_t length = file.frameCount();
    if (length > kMaxFrameCount)
        throw WhisperError::loadAudioFailed("Audio file is too long");
    const double startSeconds = startTime.value_or(0.0);
    if (!std::isfinite(startSeconds) || (endTime && std::isnan(*endTime)))
        throw WhisperError::loadAudioFailed("Invalid audio time range");

    const int64_t startFrame = std::clamp<int64_t>(int64_t(std::max(0.0, startSeconds * rate)), 0, length);
    int64_t endFrame = length;
    if (endTime)
        endFrame = int64_t(std::clamp(*endTime * rate, 0.0, double(length)));
    const int64_t frameCount = std::max<int64_t>(0, endFrame - startFrame);

    file.seek(startFrame);
    AudioBuffer buffer;
    if (rate != sampleRate || channels != 1) {
        auto converted = resampleAudio(file, sampleRate, 1, channelMode, frameCount,
            maxReadFrameSize.value_or(1323000));
        if (!converted)
            throw WhisperError::loadAudioFailed("Failed to process audio buffer");
        buffer = std::move(*converted);
    } else {
        try {
            buffer = file.read(startFrame, startFrame + frameCount);
        } catch (const std::exception& error) {
            throw WhisperError::loadAudioFailed(std::string("Failed to read audio file: ") + error.what());
        }
    }

    logBufferDetails("Audio source", rate, channels, length);
    logBufferDetails("Audio buffer", buffer.sampleRate(), buffer.channelCount(), buffer.frameCount());
    Logging::debugMemoryUsage("After loadAudio function");
    return buffer;
}

std::optional<AudioBuffer> AudioProcessor::resampleAudio(AudioFile& file, double targetSampleRate, int targetChannelCount,
    const AudioInputConfig::ChannelMode& channelMode,
    std::optional<int64_t> frameCount, uint32_t maxReadFrameSize)
{
    const double inputRate = file.format().sampleRate;
    const int64_t start = file.position();
    const int64_t length = file.frameCount();
    const int64_t count = std::max<int64_t>(0, frameCount.value_or(length));
    const int64_t end = std::min(start + count, length);

    const AudioFormat target{targetSampleRate, targetChannelCount};
    if (!target.isValid()) {
        Logging::error("Failed to create output audio format");
        return std::nullopt;
    }
    Logging::debug("Resampling ", platform::fixedText(double(count) / inputRate, 2), " seconds of audio");
    const double exactCapacity = double(count) / inputRate * targetSampleRate;
    if (!(exactCapacity <= double(kMaxFrameCount)) || maxReadFrameSize == 0) {
        Logging::error("Failed to create output buffer");
        return std::nullopt;
    }
    const auto capacity = int64_t(exactCapacity);

    AudioFormatConverter converter(AudioFormat{inputRate, 1}, target);
    AudioBuffer output(target);
    output.reserve(capacity);
    if (!convertRange(file, end, channelMode, maxReadFrameSize, converter, output))
        return std::nullopt;
    output.append(converter.finish());
    // Each piece keeps its own truncated length, so consecutive pieces of a
    // file add up to the same count however it is cut.
    if (output.frameCount() > capacity)
        output.resize(capacity);
    return output;
}

void AudioProcessor::loadAudioInPieces(const std::filesystem::path& path, const AudioInputConfig::ChannelMode& channelMode,
    std::optional<double> startTime, std::optional<double> endTime, const PieceHandler& piece)
{
    requireExisting(path);
    AudioFile file(path);
    const double duration = double(file.frameCount()) / file.format().sampleRate;
    const double start = startTime.value_or(0.0);
    const double end = std::min(duration, endTime.value_or(duration));
    if (!std::isfinite(start) || std::isnan(end))
        throw WhisperError::loadAudioFailed("Invalid audio time range");

    const double rangeSamples = (end - start) * sampleRate;
    const int64_t expected = rangeSamples > 0 && rangeSamples < double(kMaxFrameCount) ? int64_t(rangeSamples) + 1 : 0;
    // Each piece goes through a converter of its own: the pieces' cuts are
    // part of the samples, and every way of loading a file cuts it alike.
    for (double pieceStart = start; pieceStart < end; pieceStart += pieceSeconds) {
        const double pieceEnd = std::min(end, pieceStart + pieceSeconds);
        const AudioBuffer buffer = loadAudio(file, channelMode, pieceStart, pieceEnd);
        if (buffer.channelCount() > 0)
            piece(buffer.channel(0), expected);
    }
}

std::vector<float> AudioProcessor::loadAudioAsFloatArray(const std::filesystem::path& path,
    const AudioInputConfig::ChannelMode& channelMode,
    std::optional<double> startTime, std::optional<double> endTime)
{
    std::vector<float> samples;
    loadAudioInPieces(path, channelMode, startTime, endTime, [&](std::span<const float> piece, int64_t expected) {
        // One allocation for the whole range: growing would copy it.
        if (samples.empty())
            samples.reserve(size_t(std::max<int64_t>(expected, int64_t(piece.size()))));
        samples.insert(samples.end(), piece.begin(), piece.end());
    });
    return samples;
}

platform::DiskBackedAudioSampleSource AudioProcessor::loadAudioAsSampleSource(const std::filesystem::path& path,
    const AudioInputConfig::ChannelMode& channelMode, std::optional<double> startTime, std::optional<double> endTime)
{
    std::optional<platform::SampleFileWriter> writer;
    loadAudioInPieces(path, channelMode, startTime, endTime, [&](std::span<const float> piece, int64_t) {
        if (!writer)
            writer.emplace("quarlek-samples-");
        writer->append(piece);
    });
    if (!writer)
        writer.emplace("quarlek-samples-");
    return writer->finish();
}

std::vector<AudioLoadResult> AudioProcessor::loadAudio(const std::vector<std::filesystem::path>& paths,
    const AudioInputConfig::ChannelMode& channelMode)
{
    std::vector<std::future<std::vector<float>>> loads;
    for (const auto& path : paths)
        loads.push_back(std::async(std::launch::async,
            [path, channelMode] { return loadAudioAsFloatArray(path, channelMode, 0.0); }));
    std::vector<AudioLoadResult> results;
    for (auto& load : loads) {
        AudioLoadResult result;
        try {
            result.samples = load.get();
        } catch (...) {
            result.error = std::current_exception();
        }
        results.push_back(std::move(result));
    }
    return results;
}

AudioBuffer AudioProcessor::loadAudioAsync(const std::filesystem::path& path)
{
    return loadAudio(path, AudioInputConfig::SumChannels{});
}

std::optional<AudioBuffer> AudioProcessor::convertToMono(const AudioBuffer& buffer, const AudioInputConfig::ChannelMode& mode)
{
    const int channels = buffer.channelCount();
    if (channels < 2)
        return buffer;
    AudioBuffer mono(AudioFormat{buffer.sampleRate(), 1}, buffer.frameCount());
    auto out = mono.channel(0);
    auto copyChannel = [&](int index) {
        const auto source = buffer.channel(index);
        std::copy(source.begin(), source.end(), out.begin());
    };

    if (const auto* specific = std::get_if<AudioInputConfig::SpecificChannel>(&mode)) {
        copyChannel(specific->index >= 0 && specific->index < channels ? int(specific->index) : 0);
        return mono;
    }
    const auto& list = std::get<AudioInputConfig::SumChannels>(mode).channels;
    std::vector<int> chosen;
    if (list) {
        for (int64_t index : *list)
            if (index >= 0 && index < channels)
                chosen.push_back(int(index));
        if (chosen.empty()) {
            copyChannel(0);
            Logging::debug("No valid channel indices provided, defaulting to first channel");
            return mono;
        }
    } else {
        for (int index = 0; index < channels; ++index)
            chosen.push_back(index);
    }
    float peak = 0;
    for (int index : chosen) {
        peak = std::max(peak, maxMagnitude(buffer.channel(index)));
        const auto source = buffer.channel(index);
        for (std::size_t i = 0; i < source.size(); ++i)
            out[i] += source[i];
    }
    const float scale = peak / std::max(maxMagnitude(out), 0.0001f);
    for (float& sample : out)
        sample *= scale;
    return mono;
}

std::optional<AudioBuffer> AudioProcessor::resampleAudio(const AudioBuffer& buffer, double targetSampleRate, int targetChannelCount)
{
    const AudioFormat target{targetSampleRate, targetChannelCount};
    if (!target.isValid()) {
        Logging::error("Failed to create output audio format");
        return std::nullopt;
    }
    std::optional<AudioFormatConverter> converter;
    try {
        converter.emplace(buffer.format(), target);
    } catch (const std::exception&) {
        Logging::error("Failed to create audio converter");
        return std::nullopt;
    }
    try {
        return resampleBuffer(buffer, *converter);
    } catch (const WhisperError& error) {
        Logging::error("Failed to resample buffer: ", error.what());
        return std::nullopt;
    }
}

AudioBuffer AudioProcessor::resampleBuffer(const AudioBuffer& buffer, AudioFormatConverter& converter)
{
    const double exact = converter.target().sampleRate * double(buffer.frameCount()) / converter.source().sampleRate;
    double capacity = exact;
    if (exact != std::trunc(exact)) {
        capacity = std::max(1.0, std::nearbyint(exact)); // halves to even
        Logging::debug("Rounding buffer frame capacity from ", platform::shortestText(exact), " to ",
            platform::shortestText(capacity), " to better fit new sample rate");
    }
    if (!(capacity <= double(kMaxFrameCount)))
        throw WhisperError::audioProcessingFailed("Failed to create converted buffer");
    try {
        AudioBuffer output = converter.convert(buffer);
        output.append(converter.finish());
        output.resize(int64_t(capacity));
        return output;
    } catch (const std::exception& error) {
        throw WhisperError::audioProcessingFailed(std::string("Error converting audio: ") + error.what());
    }
}

std::vector<float> AudioProcessor::convertBufferToArray(AudioBuffer& buffer, int64_t chunkSize)
{
    if (buffer.channelCount() < 1)
        return {};
    auto channel = buffer.channel(0);
    const auto step = std::size_t(chunkSize > 0 ? chunkSize : std::max<int64_t>(1, int64_t(channel.size())));
    std::vector<float> samples;
    samples.reserve(channel.size());
    for (std::size_t offset = 0; offset < channel.size(); offset += step) {
        const std::size_t count = std::min(step, channel.size() - offset);
        samples.insert(samples.end(), channel.begin() + offset, channel.begin() + offset + count);
        std::fill_n(channel.begin() + offset, count, 0.0f);
    }
    return samples;
}

std::optional<platform::MultiArray> AudioProcessor::padOrTrimAudio(const std::vector<float>& samples,
    int64_t startIndex, int64_t length, bool)
{
    if (startIndex < 0 || startIndex >= int64_t(samples.size()) || length <= 0) {
        Logging::error("startIndex is outside the buffer size");
        return std::nullopt;
    }
    platform::MultiArray window({length}, platform::MultiArrayDataType::float32);
    const int64_t count = std::min(length, int64_t(samples.size()) - startIndex);
    std::copy_n(samples.begin() + startIndex, count, window.data<float>());
    return window;
}

std::optional<WaveformImage> AudioProcessor::createWaveformImage(const std::vector<float>& samples, double width, double height)
{
    if (!(width >= 1 && height >= 1 && std::trunc(width) * std::trunc(height) <= double(samples.size())))
        return std::nullopt;
    WaveformImage image{int64_t(width), int64_t(height), {}};
    const auto bytes = std::size_t(image.width * image.height) * sizeof(float);
    image.pixels.resize(bytes);
    std::memcpy(image.pixels.data(), samples.data(), bytes);
    return image;
}

} // namespace quarlek
