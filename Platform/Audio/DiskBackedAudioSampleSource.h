#pragma once

#include "Platform/Audio/AudioSampleSource.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace platform {

// Samples in a temporary file of raw little-endian floats, read range by
// range through an open descriptor (pread): only the windows read are ever
// in memory. SampleFileWriter's file never has a name, so nothing is left on
// disk whatever happens to the process; copies share the descriptor, which
// closes with the last of them. Reads that fail throw
// AudioFileError (unreadableFile).
// Where no folder would take the file, the samples are held in memory
// instead (SampleStore), shared by the copies in the same way; such a source
// has no file URL.
class DiskBackedAudioSampleSource : public AudioSampleSource {
public:
    // Takes ownership of an open descriptor holding `sampleCount` floats.
    DiskBackedAudioSampleSource(int descriptor, std::filesystem::path fileURL, int64_t sampleCount);
    explicit DiskBackedAudioSampleSource(std::vector<float> samples);

    int64_t sampleCount() const override { return sampleCount_; }
    int64_t floatStride() const { return 4; }
    const std::filesystem::path& fileURL() const { return fileURL_; }
    bool inMemory() const { return fileURL_.empty(); }
    void copySamples(float* destination, int64_t offset, int64_t count) const override;

    // Removes the file's name if it is still there and drops this copy's
    // hold on the descriptor; never fails. Twice is harmless.
    void cleanup();

private:
    struct Descriptor;
    std::shared_ptr<Descriptor> descriptor_;
    std::filesystem::path fileURL_;
    int64_t sampleCount_;
};

// Writes samples block by block into a file of no name in $TMPDIR (or /tmp),
// or the folder given, of mode 0600, and hands them over as a disk-backed
// source; the space goes when the last descriptor closes. Failures are
// AudioFileError (writeFailed) naming "<prefix><UUID>.raw" in that folder.
// Samples come appended, or written at their places from several threads
// at once (ranges that do not overlap); the file holds up to the furthest.
class SampleFileWriter {
public:
    explicit SampleFileWriter(const std::string& prefix);
    SampleFileWriter(const std::filesystem::path& folder, const std::string& prefix);
    ~SampleFileWriter();
    SampleFileWriter(const SampleFileWriter&) = delete;
    SampleFileWriter& operator=(const SampleFileWriter&) = delete;

    const std::filesystem::path& path() const { return path_; }
    int64_t sampleCount() const { return written_.load(); }
    void append(std::span<const float> samples);
    void write(int64_t offset, std::span<const float> samples);
    // Synced: the source reads through the descriptor. A failed sync leaves
    // the samples to be read back.
    DiskBackedAudioSampleSource finish();
    // What was written of [offset, offset + count), holes as zeros; throws
    // AudioFileError (unreadableFile).
    void readBack(float* destination, int64_t offset, int64_t count) const;

    // $TMPDIR, or /tmp.
    static std::filesystem::path temporaryFolder();
    // A new location in the temporary folder.
    static std::filesystem::path temporaryPath(const std::string& prefix);
    // Creates the file exclusively, readable and writable by the owner only
    // whatever the umask; the descriptor, or −1.
    static int createPrivateFile(const std::filesystem::path& path);

private:
    std::filesystem::path path_;
    int fd_ = -1;
    std::atomic<int64_t> written_{0};
};

} // namespace platform
