#pragma once

#include "Platform/Audio/DiskBackedAudioSampleSource.h"
#include "Platform/Audio/SampleStore.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace platform::testsupport {

// For one scope, every file the process writes stops at `bytes`: a write
// past it fails (EFBIG, with SIGXFSZ ignored meanwhile) as on a disk that
// fills up part-way. Files written before the scope are read as usual.
class ScopedFileSizeLimit {
public:
    explicit ScopedFileSizeLimit(uint64_t bytes)
        : handler_(std::signal(SIGXFSZ, SIG_IGN))
    {
        ::getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit limited = previous_;
        limited.rlim_cur = static_cast<rlim_t>(bytes);
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~ScopedFileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, handler_);
    }
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

private:
    void (*handler_)(int);
    rlimit previous_{};
};

// Where a stage that converts a recording keeps its samples, as the
// environment has it: $TMPDIR and $XDG_CACHE_HOME, and a file size past
// which every write fails (0: none).
struct SamplePlaceRow {
    std::string name;
    std::filesystem::path tmpdir;
    std::filesystem::path cacheHome;
    uint64_t fileLimit = 0;
    // None: in memory.
    std::optional<std::filesystem::path> keptIn;
};

// The places every such stage is run over, in folders made below `scratch`:
// writable folders, an unwritable temporary folder, neither folder, and
// both filling up past 64 kB (give the stage more samples than that).
inline std::vector<SamplePlaceRow> samplePlaceRows(const std::filesystem::path& scratch)
{
    const auto temp = scratch / "tmp";
    const auto caches = scratch / "cache";
    const auto unwritable = scratch / "a file";
    std::filesystem::create_directories(temp);
    std::ofstream(unwritable) << "not a folder";
    return {
        {"the temporary folder", temp, caches, 0, temp},
        {"no temporary folder: the cache folder", unwritable / "tmp", caches, 0, caches / "Vondrel"},
        {"neither folder: memory", unwritable / "tmp", unwritable, 0, std::nullopt},
        {"both full part-way: memory", temp, caches, 65536, std::nullopt},
    };
}

// Runs `keep` (the stage's conversion), with the row's environment set by
// the caller, and checks the samples are `expected`, kept where the row says, nothing left
// named on disk, and that memory, and only memory, is told.
inline void expectSamplesKeptAsTheRowSays(const SamplePlaceRow& row,
    const std::function<DiskBackedAudioSampleSource()>& keep, const std::vector<float>& expected)
{
    SCOPED_TRACE(row.name);
    std::vector<std::string> heard;
    const ScopedSampleNotices notices([&](const std::string& line) { heard.push_back(line); });
    std::optional<DiskBackedAudioSampleSource> source;
    {
        std::optional<ScopedFileSizeLimit> full;
        if (row.fileLimit)
            full.emplace(row.fileLimit);
        try {
            source.emplace(keep());
        } catch (const std::exception& error) {
            ADD_FAILURE() << "the stage failed: " << error.what();
            return;
        }
    }
    ASSERT_EQ(source->sampleCount(), static_cast<int64_t>(expected.size()));
    std::vector<float> samples(expected.size());
    source->copySamples(samples.data(), 0, source->sampleCount());
    EXPECT_TRUE(samples == expected);
    for (const auto& folder : {row.tmpdir, row.cacheHome / "Vondrel"}) {
        std::error_code missing;
        EXPECT_TRUE(std::filesystem::directory_iterator(folder, missing) == std::filesystem::directory_iterator())
            << "a name left in " << folder;
    }
    if (row.keptIn) {
        EXPECT_EQ(source->fileURL().parent_path(), *row.keptIn);
        EXPECT_TRUE(heard.empty());
    } else {
        EXPECT_TRUE(source->inMemory());
        const int64_t megabytes = std::max<int64_t>(1, (static_cast<int64_t>(expected.size()) * 4 + 500000) / 1000000);
        EXPECT_EQ(heard, std::vector<std::string>{"The decoded audio is held in memory (" + std::to_string(megabytes)
                             + " MB): it could not be written to " + row.tmpdir.string() + " or "
                             + (row.cacheHome / "Vondrel").string() + "."});
    }
    source->cleanup();
}

} // namespace platform::testsupport
