/*
 * Stores samples in a file without a lasting name and reads them back range by range.
 * SampleFileWriter creates the file and writes blocks at their offsets, tracking the furthest end;
 * finish() syncs it and moves the descriptor into a DiskBackedAudioSampleSource, after which the
 * writer refuses further use. Copies of the source share one Descriptor, which holds either the
 * open file or samples in memory. Reads and writes carry their own positions instead of using the
 * descriptor's, so several threads can work on one file.
 */
#include "Platform/Audio/DiskBackedAudioSampleSource.h"

#include "Platform/Audio/AudioFileError.h"
#include "Platform/Values/Uuid.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// The stretch of a sample file handed to the disk at a time.
constexpr off_t kWriteBackBytes = off_t(8) << 20;

// Reads count floats from `offset` into `destination`; false, with errno
// set (0 for an end of file), when the file gives out first.
bool readFloats(int fd, float* destination, int64_t offset, int64_t count)
{
    auto* bytes = reinterpret_cast<char*>(destination);
    size_t wanted = static_cast<size_t>(count) * sizeof(float);
    off_t position = static_cast<off_t>(offset) * static_cast<off_t>(sizeof(float));
    // pread may give fewer bytes than asked for, so it is repeated from where it stopped; an
    // interrupted call is simply tried again.
    while (wanted > 0) {
        const ssize_t got = ::pread(fd, bytes, wanted, position);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            if (got == 0)
                errno = 0;
            return false;
        }
        bytes += got;
        wanted -= static_cast<size_t>(got);
        position += got;
    }
    return true;
}

// Uses the errno that readFloats left, so it belongs straight after the failed read.
std::string readFailure()
{
    return errno != 0 ? std::string(std::strerror(errno)) : std::string("unexpected end of file");
}

} // namespace

// Holds an open file when `fd` is 0 or more, otherwise the samples in `memory`. The file closes
// when the last source sharing this goes.
struct DiskBackedAudioSampleSource::Descriptor {
    int fd = -1;
    std::vector<float> memory;
    explicit Descriptor(int descriptor)
        : fd(descriptor)
    {
    }
    explicit Descriptor(std::vector<float> samples)
        : memory(std::move(samples))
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

// descriptor_ is declared before sampleCount_, so the samples are already in their final place
// when they are counted. The file URL stays empty, which is what inMemory() tests.
DiskBackedAudioSampleSource::DiskBackedAudioSampleSource(std::vector<float> samples)
    : descriptor_(std::make_shared<Descriptor>(std::move(samples)))
    , sampleCount_(static_cast<int64_t>(descriptor_->memory.size()))
{
}

void DiskBackedAudioSampleSource::copySamples(float* destination, int64_t offset, int64_t count) const
{
    const auto range = copyRange(sampleCount_, offset, count);
    // Comes before the check for a cleaned-up source, so an empty range does not throw even then.
    if (range.count == 0)
        return;
    if (!descriptor_)
        throw AudioFileError(AudioFileError::Kind::unreadableFile, fileURL_, "the samples were cleaned up");
    if (descriptor_->fd < 0) {
        std::copy_n(descriptor_->memory.data() + range.start, range.count, destination);
        return;
    }
    if (!readFloats(descriptor_->fd, destination, range.start, range.count))
        throw AudioFileError(AudioFileError::Kind::unreadableFile, fileURL_, readFailure());
}

void DiskBackedAudioSampleSource::cleanup()
{
    std::error_code ignored;
    if (!fileURL_.empty())
        std::filesystem::remove(fileURL_, ignored);
    // Other copies keep their hold and can go on reading, even with the file's name removed.
    descriptor_.reset();
}

std::filesystem::path SampleFileWriter::temporaryFolder()
{
    const char* folder = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    return folder && *folder ? folder : "/tmp";
}

std::filesystem::path SampleFileWriter::temporaryPath(const std::string& prefix)
{
    // Only makes up a path; nothing is created here.
    return temporaryFolder() / (prefix + Uuid::random().toString() + ".raw");
}

int SampleFileWriter::createPrivateFile(const std::filesystem::path& path)
{
    // O_EXCL makes the call fail if the name already exists, even as a symbolic link, so an
    // existing file is not reused.
    const int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
    // The umask can take permissions away from the mode given to open, so the mode is set again
    // exactly.
    if (fd >= 0 && ::fchmod(fd, 0600) != 0) {
        ::close(fd);
        ::unlink(path.c_str());
        return -1;
    }
    return fd;
}

namespace {

// A file with no name in `path`'s folder: a process killed while writing it
// leaves nothing behind. Where the file system cannot make one, the file is
// created by name and its name removed at once.
int createUnnamedFile(const std::filesystem::path& path)
{
    // O_TMPFILE takes the folder, not a file name.
    const int fd = ::open(path.parent_path().c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0 && ::fchmod(fd, 0600) != 0) {
        ::close(fd);
        return -1;
    }
    // These three errors mean that unnamed files are not supported here, and lead to the named way
    // below. Others, such as a full disk or a folder without write permission, would fail there
    // too and go back to the caller in errno.
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL))
        return fd;
    const int named = SampleFileWriter::createPrivateFile(path);
    if (named >= 0)
        ::unlink(path.c_str());
    return named;
}

} // namespace

