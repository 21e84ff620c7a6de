#pragma once

#include "Platform/Audio/DiskBackedAudioSampleSource.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <span>
#include <string>
#include <vector>

namespace platform {

// A folder decoded samples may be kept in, made when missing if `made`.
// `roomBytes` is how much its disk takes before it is full; none: whatever
// the disk has left (tests give less to stand for a disk that fills up
// part-way).
struct SampleFolder {
    std::filesystem::path path;
    bool made = false;
    std::optional<int64_t> roomBytes;
};

// Where a stage keeps a recording's decoded samples while it reads them:
// a file of no name in the first folder that takes it (the temporary folder,
// then the program's cache folder), else memory. A folder that cannot make
// the file, or that fills up or fails part-way, gives way to the next one and
// what was written so far moves along, so the audio is never converted twice.
// Held in memory, the samples come with a line for the user (the log gets it
// too, and the reasons each folder gave).
//
// Samples come appended, or written at their places from several threads at
// once (ranges that do not overlap), as with SampleFileWriter.
class SampleStore {
public:
    // `expectedSamples`: how many are coming, when known, so that memory is
    // taken once.
    SampleStore(std::string prefix, std::vector<SampleFolder> folders, int64_t expectedSamples = 0);
    // In the default folders.
    explicit SampleStore(std::string prefix, int64_t expectedSamples = 0);
    ~SampleStore();
    SampleStore(const SampleStore&) = delete;
    SampleStore& operator=(const SampleStore&) = delete;

    void write(int64_t offset, std::span<const float> samples);
    int64_t sampleCount() const;
    // Throws AudioFileError (writeFailed) only when memory fails as well.
    DiskBackedAudioSampleSource finish();

    // $TMPDIR (or /tmp), then the Vondrel folder of the caches folder
    // ($XDG_CACHE_HOME, or ~/.cache), made when it is needed.
    static std::vector<SampleFolder> defaultFolders();
    // What the user is told when the samples are held in memory.
    static std::string memoryNotice(const std::vector<SampleFolder>& folders, int64_t sampleCount);

private:
    struct Place;
    void moveOn(const std::string& reason);
    bool openNext(int64_t keep);

    std::string prefix_;
    std::vector<SampleFolder> folders_;
    int64_t expected_;
    mutable std::shared_mutex mutex_;
    std::unique_ptr<Place> place_;
    size_t next_ = 0;
    uint64_t moves_ = 0;
    std::vector<float> memory_;
    bool inMemory_ = false;
    std::atomic<int64_t> written_{0};
};

// For the life of the scope, hears the line each sample store finished on
// this thread tells when it holds its samples in memory: a stage's caller
// shows it beside the work it is doing. The innermost scope hears it.
class ScopedSampleNotices {
public:
    explicit ScopedSampleNotices(std::function<void(const std::string&)> hear);
    ~ScopedSampleNotices();
    ScopedSampleNotices(const ScopedSampleNotices&) = delete;
    ScopedSampleNotices& operator=(const ScopedSampleNotices&) = delete;

    // Tells the innermost scope of this thread, if any.
    static void tell(const std::string& line);

private:
    ScopedSampleNotices* previous_;
    std::function<void(const std::string&)> hear_;
};

} // namespace platform
