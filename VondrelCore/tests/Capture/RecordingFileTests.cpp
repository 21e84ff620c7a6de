/*
 * Follows a recording from its title and start time to a WAV file on disk. The name is built from
 * the UTC time and a slug of the title, the store joins it to its folder, and a number against
 * clashes is added only when the file is created. Both writers are then checked by reading their
 * files back and comparing header fields at fixed or searched offsets. Files go to temporary
 * folders, so the tests do not depend on each other.
 */
#include "Platform/Files/AtomicFile.h"
#include "Platform/Files/FileError.h"
#include "Platform/Testing/TemporaryFolder.h"
#include "VondrelCore/Capture/AudioCaptureError.h"
#include "VondrelCore/Capture/AudioFileStore.h"
#include "VondrelCore/Capture/RecordingFileName.h"
#include "VondrelCore/Capture/WAVWriter.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace vondrel;
namespace fs = std::filesystem;

namespace {

// 2024-03-14T09:05:07Z
platform::Date march14() { return platform::parseIso8601("2024-03-14T09:05:07Z").value(); }

// Reads a little-endian number whatever the host's byte order, by shifting bytes in from the
// highest down: 80 3E 00 00 gives 0x3E80, which is 16000. There is no bounds check, so offset + 3
// must lie inside the string.
uint32_t le32(const std::string& bytes, size_t offset)
{
    uint32_t value = 0;
    // The cast to uint8_t matters where char is signed: a byte of 0x80 or more would otherwise
    // become negative and fill the upper bits with ones.
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<uint8_t>(bytes[offset + i]);
    return value;
}

uint16_t le16(const std::string& bytes, size_t offset)
{
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[offset]) | (static_cast<uint8_t>(bytes[offset + 1]) << 8));
}

} // namespace

TEST(RecordingFileName, NamesFromTheStartTimeInUtcAndASlugOfTheTitle)
{
    // The two columns differ only where no letter or digit is left for the slug: `beforeSlug` then
    // drops the hyphen after the time, `always` keeps it. Otherwise a run of other characters
    // becomes one hyphen, with none at either end, and letters outside ASCII are kept in lower
    // case.
    struct Case {
        const char* title;
        const char* desktop;
        const char* store;
    } cases[] = {
        {"Weekly Sync: Q3 (Team)", "2024-03-14T09-05-07Z-weekly-sync-q3-team.wav", "2024-03-14T09-05-07Z-weekly-sync-q3-team.wav"},
        {"Q&A / Retro", "2024-03-14T09-05-07Z-q-a-retro.wav", "2024-03-14T09-05-07Z-q-a-retro.wav"},
        {"Team Kickoff", "2024-03-14T09-05-07Z-team-kickoff.wav", "2024-03-14T09-05-07Z-team-kickoff.wav"},
        {"a -- b", "2024-03-14T09-05-07Z-a-b.wav", "2024-03-14T09-05-07Z-a-b.wav"},
        {"(Notes)", "2024-03-14T09-05-07Z-notes.wav", "2024-03-14T09-05-07Z-notes.wav"},
        {"Café Über 会议 №3", "2024-03-14T09-05-07Z-café-über-会议-3.wav", "2024-03-14T09-05-07Z-café-über-会议-3.wav"},
        {"?!", "2024-03-14T09-05-07Z.wav", "2024-03-14T09-05-07Z-.wav"},
        {"", "2024-03-14T09-05-07Z.wav", "2024-03-14T09-05-07Z-.wav"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RecordingFileName::fileName(c.title, march14(), RecordingFileName::Separator::beforeSlug), c.desktop) << c.title;
        EXPECT_EQ(RecordingFileName::fileName(c.title, march14(), RecordingFileName::Separator::always), c.store) << c.title;
    }
}

TEST(RecordingFileName, WritesUtcWhateverTheLocalZone)
{
    const char* previous = std::getenv("TZ");
    // The text is copied because setenv may change what the pointer refers to. The pointer itself
    // is used later only to tell an unset TZ from an empty one.
    std::string saved = previous ? previous : "";
    // Signs in the Etc zone names are reversed, which is why GMT-2 lies east of UTC.
    setenv("TZ", "Etc/GMT-2", 1); // two hours ahead of UTC
    // Makes the C library read TZ again.
    tzset();
    // 09:05:07 local time there is 07:05:07 UTC.
    auto local = platform::parseIso8601("2024-03-14T09:05:07+02:00").value();
    EXPECT_EQ(RecordingFileName::timeText(local), "2024-03-14T07-05-07Z");
    // Puts the zone back, or removes it if it was not set, so that later tests in this process see
    // the original one.
    previous ? setenv("TZ", saved.c_str(), 1) : unsetenv("TZ");
    tzset();
}

