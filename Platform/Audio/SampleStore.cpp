/*
 * Keeps decoded samples in a file and moves them to the next folder, and finally to memory, when a
 * place fails. Writers share mutex_ while they write and take it exclusively only to move the
 * samples or to enlarge the memory block, then loop and write their range again. moves_ tells a
 * writer whether the place it failed in is still the current one, and written_ holds the furthest
 * end reached, which is how much a move copies. finish() hands over the file or the memory, and in
 * the latter case tells the innermost ScopedSampleNotices of the calling thread.
 */
#include "Platform/Audio/SampleStore.h"

#include "Platform/Audio/AudioFileError.h"
#include "Platform/Files/Folders.h"
#include "Platform/Log/LogSubsystem.h"
#include "Platform/Log/Logger.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <new>

namespace platform {

namespace {

const Logger& logger()
{
    static const Logger value(logSubsystem, "SampleStore");
    return value;
}

// Samples moved from one place to the next at a time.
constexpr int64_t kMoveSamples = int64_t(1) << 18;

// Head of a per-thread chain of scopes linked through previous_; null when no scope is open.
thread_local ScopedSampleNotices* innermostNotices = nullptr;

// Atomic maximum, as writers finish in any order under the shared lock. A failed exchange reloads
// `seen`, so the loop ends once this end is stored or another thread has stored one at least as
// large: with 500 stored, an end of 300 changes nothing.
void raiseFurthest(std::atomic<int64_t>& furthest, int64_t end)
{
    for (int64_t seen = furthest.load(); seen < end && !furthest.compare_exchange_weak(seen, end);) {
    }
}

} // namespace

struct SampleStore::Place {
    SampleFolder folder;
    SampleFileWriter writer;

    Place(const SampleFolder& where, const std::string& prefix)
        : folder(where)
        , writer(where.path, prefix)
    {
    }