SampleFileWriter::SampleFileWriter(const std::string& prefix)
    : SampleFileWriter(temporaryFolder(), prefix)
{
}

// path_ is declared before fd_ and so is ready when the file is created from it. Afterwards it
// serves to name the file in errors and in the finished source.
SampleFileWriter::SampleFileWriter(const std::filesystem::path& folder, const std::string& prefix)
    : path_(folder / (prefix + Uuid::random().toString() + ".raw"))
    , fd_(createUnnamedFile(path_))
{
    if (fd_ < 0)
        throw AudioFileError(AudioFileError::Kind::writeFailed, path_, std::strerror(errno));
}

SampleFileWriter::~SampleFileWriter()
{
    // After finish() the descriptor is -1 here and belongs to the source, so it is not closed.
    if (fd_ >= 0)
        ::close(fd_);
}

void SampleFileWriter::append(std::span<const float> samples)
{
    // Starts at the furthest end written so far. Only one thread may append at a time, as two
    // could read the same end and write over each other.
    write(written_.load(), samples);
}

void SampleFileWriter::write(int64_t offset, std::span<const float> samples)
{
    if (fd_ < 0)
        throw AudioFileError(AudioFileError::Kind::writeFailed, path_, "the samples were handed over");
    const auto* bytes = reinterpret_cast<const char*>(samples.data());
    size_t left = samples.size() * sizeof(float);
    auto position = static_cast<off_t>(offset) * static_cast<off_t>(sizeof(float));
    while (left > 0) {
        const ssize_t written = ::pwrite(fd_, bytes, left, position);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            throw AudioFileError(AudioFileError::Kind::writeFailed, path_,
                std::string("write failed: ") + (written < 0 ? std::strerror(errno) : "nothing written"));
        bytes += written;
        left -= static_cast<size_t>(written);
        position += written;
    }
    // Each stretch goes to the disk once it is written, rather than all of
    // them at finish(), whose sync then waits for the last few only. A hint:
    // if it fails, the sync writes the stretch.
    const auto from = static_cast<off_t>(offset) * static_cast<off_t>(sizeof(float));
    // True when the write passes a multiple of 8 MiB (8388608 bytes). From byte 8380416 to
    // 8396800, the quotients are 0 and 1, so the stretch starting at 1 × 8 MiB − 8 MiB = 0 is
    // handed over. A write that stays within one stretch does nothing here.
    if (from / kWriteBackBytes != position / kWriteBackBytes)
        ::sync_file_range(fd_, position / kWriteBackBytes * kWriteBackBytes - kWriteBackBytes, kWriteBackBytes,
            SYNC_FILE_RANGE_WRITE);
    const int64_t end = offset + static_cast<int64_t>(samples.size());
    // Raises the end but does not lower it: if one thread ends at 300 and another at 200, it stays
    // 300 in either order. A failed exchange reloads `seen`, and the loop stops once another
    // thread has got as far.
    for (int64_t seen = written_.load(); seen < end && !written_.compare_exchange_weak(seen, end);) {
    }
}

DiskBackedAudioSampleSource SampleFileWriter::finish()
{
    if (fd_ < 0)
        throw AudioFileError(AudioFileError::Kind::writeFailed, path_, "the samples were handed over");
    // Synced before the descriptor is given away, so that after a failure fd_ is still open for
    // readBack().
    if (::fsync(fd_) != 0)
        throw AudioFileError(AudioFileError::Kind::writeFailed, path_, std::string("sync failed: ") + std::strerror(errno));
    return DiskBackedAudioSampleSource(std::exchange(fd_, -1), path_, written_.load());
}

void SampleFileWriter::readBack(float* destination, int64_t offset, int64_t count) const
{
    if (fd_ < 0)
        throw AudioFileError(AudioFileError::Kind::unreadableFile, path_, "the samples were handed over");
    // The range is not clamped as in copySamples: one reaching past the end of the file throws.
    if (!readFloats(fd_, destination, offset, count))
        throw AudioFileError(AudioFileError::Kind::unreadableFile, path_, readFailure());
}

} // namespace platform
