/*
 * Checks the rules for bringing audio files in: the title a file name gives, which names count as
 * audio, where a copy goes when its name is taken, the duration label, and how a folder is
 * searched. The tests work on real files in temporary folders, made by a small helper that also
 * creates the parent folders. Times are passed in rather than read from the clock, so the names of
 * the copies can be written out in full.
 */
#include "VondrelMac/Import/AudioImportRules.h"

#include "Platform/Audio/AudioFileWriter.h"
#include "Platform/Audio/Testing/AudioSignals.h"
#include "Platform/Files/AtomicFile.h"
#include "Platform/Testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include <unistd.h>

using namespace vondrel;
namespace fs = std::filesystem;

namespace {

// Makes the missing parent folders too, so a nested path can be given in one go. A file that
// already exists is overwritten.
void touch(const fs::path& file, const std::string& contents = "x")
{
    fs::create_directories(file.parent_path());
    std::ofstream(file) << contents;
}

// Keeps the order of the list, which the scan test compares as well as the names.
std::vector<std::string> relative(const std::vector<fs::path>& files, const fs::path& root)
{
    std::vector<std::string> names;
    for (const auto& file : files)
        names.push_back(fs::relative(file, root).string());
    return names;
}

TEST(AudioImportRules, TitlesComeFromTheFileName)
{
    // Only the last extension goes, so "archive.2024.mp3" keeps its year. Underscores turn into
    // spaces and the ends are trimmed, while inner hyphens stay: "  __ standup -- notes" becomes
    // "standup -- notes". A name with nothing before its extension gets the fixed title.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Client check-in 12.wav", "Client check-in 12"},
        {"2024-05-01 standup.mp3", "2024-05-01 standup"},
        {"team_sync-2024.m4a", "team sync-2024"},
        {"q3 review_FINAL.wav", "q3 review FINAL"},
        {".wav", "Imported Recording"},
        {"MEETING.WAV", "MEETING"},
        {"archive.2024.mp3", "archive.2024"},
        {"  __ standup -- notes.ogg", "standup -- notes"},
        {"ünïcode_ÉCOLE.flac", "ünïcode ÉCOLE"},
        {"memo", "memo"},
    };
    for (const auto& [name, title] : cases)
        EXPECT_EQ(importedRecordingTitle(name), title) << name;
}

TEST(AudioImportRules, TenExtensionsInAnyCaseAreAudio)
{
    for (const char* name : {"a.wav", "b.MP3", "c.m4a", "d.aac", "e.caf", "f.aiff", "g.Aif", "h.flac", "i.ogg", "j.wma", "MEETING.WAV"})
        EXPECT_TRUE(isSupportedAudioFile(name)) << name;
    // A bare ".wav" is a hidden file without an extension to std::filesystem, and in
    // "song.wav.bak" only the last extension counts.
    for (const char* name : {"readme.txt", "wav", ".wav", "song.wav.bak", "clip.opus", "noextension"})
        EXPECT_FALSE(isSupportedAudioFile(name)) << name;
}

TEST(AudioImportRules, CopiesNeverOverwriteAndKeepTheSourceAsItWas)
{
    platform::testsupport::TemporaryFolder source;
    platform::testsupport::TemporaryFolder library;
    // The extra 900 ms show that the time is cut to whole seconds: the suffix is 1700000000, not
    // 1700000001.
    const auto now = std::chrono::system_clock::time_point(std::chrono::seconds(1700000000)) + std::chrono::milliseconds(900);
    touch(source / "call.wav", "first");
    touch(source / "other" / "call.wav", "second");
    touch(source / "third" / "call.wav", "third");
    touch(source / "memo", "memo 1");
    touch(source / "again" / "memo", "memo 2");

    EXPECT_EQ(copyIntoRecordingsFolder(source / "call.wav", library.path(), now), library / "call.wav");
    // A taken name gets the seconds as a suffix. The third file, copied at the same moment, finds
    // that name taken as well and gets "-2" after it.
    EXPECT_EQ(copyIntoRecordingsFolder(source / "other" / "call.wav", library.path(), now), library / "call-1700000000.wav");
    EXPECT_EQ(copyIntoRecordingsFolder(source / "third" / "call.wav", library.path(), now), library / "call-1700000000-2.wav");
    EXPECT_EQ(copyIntoRecordingsFolder(source / "memo", library.path(), now), library / "memo");
    EXPECT_EQ(copyIntoRecordingsFolder(source / "again" / "memo", library.path(), now), library / "memo-1700000000.");

    EXPECT_EQ(platform::readFile(library / "call.wav"), "first");
    EXPECT_EQ(platform::readFile(library / "call-1700000000.wav"), "second");
    EXPECT_EQ(platform::readFile(library / "call-1700000000-2.wav"), "third");
    EXPECT_EQ(platform::readFile(source / "call.wav"), "first");
    // A source that is gone throws, and no empty file may be left under its name in the library.
    EXPECT_THROW(copyIntoRecordingsFolder(source / "gone.wav", library.path(), now), fs::filesystem_error);
    EXPECT_FALSE(fs::exists(library / "gone.wav"));
}