    // A disk with no more room fails as a full one does.
    void write(int64_t offset, std::span<const float> samples)
    {
        // The limit applies to where the range ends, not to the bytes written so far. With
        // roomBytes at 4096, a range ending at sample 1024 fits and one ending at 1025 (4100
        // bytes) is refused before anything of it is written.
        const int64_t end = offset + static_cast<int64_t>(samples.size());
        if (folder.roomBytes && end * int64_t(sizeof(float)) > *folder.roomBytes)
            throw AudioFileError(AudioFileError::Kind::writeFailed, writer.path(), "write failed: No space left on device");
        writer.write(offset, samples);
    }
};

SampleStore::SampleStore(std::string prefix, std::vector<SampleFolder> folders, int64_t expectedSamples)
    : prefix_(std::move(prefix))
    , folders_(std::move(folders))
    , expected_(std::max<int64_t>(0, expectedSamples))
{
    // Opens the first folder that works or falls back to memory, so from here on either place_ is
    // set or inMemory_ is true.
    moveOn({});
}

SampleStore::SampleStore(std::string prefix, int64_t expectedSamples)
    : SampleStore(std::move(prefix), defaultFolders(), expectedSamples)
{
}

// Defined here because destroying place_ needs the complete Place type, which the header only
// declares.
SampleStore::~SampleStore() = default;

std::vector<SampleFolder> SampleStore::defaultFolders()
{
    // An empty or relative value is ignored in favour of the home folder's cache.
    const char* caches = std::getenv("XDG_CACHE_HOME");
    const std::filesystem::path cache
        = (caches && *caches && std::filesystem::path(caches).is_absolute() ? std::filesystem::path(caches)
                                                                            : homeDirectory() / ".cache")
        / "Vondrel";
    std::vector<SampleFolder> folders{{SampleFileWriter::temporaryFolder()}};
    if (cache != folders.front().path)
        folders.push_back({cache, true});
    return folders;
}

std::string SampleStore::memoryNotice(const std::vector<SampleFolder>& folders, int64_t sampleCount)
{
    // Rounded to the nearest megabyte but never below 1: 1,000,000 samples are 4,000,000 bytes and
    // give 4, while 10,000 samples would round to 0 and give 1.
    const int64_t megabytes = std::max<int64_t>(1, (sampleCount * int64_t(sizeof(float)) + 500'000) / 1'000'000);
    std::string where;
    // Three folders read as "a, b or c", two as "a or b".
    for (size_t i = 0; i < folders.size(); ++i)
        where += (i == 0 ? "" : i + 1 == folders.size() ? " or " : ", ") + folders[i].path.string();
    std::string line = "The decoded audio is held in memory (" + std::to_string(megabytes) + " MB)";
    return folders.empty() ? line + "." : line + ": it could not be written to " + where + ".";
}

// Under the exclusive lock, or from the constructor. The samples up to
// `written_` go along from the current place.
void SampleStore::moveOn(const std::string& reason)
{
    if (place_)
        logger().warning("Could not keep decoded samples in ", place_->folder.path.string(), ": ", reason);
    // Stable during the move, since writers raise written_ only under the shared lock. Ranges
    // still outstanding below it may be copied as gaps; their writers write them in full at the
    // new place.
    const int64_t keep = written_;
    while (next_ < folders_.size())
        if (openNext(keep))
            return;
    std::vector<float> held;
    try {
        // Reserving the expected total up front spares the later resizes a reallocation, which
        // would need old and new blocks at once.
        held.reserve(static_cast<size_t>(std::max(expected_, keep)));
        held.resize(static_cast<size_t>(keep));
    } catch (const std::bad_alloc&) {
        throw AudioFileError(AudioFileError::Kind::writeFailed, {}, "no memory left for the decoded samples");
    }
    // Read back before place_ is reset, because the old file is the only copy of these samples.
    if (place_)
        place_->writer.readBack(held.data(), 0, keep);
    memory_ = std::move(held);
    place_.reset();
    inMemory_ = true;
    ++moves_;
}

bool SampleStore::openNext(int64_t keep)
{
    // next_ advances before the attempt, so a folder that fails is not tried again.
    const SampleFolder& folder = folders_[next_++];
    try {
        std::error_code ignored;
        if (folder.made)
            std::filesystem::create_directories(folder.path, ignored);
        auto next = std::make_unique<Place>(folder, prefix_);
        // Copies in blocks to bound the memory used: 600,000 samples go as 262,144, 262,144 and
        // 75,712. On the first opening keep is 0, so the loop does not run and the null place_ is
        // not touched.
        std::vector<float> block(static_cast<size_t>(std::min(keep, kMoveSamples)));
        for (int64_t at = 0; at < keep; at += kMoveSamples) {
            const int64_t count = std::min(kMoveSamples, keep - at);
            place_->writer.readBack(block.data(), at, count);
            next->write(at, std::span<const float>(block.data(), static_cast<size_t>(count)));
        }
        if (place_)
            logger().notice("Keeping decoded samples in ", folder.path.string());
        // Replaced only after the whole copy succeeded; if it throws, the old place still holds
        // everything for the next folder.
        place_ = std::move(next);
        ++moves_;
        return true;
    } catch (const AudioFileError& error) {
        logger().warning("Could not keep decoded samples in ", folder.path.string(), ": ", error.detail());
        return false;
    }
}

void SampleStore::write(int64_t offset, std::span<const float> samples)
{
    const int64_t end = offset + static_cast<int64_t>(samples.size());
    for (;;) {
        uint64_t seen = 0;
        std::string failure;
        {
            const std::shared_lock lock(mutex_);
            seen = moves_;
            if (inMemory_) {
                // Only a range that fits is copied under the shared lock. Growing may reallocate
                // the block under other writers, so it waits for the exclusive lock below.
                if (end <= static_cast<int64_t>(memory_.size())) {
                    std::copy(samples.begin(), samples.end(), memory_.begin() + offset);
                    raiseFurthest(written_, end);
                    return;
                }
            } else {
                try {
                    place_->write(offset, samples);
                    raiseFurthest(written_, end);
                    return;
                } catch (const AudioFileError& error) {
                    failure = error.detail();
                }
            }
        }
        const std::unique_lock lock(mutex_);
        // Another writer moved the samples on meanwhile: try again there.
        if (moves_ != seen)
            continue;
        if (inMemory_) {
            // Another writer may have made room already.
            try {
                if (end > static_cast<int64_t>(memory_.size()))
                    memory_.resize(static_cast<size_t>(end));
            } catch (const std::bad_alloc&) {
                throw AudioFileError(AudioFileError::Kind::writeFailed, {}, "no memory left for the decoded samples");
            }
            // The copy itself happens on the next pass, under the shared lock.
            continue;
        }
        moveOn(failure);
    }
}

int64_t SampleStore::sampleCount() const
{
    return written_.load();
}

DiskBackedAudioSampleSource SampleStore::finish()
{
    const std::unique_lock lock(mutex_);
    // The sync may be where a full disk shows.
    while (!inMemory_) {
        try {
            return place_->writer.finish();
        } catch (const AudioFileError& error) {
            moveOn(error.detail());
        }
    }
    memory_.resize(static_cast<size_t>(written_.load()));
    const std::string line = memoryNotice(folders_, written_.load());
    logger().warning(line);
    // The listener runs while this store's lock is held exclusively, so it must not call write()
    // or finish() on the same store.
    ScopedSampleNotices::tell(line);
    return DiskBackedAudioSampleSource(std::exchange(memory_, {}));
}

ScopedSampleNotices::ScopedSampleNotices(std::function<void(const std::string&)> hear)
    : previous_(innermostNotices)
    , hear_(std::move(hear))
{
    innermostNotices = this;
}

ScopedSampleNotices::~ScopedSampleNotices()
{
    // Scopes have to end on the thread that opened them and in reverse order, or the chain would
    // point at a scope that is gone.
    innermostNotices = previous_;
}

void ScopedSampleNotices::tell(const std::string& line)
{
    // An innermost scope with an empty function swallows the line; outer scopes are not asked.
    if (innermostNotices && innermostNotices->hear_)
        innermostNotices->hear_(line);
}

} // namespace platform
