#include "ZerrantAudio/Audio/AudioSourceFactory.h"

#include "ZerrantAudio/Audio/AudioSourceError.h"

#include "Platform/Audio/AudioFile.h"
#include "Platform/Audio/AudioFormatConverter.h"
#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Concurrency/ElapsedSeconds.h"
#include "Platform/Values/NumberText.h"
#include "Platform/Values/Uuid.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zerrant {

namespace {

constexpr int64_t inputFrames = 16384;

// The temporary file while it is written: closed and removed unless released.
struct TemporaryFile {
    std::filesystem::path path;
    int fd = -1;
    ~TemporaryFile()
    {
        if (fd >= 0) {
            ::close(fd);
            ::unlink(path.c_str());
        }
    }
    int release() { return std::exchange(fd, -1); }
};

std::string systemError(const std::string& what) { return what + ": " + std::strerror(errno); }

void writeAll(int fd, const float* samples, size_t count)
{
    const auto* bytes = reinterpret_cast<const char*>(samples);
    size_t left = count * sizeof(float);
    while (left > 0) {
        const ssize_t written = ::write(fd, bytes, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            throw std::runtime_error(systemError("write failed"));
        bytes += written;
        left -= static_cast<size_t>(written);
    }
}

} // namespace

std::filesystem::path AudioSourceFactory::makeStreamingTempURL()
{
    const char* folder = std::getenv("TMPDIR");
    const std::filesystem::path base = folder && *folder ? folder : "/tmp";
    return base / ("zerrantaudio-streaming-" + platform::Uuid::random().toString() + ".raw");
}

int AudioSourceFactory::createPrivateFile(const std::filesystem::path& path)
{
    const int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0 && ::fchmod(fd, 0600) != 0) {
        ::close(fd);
        ::unlink(path.c_str());
        return -1;
    }
    return fd;
}

std::pair<DiskBackedAudioSampleSource, double> AudioSourceFactory::makeDiskBackedSource(
    const std::filesystem::path& file, int64_t targetSampleRate) const
{
    const auto started = std::chrono::steady_clock::now();
    TemporaryFile temporary;
    int64_t written = 0;
    try {
        platform::AudioFile audio(file);
        const platform::AudioFormat source = audio.format();
        const platform::AudioFormat output{static_cast<double>(targetSampleRate), 1};

        temporary.path = makeStreamingTempURL();
        temporary.fd = createPrivateFile(temporary.path);
        if (temporary.fd < 0)
            throw AudioSourceError("Failed to create temporary audio buffer at " + temporary.path.string());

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
            if (!converted.empty()) {
                writeAll(temporary.fd, converted.channel(0).data(), static_cast<size_t>(converted.frameCount()));
                written += converted.frameCount();
            }
        }

        if (::fsync(temporary.fd) != 0)
            throw std::runtime_error(systemError("sync failed"));
        struct stat status { };
        if (::fstat(temporary.fd, &status) != 0)
            throw std::runtime_error(systemError("stat failed"));
        logger_.debug("Streaming audio temp file size=" + std::to_string(status.st_size) + " bytes");
        logger_.debug("Streaming audio total samples=" + std::to_string(written));
        const int64_t sampleCount = static_cast<int64_t>(status.st_size) / 4;
        if (sampleCount != written)
            logger_.warning("Mapped sample count mismatch (reported=" + std::to_string(sampleCount)
                + ", tracked=" + std::to_string(written) + "); continuing");

        // Reads go through the descriptor: the name can go now, so nothing is
        // left behind even if the process dies.
        ::unlink(temporary.path.c_str());
        const std::filesystem::path path = temporary.path;
        DiskBackedAudioSampleSource result(temporary.release(), path, sampleCount);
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
