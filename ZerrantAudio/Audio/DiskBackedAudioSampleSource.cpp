/*
 * Reads float samples on demand from an open file with positioned reads, so no shared file offset
 * moves between calls. The descriptor is held through a shared_ptr; cleanup() deletes the file and
 * gives up this object's hold on it, after which a non-empty copySamples() throws.
 */
#include "ZerrantAudio/Audio/DiskBackedAudioSampleSource.h"

#include "ZerrantAudio/Audio/AudioSourceError.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#include <unistd.h>

namespace zerrant {

// Owns the descriptor and closes it when the last shared_ptr goes; a negative value is left alone.
struct DiskBackedAudioSampleSource::Descriptor {
    int fd;
    explicit Descriptor(int descriptor)
        : fd(descriptor)
    {
    }
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

DiskBackedAudioSampleSource::DiskBackedAudioSampleSource(int descriptor, std::filesystem::path fileURL,
    int64_t sampleCount)
    : descriptor_(std::make_shared<Descriptor>(descriptor))
    , fileURL_(std::move(fileURL))
    , sampleCount_(sampleCount)
{
}

void DiskBackedAudioSampleSource::copySamples(float* destination, int64_t offset, int64_t count) const
{
    const auto range = copyRange(sampleCount_, offset, count);
    if (range.count == 0)
        return;
    if (!descriptor_)
        throw AudioSourceError("Streaming audio source was cleaned up");
    auto* bytes = reinterpret_cast<char*>(destination);
    size_t wanted = static_cast<size_t>(range.count) * sizeof(float);
    // Byte position in the file: sample 1000 starts at byte 4000 with 4-byte floats.
    off_t position = static_cast<off_t>(range.start) * static_cast<off_t>(sizeof(float));
    while (wanted > 0) {
        // pread may return fewer bytes than asked, so the loop goes on from where it stopped; 0
        // means the file ended early.
        const ssize_t got = ::pread(descriptor_->fd, bytes, wanted, position);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            throw AudioSourceError("Failed to read streaming audio: "
                + (got < 0 ? std::string(std::strerror(errno)) : std::string("unexpected end of file")));
        bytes += got;
        wanted -= static_cast<size_t>(got);
        position += got;
    }
}

void DiskBackedAudioSampleSource::cleanup()
{
    std::error_code ignored;
    std::filesystem::remove(fileURL_, ignored);
    descriptor_.reset();
}

} // namespace zerrant
