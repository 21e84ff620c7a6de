/*
 * Checks that samples read back the same from an array, a span and a file on disk, and that the
 * writer of such a file leaves nothing in the temporary folder. Each test points TMPDIR at a
 * folder of its own before it makes a writer, so an empty folder shows that no name was left. The
 * samples are mostly 0 to 99 in order, so a value tells its own position and a misplaced block
 * shows.
 */
#include "Platform/Audio/AudioFileError.h"
#include "Platform/Audio/AudioSampleSource.h"
#include "Platform/Audio/DiskBackedAudioSampleSource.h"
#include "Platform/Audio/Testing/SampleSourceRules.h"
#include "Platform/Testing/ScopedEnvironment.h"
#include "Platform/Testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <numeric>

using namespace platform;
using platform::testsupport::expectSampleSourceCopyRules;
using platform::testsupport::ScopedEnvironment;
using platform::testsupport::TemporaryFolder;

namespace {

bool isEmptyFolder(const std::filesystem::path& folder)
{
    // An iterator over a folder without entries equals the end iterator. A folder that does not
    // exist throws here, so a wrong path cannot pass for an empty one.
    return std::filesystem::directory_iterator(folder) == std::filesystem::directory_iterator();
}

// 0, 1, …, 99 written in blocks of uneven sizes.
DiskBackedAudioSampleSource countingFile(const std::vector<float>& samples)
{
    // `samples` must hold exactly 100 values. The blocks are 7, 0 and 93 long; the empty one in
    // the middle must neither fail nor move the place where the next block goes.
    SampleFileWriter writer("counting-");
    const std::span<const float> all(samples);
    writer.append(all.first(7));
    writer.append(all.subspan(7, 0));
    writer.append(all.subspan(7));
    EXPECT_EQ(writer.sampleCount(), 100);
    return writer.finish();
}

} // namespace

TEST(SampleSource, EverySourceCopiesByTheSameRules)
{
    TemporaryFolder folder;
    ScopedEnvironment tmp("TMPDIR", folder.path().string());
    std::vector<float> samples(100);
    std::iota(samples.begin(), samples.end(), 0.0f);
    const ArrayAudioSampleSource array(samples);
    const SampleSpanSource span(samples);
    auto disk = countingFile(samples);
    EXPECT_TRUE(isEmptyFolder(folder.path())) << "read through the descriptor, the name gone";

    for (const auto& [name, source] : {std::pair<const char*, const AudioSampleSource*>{"array", &array}, {"span", &span},
             {"disk", &disk}})
        expectSampleSourceCopyRules(*source, name);

    // A copy shares the descriptor; once cleaned up, this one reads nothing.
    const DiskBackedAudioSampleSource copy = disk;
    disk.cleanup();
    disk.cleanup();
    // -1 is not among the samples, so 42 can come only from a read at position 42, after `disk`
    // was cleaned up twice.
    float value = -1;
    copy.copySamples(&value, 42, 1);
    EXPECT_EQ(value, 42.0f);
    EXPECT_THROW(disk.copySamples(&value, 0, 1), AudioFileError);
}

TEST(SampleSource, AWriterLeavesNoFileBehind)
{
    TemporaryFolder folder;
    ScopedEnvironment tmp("TMPDIR", folder.path().string());
    {
        SampleFileWriter abandoned("abandoned-");
        EXPECT_TRUE(abandoned.path().filename().string().starts_with("abandoned-"));
        EXPECT_EQ(abandoned.path().extension(), ".raw");
        abandoned.append(std::vector<float>(10, 1.0f));
        // Nothing to leave behind if the process were killed now.
        EXPECT_TRUE(isEmptyFolder(folder.path())) << "a file being written has no name";
    }
    EXPECT_TRUE(isEmptyFolder(folder.path())) << "a writer that never finished removes its file";

    // Finishing without samples is allowed and gives a source of length 0. The writer is spent
    // after that, and a further append throws.
    SampleFileWriter empty("empty-");
    const auto source = empty.finish();
    EXPECT_EQ(source.sampleCount(), 0);
    EXPECT_THROW(empty.append(std::vector<float>(1)), AudioFileError);
    EXPECT_TRUE(isEmptyFolder(folder.path()));

    ScopedEnvironment missing("TMPDIR", (folder.path() / "absent").string());
    try {
        SampleFileWriter nowhere("nowhere-");
        ADD_FAILURE() << "no temporary folder";
    } catch (const AudioFileError& error) {
        EXPECT_EQ(error.kind(), AudioFileError::Kind::writeFailed);
        EXPECT_EQ(error.path().parent_path(), folder.path() / "absent");
    }
}

TEST(SampleSource, AWriterTakesSamplesAtTheirPlacesInAnyOrder)
{
    TemporaryFolder folder;
    ScopedEnvironment tmp("TMPDIR", folder.path().string());
    std::vector<float> samples(100);
    std::iota(samples.begin(), samples.end(), 0.0f);
    const std::span<const float> all(samples);
    SampleFileWriter writer("placed-");
    // Positions 60 to 99 come first, so the count is 100 while 0 to 59 are still unwritten. The
    // next two blocks cover 0 to 24 and 25 to 59 and close the gap exactly.
    writer.write(60, all.subspan(60));
    EXPECT_EQ(writer.sampleCount(), 100) << "up to the furthest sample written";
    writer.write(0, all.first(25));
    writer.write(25, all.subspan(25, 35));
    const auto source = writer.finish();
    ASSERT_EQ(source.sampleCount(), 100);
    std::vector<float> back(100, -1.0f);
    source.copySamples(back.data(), 0, 100);
    EXPECT_EQ(back, samples);
}