TEST(RecordingFileName, CapsALongTitleAtACharacterBoundary)
{
    std::string title;
    // É takes two bytes in UTF-8, so each round adds four bytes and the title reaches 240, well
    // past a cap that counts bytes.
    for (int i = 0; i < 60; ++i)
        title += "Éa "; // 300 characters of text
    auto slug = RecordingFileName::slug(title);
    EXPECT_LE(slug.size(), RecordingFileName::maximumSlugBytes);
    // The cut falls back to a whole character and drops a trailing hyphen, so the slug may end a
    // little below the cap, here by four bytes at most.
    EXPECT_GE(slug.size(), RecordingFileName::maximumSlugBytes - 4);
    EXPECT_NE(slug.back(), '-');
    // Eleven bytes hold three words of three bytes each and two hyphens.
    EXPECT_EQ(slug.substr(0, 11), "éa-éa-éa");

    // A base letter is never parted from its combining mark.
    std::string combining;
    for (int i = 0; i < 40; ++i)
        combining += "e\xCC\x81"; // e + combining acute: 3 bytes
    auto cut = RecordingFileName::slug(combining);
    // Forty pairs make 120 bytes. 99 is 33 whole pairs; filling the cap further would split the
    // next one.
    EXPECT_EQ(cut.size(), 99u);
    EXPECT_EQ(cut.substr(cut.size() - 3), "e\xCC\x81");
}

TEST(RecordingFileName, ANewRecordingTakesTheFirstFreeNameWhenItsFileIsCreated)
{
    platform::testsupport::TemporaryFolder folder;
    AudioFileStore store{folder.path()};
    const WavFormat format{48000, 1, WavFormat::Encoding::int16};
    // The writer is a temporary and is gone when the lambda returns, but its file stays and keeps
    // the name taken. path() tells the name it really got.
    auto create = [&](const fs::path& named) {
        return WavFileWriter(named, format, WavFileWriter::Creation::uniqueName).path().filename().string();
    };

    EXPECT_EQ(create(store.newRecordingURL("Sync", march14())), "2024-03-14T09-05-07Z-sync.wav");
    // The name a recording is given is its title's, taken or not; its file
    // gets the first free one.
    EXPECT_EQ(store.newRecordingURL("Sync", march14()), folder / "2024-03-14T09-05-07Z-sync.wav");
    EXPECT_EQ(create(store.newRecordingURL("Sync", march14())), "2024-03-14T09-05-07Z-sync-2.wav");

    // Another recording takes the next name between naming and creating:
    // still the first free name, not a number on a number.
    const fs::path named = store.newRecordingURL("Sync", march14());
    platform::writeFileAtomically(folder / "2024-03-14T09-05-07Z-sync-3.wav", "taken meanwhile");
    // `named` still ends in plain sync.wav. Creation counts up from there, finds -2 and -3 taken,
    // and settles on -4 without touching the other file.
    EXPECT_EQ(create(named), "2024-03-14T09-05-07Z-sync-4.wav");
    EXPECT_EQ(platform::readFile(folder / "2024-03-14T09-05-07Z-sync-3.wav"), "taken meanwhile");

    EXPECT_EQ(store.newRecordingURL("", march14()), folder / "2024-03-14T09-05-07Z-.wav");
    EXPECT_EQ(create(store.newRecordingURL("", march14())), "2024-03-14T09-05-07Z-.wav");
    // An empty title already leaves a hyphen before the extension, and the number brings its own,
    // hence two in a row.
    EXPECT_EQ(create(store.newRecordingURL("", march14())), "2024-03-14T09-05-07Z--2.wav");
}

TEST(AudioFileStore, UsesTheCloudContainersRecordingsFolder)
{
    try {
        AudioFileStore::iCloudDriveDefault(std::nullopt);
        FAIL() << "expected a failure";
    } catch (const AudioCaptureError& error) {
        EXPECT_EQ(error, AudioCaptureError::configurationFailed("iCloud container not available"));
    }
    platform::testsupport::TemporaryFolder container;
    auto store = AudioFileStore::iCloudDriveDefault(container.path());
    EXPECT_EQ(store.baseURL, container / "Documents/Vondrel/Recordings");
    EXPECT_TRUE(fs::is_directory(store.baseURL));
    // An existing folder is no failure.
    EXPECT_EQ(AudioFileStore::iCloudDriveDefault(container.path()), store);

    // A plain file in the container's place keeps folders from being made below it. That surfaces
    // as a file error, unlike the missing container above.
    platform::writeFileAtomically(container / "blocked", "file");
    EXPECT_THROW(AudioFileStore::iCloudDriveDefault(container / "blocked"), platform::FileError);
}

