/*
 * Converts an audio file to one channel at a target rate and returns it as a disk-backed source
 * with the seconds it took. The order is fixed: open the file, check the formats, count frames,
 * cut the pieces, size the store from them, convert into it, then finish it. Read failures are
 * wrapped close to the read and other standard exceptions at the end, while cancellation passes
 * through both unchanged.
 */
#include "ZerrantAudio/Audio/AudioSourceFactory.h"

#include "ZerrantAudio/Audio/AudioSourceError.h"

#include "Platform/Audio/AudioFile.h"
#include "Platform/Audio/AudioFileError.h"
#include "Platform/Audio/AudioPieces.h"
#include "Platform/Audio/SampleStore.h"
#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Concurrency/ElapsedSeconds.h"
#include "Platform/ML/ModelThreads.h"
#include "Platform/Values/NumberText.h"

#include <chrono>
#include <optional>
#include <span>
#include <stdexcept>

namespace zerrant {

namespace {

constexpr int64_t inputFrames = 16384;
constexpr const char* temporaryPrefix = "zerrantaudio-streaming-";

// A failure to read is one of the conversion's own.
template <typename Read>
auto reading(Read read)
{
    // Handlers are tried in order, so cancellation comes first and leaves unwrapped even if it is
    // a std::exception.
    try {
        return read();
    } catch (const platform::CancellationError&) {
        throw;
    } catch (const std::exception& error) {
        // As an AudioSourceError this passes the outer handlers in makeDiskBackedSource as it is,
        // without gaining a second prefix.
        throw AudioSourceError(std::string("Failed while reading audio: ") + error.what());
    }
}

platform::AudioBuffer readingBlocks(platform::AudioFile& file, int64_t frames)
{
    return reading([&] { return file.read(frames); });
}

// Counting the frames of a file that does not state them decodes it.
int64_t readingFrameCount(platform::AudioFile& file)
{
    return reading([&] { return file.frameCount(); });
}

} // namespace

std::filesystem::path AudioSourceFactory::makeStreamingTempURL()
{
    return platform::SampleFileWriter::temporaryPath(temporaryPrefix);
}

int AudioSourceFactory::createPrivateFile(const std::filesystem::path& path)
{
    return platform::SampleFileWriter::createPrivateFile(path);
}

std::pair<DiskBackedAudioSampleSource, double> AudioSourceFactory::makeDiskBackedSource(
    const std::filesystem::path& file, int64_t targetSampleRate) const
{
    const auto started = std::chrono::steady_clock::now();
    try {
        platform::AudioFile audio(file);
        const platform::AudioFormat source = audio.format();
        const platform::AudioFormat output{static_cast<double>(targetSampleRate), 1};

        if (!source.isValid() || !output.isValid())
            throw AudioSourceError("Unsupported audio format " + platform::shortestText(source.sampleRate) + "Hz×"
                + std::to_string(source.channelCount) + "ch; failed to create converter");
        logger_.debug("Streaming conversion " + platform::shortestText(source.sampleRate) + "Hz×"
            + std::to_string(source.channelCount) + "ch → " + platform::shortestText(output.sampleRate) + "Hz×"
            + std::to_string(output.channelCount) + "ch");

        // The pieces every stage cuts a file into, each through a converter
        // of its own that also mixes the channels, side by side.
        const platform::PieceConversion how{.source = source, .target = output, .blockFrames = inputFrames, .readBlock = readingBlocks};
        // The frame count must be known before anything is converted, because the store's size
        // comes from the last piece.
        const auto pieces = platform::AudioPieces::cut(readingFrameCount(audio), 0, std::nullopt, how);
        // The temporary folder, else the cache folder, else memory (which
        // the user is told of).
        std::optional<platform::SampleStore> samples;
        try {
            // The last piece's end is the total: offset 160000 plus 80000 samples asks for 240000.
            // back() on an empty vector is undefined, so no pieces means 0.
            samples.emplace(temporaryPrefix, pieces.empty() ? 0 : pieces.back().offset + pieces.back().samples);
        } catch (const platform::AudioFileError& error) {
            // Other standard exceptions, such as std::bad_alloc, miss this message and get the
            // general one below.
            throw AudioSourceError(std::string("Failed to create temporary audio buffer: ") + error.what());
        }
        platform::SampleStore& store = *samples;
        // Blocks arrive with their own offset, so pieces converted side by side need not finish in
        // order.
        platform::AudioPieces::convert(audio, pieces, how, platform::modelThreadCount(),
            [&store](int64_t offset, std::span<const float> converted) { store.write(offset, converted); });

        // A float sample takes 4 bytes, so 16000 samples are logged as 64000.
        logger_.debug("Streaming audio temp file size=" + std::to_string(samples->sampleCount() * 4) + " bytes");
        logger_.debug("Streaming audio total samples=" + std::to_string(samples->sampleCount()));
        DiskBackedAudioSampleSource result = samples->finish();
        const double seconds = platform::secondsSince(started);
        return {std::move(result), seconds};
    } catch (const AudioSourceError&) {
        // Rethrown without being logged here; the log entry below is for errors that still need
        // wrapping.
        throw;
    } catch (const platform::CancellationError&) {
        throw;
    } catch (const std::exception& error) {
        const std::string message = std::string("Streaming audio source creation failed: ") + error.what();
        logger_.error(message);
        throw AudioSourceError(message);
    }
}

} // namespace zerrant
