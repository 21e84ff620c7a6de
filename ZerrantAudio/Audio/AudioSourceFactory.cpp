#include "ZerrantAudio/Audio/AudioSourceFactory.h"

#include "ZerrantAudio/Audio/AudioSourceError.h"

#include "Platform/Audio/AudioFile.h"
#include "Platform/Audio/AudioFileError.h"
#include "Platform/Audio/AudioFormatConverter.h"
#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Concurrency/ElapsedSeconds.h"
#include "Platform/Values/NumberText.h"

#include <chrono>
#include <optional>
#include <stdexcept>

namespace zerrant {

namespace {

constexpr int64_t inputFrames = 16384;
constexpr const char* temporaryPrefix = "zerrantaudio-streaming-";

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

        std::optional<platform::SampleFileWriter> samples;
        try {
            samples.emplace(temporaryPrefix);
        } catch (const platform::AudioFileError& error) {
            throw AudioSourceError("Failed to create temporary audio buffer at " + error.path().string());
        }

        std::optional<platform::AudioFormatConverter> converter;
        try {
            converter.emplace(source, output);
        } catch (const std::invalid_argument&) {
            throw AudioSourceError("Unsupported audio format " + platform::shortestText(source.sampleRate) + "Hz×"
                + std::to_string(source.channelCount) + "ch; failed to create converter");
        }
        logger_.debug("Streaming conversion " + platform::shortestText(source.sampleRate) + "Hz×"
            + std::to_string(source.channelCount) + "ch → " + platform::shortestText(output.sampleRate) + "Hz×"
            + std::to_string(output.channelCount) + "ch");

        for (bool ended = false; !ended;) {
            platform::AudioBuffer block;
            try {
                block = audio.read(inputFrames);
            } catch (const platform::CancellationError&) {
                throw;
            } catch (const std::exception& error) {
                throw AudioSourceError(std::string("Failed while reading audio: ") + error.what());
            }
            ended = block.empty();
            const platform::AudioBuffer converted = ended ? converter->finish() : converter->convert(block);
            if (!converted.empty())
                samples->append(converted.channel(0));
        }

        logger_.debug("Streaming audio temp file size=" + std::to_string(samples->sampleCount() * 4) + " bytes");
        logger_.debug("Streaming audio total samples=" + std::to_string(samples->sampleCount()));
        DiskBackedAudioSampleSource result = samples->finish();
        const double seconds = platform::secondsSince(started);
        return {std::move(result), seconds};
    } catch (const AudioSourceError&) {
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