TEST(WAVWriter, WritesA16BitPcmFileWhoseSizesAreAlwaysFinal)
{
    platform::testsupport::TemporaryFolder folder;
    WAVWriter writer(folder / "out.wav", 16000, 2);
    // Three stereo frames. The extremes test the sign, and 256 has its only set bit in the high
    // byte, so swapped bytes would show.
    const int16_t frames[] = {1, -1, 32767, -32768, 0, 256};
    // Writing needs an open file; the same error comes back after close().
    EXPECT_THROW(writer.write(frames), AudioCaptureError);

    writer.open();
    writer.write(frames);
    // Complete after every write, before close.
    auto bytes = platform::readFile(folder / "out.wav");
    // The header is 12 bytes of RIFF and WAVE, 24 of format chunk and 8 of data chunk start. With
    // 12 bytes of samples the file has 56, and the RIFF size, which leaves out its own first 8, is
    // 48.
    ASSERT_EQ(bytes.size(), 44u + sizeof frames);
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(le32(bytes, 4), bytes.size() - 8);
    EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(le16(bytes, 20), 1); // integer PCM
    EXPECT_EQ(le16(bytes, 22), 2); // channels
    EXPECT_EQ(le32(bytes, 24), 16000u);
    // 16000 frames of 2 channels at 2 bytes each.
    EXPECT_EQ(le32(bytes, 28), 64000u); // bytes per second
    EXPECT_EQ(le16(bytes, 32), 4);      // bytes per frame
    EXPECT_EQ(le16(bytes, 34), 16);     // bits per sample
    EXPECT_EQ(bytes.substr(36, 4), "data");
    EXPECT_EQ(le32(bytes, 40), sizeof frames);
    EXPECT_EQ(std::memcmp(bytes.data() + 44, frames, sizeof frames), 0);

    // One sample is half a stereo frame. Partial frames are refused as a bad argument even though
    // the file is open.
    const int16_t half[] = {5};
    EXPECT_THROW(writer.write(half), std::invalid_argument);
    writer.close();
    EXPECT_THROW(writer.write(frames), AudioCaptureError);

    // Opening again starts a new file at the same place.
    writer.open();
    writer.close();
    // The earlier samples are gone, and a file without any samples still has its full header.
    EXPECT_EQ(fs::file_size(folder / "out.wav"), 44u);
}

TEST(WavFileWriter, WritesFloatFilesAndNeverOverwritesInUniqueMode)
{
    platform::testsupport::TemporaryFolder folder;
    auto path = folder / "take.wav";
    WavFormat format{48000, 1, WavFormat::Encoding::float32};
    WavFileWriter first(path, format, WavFileWriter::Creation::uniqueName);
    // Both writers are open at once on the same requested path, so the second must move on to the
    // next name.
    WavFileWriter second(path, format, WavFileWriter::Creation::uniqueName);
    EXPECT_EQ(first.path(), path);
    EXPECT_EQ(second.path(), folder / "take-2.wav");

    const float samples[] = {0.5f, -0.25f, 1.0f};
    first.write(samples);
    // The sample type is checked against the file's encoding even when the span is empty.
    EXPECT_THROW(first.write(std::span<const int16_t>()), std::invalid_argument);
    first.close();
    auto bytes = platform::readFile(path);
    EXPECT_EQ(le16(bytes, 20), 3); // IEEE float
    EXPECT_EQ(le16(bytes, 34), 32);
    // The float header has an extra chunk, so chunks are searched for by name. A chunk's size is 4
    // bytes after its name and its content 8 bytes after; here the content is the count of 3
    // samples.
    auto fact = bytes.find("fact");
    ASSERT_NE(fact, std::string::npos);
    EXPECT_EQ(le32(bytes, fact + 8), 3u);
    auto data = bytes.find("data");
    EXPECT_EQ(le32(bytes, data + 4), sizeof samples);
    EXPECT_EQ(le32(bytes, 4), bytes.size() - 8);
    EXPECT_EQ(std::memcmp(bytes.data() + data + 8, samples, sizeof samples), 0);
    // Nothing was written to the second file, and it is still open, yet its header is already on
    // disk in full.
    EXPECT_EQ(fs::file_size(folder / "take-2.wav"), data + 8);

    // The writer does not create missing parent folders.
    EXPECT_THROW(WavFileWriter(folder / "missing/x.wav", format), platform::FileError);
}
