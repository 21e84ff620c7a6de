/*
 * Checks where decoded samples end up when the places offered for them are missing, unwritable or
 * too small. A store is given folders in order of preference; samples written from several threads
 * must come back whole from the first folder that takes them all, or from memory with one notice.
 * A second test pins the default folders and their order.
 */
#include "Platform/Audio/SampleStore.h"

#include "Platform/Testing/ScopedEnvironment.h"
#include "Platform/Testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <numeric>
#include <optional>
#include <thread>

using namespace platform;
using platform::testsupport::ScopedEnvironment;
using platform::testsupport::TemporaryFolder;

namespace {

bool holdsNoFile(const std::filesystem::path& folder)
{
    // With an error code, a folder that does not exist gives the end iterator instead of throwing.
    // The cache folder may never have been made, and counts as holding no file.
    std::error_code missing;
    return std::filesystem::directory_iterator(folder, missing) == std::filesystem::directory_iterator();
}

} // namespace

TEST(SampleStore, KeepsTheSamplesInTheFirstPlaceThatTakesThem)
{
    TemporaryFolder root;
    const auto temp = root.path() / "tmp";
    const auto cache = root.path() / "cache" / "Vondrel";
    std::filesystem::create_directories(temp);
    // A path below a regular file can never be made into a folder, whatever rights the test runs
    // with, which removing write permission would not ensure.
    std::ofstream(root.path() / "a file") << "not a folder";
    const auto unwritable = root.path() / "a file" / "tmp";
    // More than one stretch moved from a place to the next.
    constexpr int64_t total = 600'000;
    // Floats hold whole numbers exactly up to 16,777,216, so all 600,000 values differ and a
    // swapped block cannot go unseen.
    std::vector<float> samples(total);
    std::iota(samples.begin(), samples.end(), 0.0f);

    struct Row {
        const char* name;
        std::vector<SampleFolder> folders;
        // None: in memory.
        std::optional<std::filesystem::path> keptIn;
    };
    // The numbers limit a folder in bytes. The samples take 600,000 × 4 = 2,400,000 bytes, so a
    // limit of 400,000 is reached after 100,000 samples and one of 1,200,000 halfway.
    const Row rows[] = {
        {"the temporary folder takes them", {{temp}, {cache, true}}, temp},
        {"an unwritable temporary folder: the cache folder, made", {{unwritable}, {cache, true}}, cache},
        {"a temporary folder full part-way: the cache folder", {{temp, false, 400'000}, {cache, true}}, cache},
        {"both full part-way: memory", {{temp, false, 400'000}, {cache, true, 1'200'000}}, std::nullopt},
        {"neither writable: memory", {{unwritable}, {unwritable.parent_path() / "cache", true}}, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // An earlier row may have made the cache folder; without it, each row shows that the store
        // makes the folder itself.
        std::filesystem::remove_all(cache);
        std::vector<std::string> heard;
        const ScopedSampleNotices notices([&](const std::string& line) { heard.push_back(line); });
        SampleStore store("rows-", row.folders, total);
        // Blocks at their places from four threads, as pieces come.
        constexpr int64_t block = 4096;
        std::vector<std::thread> writers;
        for (int64_t first = 0; first < 4; ++first)
            writers.emplace_back([&, first] {
                // Thread `first` takes every fourth block: thread 1 writes at 4096, 20480 and so
                // on, so no two threads touch the same samples. The last block, at 598016, is cut
                // to the 1984 samples left.
                for (int64_t at = first * block; at < total; at += 4 * block)
                    store.write(at, std::span<const float>(samples).subspan(size_t(at), size_t(std::min(block, total - at))));
            });
        for (auto& writer : writers)
            writer.join();
        const auto source = store.finish();

        ASSERT_EQ(source.sampleCount(), total);
        std::vector<float> back(total, -1.0f);
        source.copySamples(back.data(), 0, total);
        EXPECT_TRUE(back == samples) << "every sample once, where it was written";
        EXPECT_TRUE(holdsNoFile(temp) && holdsNoFile(cache)) << "no names left on disk";
        // Moving on to another folder is silent; only holding the audio in memory is announced,
        // once, with both folders named.
        if (row.keptIn) {
            EXPECT_EQ(source.fileURL().parent_path(), *row.keptIn);
            EXPECT_TRUE(heard.empty());
        } else {
            EXPECT_TRUE(source.inMemory());
            EXPECT_EQ(heard, std::vector<std::string>{"The decoded audio is held in memory (2 MB): it could not be written to "
                                 + row.folders[0].path.string() + " or " + row.folders[1].path.string() + "."});
        }
    }
}

TEST(SampleStore, TheDefaultPlacesAreTheTemporaryFolderThenTheProgramsCacheFolder)
{
    TemporaryFolder root;
    // Neither folder is created, so asking for the defaults must work from the variables alone.
    const ScopedEnvironment tmp("TMPDIR", (root.path() / "tmp").string());
    const ScopedEnvironment caches("XDG_CACHE_HOME", (root.path() / "cache").string());
    const auto folders = SampleStore::defaultFolders();
    ASSERT_EQ(folders.size(), 2u);
    EXPECT_EQ(folders[0].path, root.path() / "tmp");
    EXPECT_FALSE(folders[0].made);
    EXPECT_EQ(folders[1].path, root.path() / "cache" / "Vondrel");
    EXPECT_TRUE(folders[1].made);
    EXPECT_FALSE(std::filesystem::exists(folders[1].path)) << "made only when the samples go there";
}