TEST(AudioImportRules, DurationLabelsReadTheFile)
{
    platform::testsupport::TemporaryFolder folder;
    // Durations are cut, not rounded: 2.9 s reads "2s" and 61.5 s reads "1m 1s".
    platform::writeAudioFile(folder / "short.wav", platform::testsupport::tone(440, 2.9, 16000));
    platform::writeAudioFile(folder / "long.flac", platform::testsupport::silence(61.5, 8000), {"flac", 0, "flac"});
    // Has an audio name but no audio in it. Like a missing file it must give "0s" and not an
    // exception.
    touch(folder / "fake.wav", "not audio");
    EXPECT_EQ(audioFileDurationLabel(folder / "short.wav"), "2s");
    EXPECT_EQ(audioFileDurationLabel(folder / "long.flac"), "1m 1s");
    EXPECT_EQ(audioFileDurationLabel(folder / "fake.wav"), "0s");
    EXPECT_EQ(audioFileDurationLabel(folder / "missing.wav"), "0s");
}

TEST(AudioImportRules, AFolderIsScannedInNaturalOrderWithoutHiddenFilesOrLoops)
{
    platform::testsupport::TemporaryFolder folder;
    for (const char* name : {"b.wav", "A.mp3", "track10.m4a", "track2.m4a", "readme.txt", ".hidden.wav", ".cache/inside.wav",
             "sub/intro.wav", "deeper/more/intro.wav", "sub/Track1.OGG"})
        touch(folder / name);
    // One link leads back to the root and would never end if followed; the other is a second way
    // to sub, whose files must be listed once.
    fs::create_directory_symlink(folder.path(), folder / "sub" / "loop");
    fs::create_directory_symlink(folder / "sub", folder / "linked");
    fs::create_directories(folder / "locked");
    touch(folder / "locked" / "secret.wav");
    fs::permissions(folder / "locked", fs::perms::none);

    auto found = relative(findAudioFiles(folder.path()), folder.path());
    // Permissions come back before any check that could leave the test early, so the temporary
    // folder can be deleted.
    fs::permissions(folder / "locked", fs::perms::owner_all);
    // The two intro.wav keep the order the folder listed them in.
    ASSERT_GE(found.size(), 4U);
    std::sort(found.begin() + 2, found.begin() + 4);
    // Sorted by file name, not by folder: case is ignored and digits compare as numbers, so
    // Track1, track2 and track10 follow each other. The two intro.wav tie at positions 2 and 3,
    // hence the sort of just that pair.
    std::vector<std::string> expected = {"A.mp3", "b.wav", "deeper/more/intro.wav", "sub/intro.wav", "sub/Track1.OGG", "track2.m4a", "track10.m4a"};
    // Root reads a folder whatever its permissions.
    if (::geteuid() == 0)
        expected.insert(expected.begin() + 4, "locked/secret.wav");
    EXPECT_EQ(found, expected);

    // A missing starting folder is an error, unlike an unreadable folder further down, which is
    // passed over.
    EXPECT_THROW(findAudioFiles(folder / "missing"), fs::filesystem_error);
}

} // namespace
