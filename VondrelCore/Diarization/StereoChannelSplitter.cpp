/*
 * Writes each half of a stereo file to its own mono WAV file. split() checks the input, prepares
 * the folder and calls extractChannel() once per channel; that method converts block by block
 * through int16Sample(), so the recording is never held whole.
 */
#include "VondrelCore/Diarization/StereoChannelSplitter.h"

#include "Platform/Audio/AudioFile.h"
#include "Platform/Files/FileError.h"
#include "VondrelCore/Capture/WavFileWriter.h"
#include "VondrelCore/Diarization/StereoSplitError.h"

#include <cmath>
#include <stdexcept>
#include <vector>

namespace vondrel {

int16_t StereoChannelSplitter::int16Sample(float sample)
{
    // 0.5 becomes 16384, while 1.0 scales to 32768, one above the largest value, and is limited to
    // 32767. The limits come before the cast because converting an out-of-range float or NaN to an
    // integer is undefined.
    float scaled = sample * 32768.0f;
    if (std::isnan(scaled) || scaled >= 32767.0f)
        return 32767;
    if (scaled <= -32768.0f)
        return -32768;
    return static_cast<int16_t>(scaled);
}

std::pair<std::filesystem::path, std::filesystem::path> StereoChannelSplitter::split(
    const std::filesystem::path& input, const std::filesystem::path& folder) const
{
    int channels = 0;
    try {
        channels = platform::AudioFile(input).format().channelCount;
    } catch (const platform::AudioFileError& error) {
        if (error.kind() == platform::AudioFileError::Kind::noAudioStream)
            throw StereoSplitError::readerSetupFailed("No audio track");
        throw;
    }
    // Tested before the folder is touched, so a refused input leaves nothing behind on disk.
    if (channels != 2)
        throw StereoSplitError::notStereo();

    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
        throw platform::FileError(folder, "Cannot create the folder (" + error.message() + ")");
    auto left = folder / "left.wav";
    auto right = folder / "right.wav";
    // The error code is deliberately not examined here: on a first run there is no earlier file to
    // remove.
    std::filesystem::remove(left, error);
    std::filesystem::remove(right, error);

    extractChannel(0, input, left);
    extractChannel(1, input, right);
    return {left, right};
}

void StereoChannelSplitter::extractChannel(
    int channel, const std::filesystem::path& input, const std::filesystem::path& output) const
{
    // Each call opens the input anew, because the loop below reads to the end and the second
    // channel has to start from the beginning.
    platform::AudioFile audio(input);
    if (channel < 0 || channel >= audio.format().channelCount)
        throw std::invalid_argument("The audio file has no channel " + std::to_string(channel));
    WavFileWriter writer(output,
        {static_cast<uint32_t>(audio.format().sampleRate), 1, WavFormat::Encoding::int16});
    std::vector<int16_t> samples;
    for (;;) {
        auto buffer = audio.read(4096);
        if (buffer.empty())
            break;
        auto source = buffer.channel(channel);
        // Resized per block, as the last one is usually shorter and stale samples would otherwise
        // be written after it.
        samples.resize(source.size());
        for (size_t k = 0; k < source.size(); ++k)
            samples[k] = int16Sample(source[k]);
        writer.write(std::span<const int16_t>(samples));
    }
    writer.close();
}

} // namespace vondrel
