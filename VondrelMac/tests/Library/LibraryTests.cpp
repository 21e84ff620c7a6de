/*
 * Drives a Library against real files in a temporary folder and checks how its contents and the
 * library file are kept in step. The fixture counts the signals, and tests change recordingsFolder
 * to move the library elsewhere. Saves finish later than the call that asks for them, so a test
 * calls finishSaving before it looks at the file or the counters. Loads of larger files end only
 * when the event loop turns. Delayed saves run on the fixture's clock, which moves when a test
 * advances it.
 */
#include "VondrelMac/tests/State/AppStateFixture.h"

#include "Platform/Files/AtomicFile.h"
#include "VondrelMac/Library/Library.h"
#include "VondrelMac/Library/LibraryFile.h"

using namespace vondrel;
using platform::Uuid;
using Part = Library::Part;
namespace fs = std::filesystem;

namespace {

// A library over a recordings folder the test points where it likes, with
// everything it announces written down.
class LibraryTest : public test::AppStateTest {
protected:
    void SetUp() override
    {
        AppStateTest::SetUp();
        // The library gets a function, not a path, so assigning recordingsFolder takes effect the
        // next time it asks and no call tells it about the move.
        library = std::make_unique<Library>([this] { return recordingsFolder; }, clock);
        QObject::connect(library.get(), &Library::partReplaced, [this](Part part) { replaced.push_back(part); });
        QObject::connect(library.get(), &Library::loaded, [this] { ++loads; });
        QObject::connect(library.get(), &Library::saved, [this] { ++saves; });
        QObject::connect(library.get(), &Library::saveErrorChanged, [this] { ++saveErrorChanges; });
        QObject::connect(library.get(), &Library::alert, [this](const std::string& text) { alerts.push_back(text); });
    }

    std::vector<fs::path> setAsideFiles(const fs::path& folder) const
    {
        std::vector<fs::path> found;
        // Finding the prefix at position 0 means the name starts with it. The folder must exist,
        // since directory_iterator throws otherwise.
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().filename().string().rfind("vondrel-data.json.unreadable-", 0) == 0)
                found.push_back(entry.path());
        return found;
    }

    // A library file in the recordings folder listing one meeting, with notes.
    RecordingDisplay writeMeeting(const std::string& title, const std::string& typed)
    {
        const auto meeting = test::recordingTitled(title);
        LibraryContents contents;
        contents.recordings = {meeting};
        contents.notes = {{meeting.id, {typed, std::nullopt, std::nullopt}}};
        // Written around the library, which knows nothing of this file until it loads or looks at
        // the folder.
        LibraryFile::write(recordingsFolder, contents);
        return meeting;
    }

    // Initialised from the inherited folder, so that one has to be usable as soon as the base
    // class is constructed, before SetUp runs.
    fs::path recordingsFolder = folder / "Recordings";
    std::unique_ptr<Library> library;
    // Parts in the order they were announced; tests clear it between loads to see one load at a
    // time.
    std::vector<Part> replaced;
    int loads = 0;
    int saves = 0;
    int saveErrorChanges = 0;
    std::vector<std::string> alerts;
};

} // namespace

TEST_F(LibraryTest, ALoadAnnouncesOnlyThePartsItChangedAndKeepsOptionalPartsTheFileLacks)
{
    const auto meeting = writeMeeting("Weekly sync", "typed");

    // Set to exactly what the file holds, so the load finds no difference in recordings and
    // announces notes alone. The two set calls announce no replaced part either, or they would
    // show up in the list below.
    library->set(&LibrarySnapshot::recordings, {meeting});
    library->set(&LibrarySnapshot::personalDictionary, PersonalDictionary{{"Acme"}});
    library->load();
    EXPECT_EQ(replaced, std::vector<Part>{Part::notes});
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(library->contents().notes.at(meeting.id).typed, "typed");
    EXPECT_EQ(library->contents().personalDictionary, PersonalDictionary{{"Acme"}}) << "the file has no dictionary";

    // Recordings and notes are required in a file, so leaving them empty here means they are empty
    // and replaces what the library holds. An optional part that is missing means no information,
    // and the library keeps its own.
    LibraryContents second;
    second.personalDictionary = PersonalDictionary{{"Beta"}};
    second.learnedSpeakers = std::vector<LearnedSpeaker>{};
    LibraryFile::write(recordingsFolder, second);
    replaced.clear();
    library->load();
    EXPECT_EQ(replaced, (std::vector<Part>{Part::recordings, Part::notes, Part::personalDictionary}))
        << "an empty part the library already holds empty is no change";
    EXPECT_TRUE(library->contents().recordings.empty());
    EXPECT_EQ(library->contents().personalDictionary, PersonalDictionary{{"Beta"}});

    fs::remove(LibraryFile::location(recordingsFolder));
    replaced.clear();
    library->load();
    EXPECT_TRUE(replaced.empty()) << "no file changes nothing";
    // Loading with no file present does not count as a load, so the number stays at 2.
    EXPECT_EQ(loads, 2);
}

TEST_F(LibraryTest, TurnsWithoutTextInAnOlderFileAreDroppedAtLoadAndFromTheNextSave)
{
    const auto meeting = test::recordingTitled("Weekly sync");
    const auto silent = test::recordingTitled("Silent");
    auto hello = test::helloTurn(0);
    auto blank = test::helloTurn(0);
    blank.text = " \n";
    auto empty = test::helloTurn(1);
    empty.text = "";
    LibraryContents older;
    older.recordings = {meeting, silent};
    // The turn with text stands between the two without, so the filter is tried on both sides of
    // it. The silent recording loses all its turns but keeps its entry with an empty list.
    older.transcripts = {{meeting.id, {empty, hello, blank}}, {silent.id, {empty, blank}}};
    LibraryFile::write(recordingsFolder, older);

    library->load();
    EXPECT_EQ(library->contents().transcripts.at(meeting.id), std::vector<TranscriptTurn>{hello});
    EXPECT_TRUE(library->contents().transcripts.at(silent.id).empty());

    library->save();
    library->finishSaving();
    // Read straight from disk, so this shows what the save wrote and not just what the library
    // holds in memory.
    const auto saved = LibraryFile::read(recordingsFolder);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->transcripts.at(meeting.id), std::vector<TranscriptTurn>{hello});
}

TEST_F(LibraryTest, AFreshLibraryWritesEveryOptionalPartButEmptyFolders)
{
    library->save();
    library->finishSaving();
    EXPECT_EQ(saves, 1);
    const auto written = LibraryFile::read(recordingsFolder);
    ASSERT_TRUE(written);
    // Comparing with an empty value also proves the key was written, because an absent part would
    // read as an empty optional and be unequal.
    EXPECT_EQ(written->personalDictionary, PersonalDictionary{});
    EXPECT_EQ(written->learnedSpeakers, std::vector<LearnedSpeaker>{});
    EXPECT_EQ(written->recipes, std::vector<Recipe>{});
    EXPECT_EQ(written->speakerConfidence, (std::map<Uuid, SpeakerMap<double>>{}));
    EXPECT_FALSE(written->folders);
    EXPECT_FALSE(written->folderAssignments);
}

TEST_F(LibraryTest, FollowingTheRecordingsFolderReadsALibraryFoundThereAndNeverOverwritesAnUnreadableOne)
{
    const auto mine = test::recordingTitled("Mine");
    library->set(&LibrarySnapshot::recordings, {mine});
    // With no file there is nothing to read, and asking again gives the same answer. The save that
    // follows may then write into the folder.
    EXPECT_FALSE(library->followRecordingsFolder()) << "a folder without a library file";
    EXPECT_FALSE(library->followRecordingsFolder());
    library->save();
    library->finishSaving();
    EXPECT_EQ(LibraryFile::read(recordingsFolder)->recordings, std::vector<RecordingDisplay>{mine});

    // A save into another folder holding a library reads that one instead.
    const auto theirs = test::recordingTitled("Theirs");
    LibraryContents existing;
    existing.recordings = {theirs};
    LibraryFile::write(folder / "Theirs", existing);
    recordingsFolder = folder / "Theirs";
    // The folder now has a library this one has never read, so the save turns into a load: saves
    // stays at 1, loads becomes 1, and the recording held so far gives way to the one in the file.
    library->save();
    library->finishSaving();
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(library->contents().recordings, std::vector<RecordingDisplay>{theirs});
    // A save would have written a dictionary even if empty, so its absence shows the file is still
    // the one the test wrote.
    EXPECT_FALSE(LibraryFile::read(recordingsFolder)->personalDictionary) << "the file there was not overwritten";
    library->save();
    library->finishSaving();
    EXPECT_EQ(saves, 2) << "once mirrored, the folder is written";

    // An unreadable file is not followed; the next save keeps it aside.
    const std::string broken = R"({"recordings":[)";
    recordingsFolder = folder / "Broken";
    fs::create_directories(recordingsFolder);
    platform::writeFileAtomically(LibraryFile::location(recordingsFolder), broken);
    // The failed read leaves both the contents and the file as they were and raises one alert
    // naming the path.
    EXPECT_FALSE(library->followRecordingsFolder());
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts[0].find(LibraryFile::location(recordingsFolder).string()), std::string::npos) << alerts[0];
    EXPECT_EQ(library->contents().recordings, std::vector<RecordingDisplay>{theirs});
    EXPECT_EQ(platform::readFile(LibraryFile::location(recordingsFolder)), broken);
    // The library holds good data, so this save goes ahead, but it first moves the broken file to
    // another name; both versions are in the folder afterwards.
    library->save();
    library->finishSaving();
    const auto kept = setAsideFiles(recordingsFolder);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(platform::readFile(kept[0]), broken);
    EXPECT_EQ(LibraryFile::read(recordingsFolder)->recordings, std::vector<RecordingDisplay>{theirs});
}

TEST_F(LibraryTest, TheFirstSaveReadsTheFolderFirstAndKeepsWhatWasMadeBefore)
{
    const auto theirs = writeMeeting("In the file", "from the file");
    const auto mine = test::recordingTitled("Made before the load");
    library->set(&LibrarySnapshot::recordings, {mine});
    // There are no notes for this recording yet, so changeEntry has to create the entry before
    // changing it.
    library->changeEntry(&LibrarySnapshot::notes, mine.id, [](NotesContent& notes) { notes.typed = "mine"; });
    // The library has not looked at the folder yet, so its first save starts a load and waits for
    // it. The load ends in the event loop, which must therefore turn before finishSaving has a
    // write to finish.
    library->save();
    ASSERT_TRUE(vondrel::testsupport::turnEventLoopUntil([&] { return !library->isLoading(); }));
    library->finishSaving();
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(saves, 1);
    // Recordings made before the load come first, followed by those from the file. This merging
    // belongs to the first save; a load asked for with startLoading replaces the recordings
    // instead.
    const std::vector<RecordingDisplay> both{mine, theirs};
    EXPECT_EQ(library->contents().recordings, both);
    const auto written = LibraryFile::read(recordingsFolder);
    ASSERT_TRUE(written);
    EXPECT_EQ(written->recordings, both);
    ASSERT_TRUE(written->notes.contains(mine.id));
    EXPECT_EQ(written->notes.at(mine.id).typed, "mine");
    EXPECT_EQ(written->notes.at(theirs.id).typed, "from the file");
}

TEST_F(LibraryTest, ASaveErrorLastsUntilASaveSucceedsAndIsAlertedOncePerRun)
{
    // A regular file where the folder should be makes the write fail without any need for
    // permissions or a full disk.
    platform::writeFileAtomically(recordingsFolder, "a file where the folder should be");
    library->save();
    library->finishSaving();
    library->save();
    library->finishSaving();
    EXPECT_EQ(saves, 0);
    ASSERT_TRUE(library->saveError());
    // Two failed saves give two changes of the error but a single alert, so the state stays
    // current without bothering the user again.
    EXPECT_EQ(saveErrorChanges, 2);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].rfind("Your library could not be saved: ", 0), 0u) << alerts[0];

    fs::remove(recordingsFolder);
    library->save();
    library->finishSaving();
    EXPECT_EQ(saves, 1);
    EXPECT_FALSE(library->saveError());
    EXPECT_EQ(saveErrorChanges, 3);
    library->save();
    library->finishSaving();
    EXPECT_EQ(saveErrorChanges, 3) << "no error, nothing to announce";

    // The successful saves above ended the first run of failures, so this failure starts a new one
    // and brings the second alert.
    platform::writeFileAtomically(folder / "Blocked", "in the way");
    recordingsFolder = folder / "Blocked";
    library->save();
    library->finishSaving();
    EXPECT_EQ(alerts.size(), 2u) << "a new run of failures is alerted again";
}

TEST_F(LibraryTest, AScheduledSaveWaitsForTheLastOfABurstAndRunsWhenTheLibraryGoes)
{
    // A listed recording's notes: a save drops those of others.
    const auto entry = test::recordingTitled("Notes");
    const auto id = entry.id;
    library->set(&LibrarySnapshot::recordings, std::vector<RecordingDisplay>{entry});
    library->set(&LibrarySnapshot::notes, {{id, {"h", std::nullopt, std::nullopt}}});
    library->scheduleSave();
    // The delay must be registered with the clock before time moves; otherwise the advance would
    // pass before the wait had begun.
    ASSERT_TRUE(clock->waitForSleepers(1));
    clock->advance(std::chrono::milliseconds(1500));
    library->scheduleSave();
    ASSERT_TRUE(clock->waitForSleepers(1));
    // Now 3400 ms after the first request but only 1900 ms after the second. A delay counted from
    // the first would have saved already; counted from the last, it is due at 2000 ms, which the
    // 100 ms below completes.
    clock->advance(std::chrono::milliseconds(1900));
    // Gives a save that ran too early the chance to be announced, so that the zero below means
    // something.
    QCoreApplication::processEvents();
    EXPECT_EQ(saves, 0);

    clock->advance(std::chrono::milliseconds(100));
    ASSERT_TRUE(vondrel::testsupport::turnEventLoopUntil([&] { return saves == 1; }));

    library->set(&LibrarySnapshot::notes, {{id, {"last words", std::nullopt, std::nullopt}}});
    library->scheduleSave();
    ASSERT_TRUE(clock->waitForSleepers(1));
    // The clock is not advanced here, so the delayed save cannot have come due. Destroying the
    // library must write it, and must finish before returning, since the file is read at once.
    library.reset();
    EXPECT_EQ(LibraryFile::read(recordingsFolder)->notes.at(id).typed, "last words");
}

TEST_F(LibraryTest, ALargeFileLoadsOffTheGuiThreadAndSavesWaitForIt)
{
    const auto theirs = writeMeeting("Theirs", "from the file");
    int loadingChanges = 0;
    QObject::connect(library.get(), &Library::loadingChanged, [&] { ++loadingChanges; });

    library->set(&LibrarySnapshot::recordings, {test::recordingTitled("Before the load")});
    // The argument lowers the size at which a file is read in the background, so even this small
    // one takes the path meant for large files.
    library->startLoading(1);
    EXPECT_TRUE(library->isLoading());
    library->save();
    // Returns without waiting for the load, as no write has begun yet. Writing now would replace
    // the file with contents that do not include it.
    library->finishSaving();
    EXPECT_EQ(saves, 0) << "a save while loading waits for the load";
    EXPECT_EQ(LibraryFile::read(recordingsFolder)->recordings, std::vector<RecordingDisplay>{theirs});

    ASSERT_TRUE(vondrel::testsupport::turnEventLoopUntil([&] { return !library->isLoading(); }));
    // One change when loading starts and one when it ends.
    EXPECT_EQ(loadingChanges, 2);
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(library->contents().recordings, std::vector<RecordingDisplay>{theirs});
    library->finishSaving();
    EXPECT_EQ(saves, 1) << "the waiting save runs after the load";
    // The waiting save took the contents as they were after the load; a copy made at the time of
    // the request would have lost these notes.
    EXPECT_EQ(LibraryFile::read(recordingsFolder)->notes.at(theirs.id).typed, "from the file");
}

TEST_F(LibraryTest, ASmallFileOrNoneLoadsAtOnce)
{
    library->startLoading();
    EXPECT_FALSE(library->isLoading()) << "no file";
    LibraryContents file;
    file.recordings = {test::recordingTitled("Small")};
    LibraryFile::write(recordingsFolder, file);
    // The contents are checked without turning the event loop, so the load must be complete when
    // the call returns.
    library->startLoading();
    EXPECT_FALSE(library->isLoading());
    EXPECT_EQ(library->contents().recordings, file.recordings);
}

TEST_F(LibraryTest, ASaveContinuationRunsOnceItsOwnSaveIsAnnounced)
{
    // What each continuation heard, and how many saves and alerts had been
    // announced when it ran.
    struct Heard {
        std::string name;
        std::optional<std::string> error;
        int savesBefore;
        size_t alertsBefore;
    };
    std::vector<Heard> heard;
    const auto continuation = [&](std::string name) {
        // The name is copied because the parameter is gone by the time this runs. The counters are
        // held by reference, so they are read when the continuation is called and not when it is
        // made.
        return [&, name](std::optional<std::string> error) { heard.push_back({name, std::move(error), saves, alerts.size()}); };
    };

    library->saveThen(continuation("first"));
    library->save();
    library->saveThen(continuation("third"));
    EXPECT_TRUE(heard.empty()) << "nothing runs before the writes are announced";
    library->finishSaving();
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].name, "first");
    EXPECT_EQ(heard[0].error, std::nullopt);
    EXPECT_GE(heard[0].savesBefore, 1) << "after its own save's announcement";
    EXPECT_EQ(heard[1].name, "third");
    // Three saves were asked for before any was announced. Even if one write covers several of
    // them, each still counts, so the third continuation sees 3.
    EXPECT_EQ(heard[1].savesBefore, 3) << "a save covered by a later snapshot is its own save still";

    heard.clear();
    platform::writeFileAtomically(folder / "Blocked", "in the way");
    recordingsFolder = folder / "Blocked";
    // The continuation gets the same text that saveError reports, and it runs after the alert.
    library->saveThen(continuation("failed"));
    library->finishSaving();
    ASSERT_EQ(heard.size(), 1u);
    ASSERT_TRUE(heard[0].error);
    EXPECT_EQ(heard[0].error, library->saveError());
    EXPECT_EQ(heard[0].alertsBefore, 1u) << "the failure is reported first";

    // A save that waits for a load runs its continuation after the load.
    heard.clear();
    recordingsFolder = folder / "Loaded";
    LibraryContents file;
    file.recordings = {test::recordingTitled("From the file")};
    LibraryFile::write(recordingsFolder, file);
    library->startLoading(1);
    ASSERT_TRUE(library->isLoading());
    library->saveThen(continuation("after the load"));
    ASSERT_TRUE(vondrel::testsupport::turnEventLoopUntil([&] { return !library->isLoading(); }));
    library->finishSaving();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].error, std::nullopt);
    // Three saves from the start of the test plus this one. The failed save in between was not
    // counted.
    EXPECT_EQ(heard[0].savesBefore, 4);

    // A folder holding a library not mirrored yet is read, not written.
    heard.clear();
    recordingsFolder = folder / "Other";
    LibraryFile::write(recordingsFolder, file);
    library->saveThen(continuation("read instead"));
    // Even when the save becomes a read, the continuation is not called from within saveThen, so a
    // caller can finish its own work first.
    EXPECT_TRUE(heard.empty());
    ASSERT_TRUE(vondrel::testsupport::turnEventLoopUntil([&] { return !heard.empty(); }));
    // The contents were not written, so the continuation hears an error although the file was
    // readable, and the count of saves stays at 4.
    EXPECT_TRUE(heard[0].error);
    EXPECT_EQ(saves, 4);

    // One still unfinished when the library goes is dropped.
    heard.clear();
    library->saveThen(continuation("dropped"));
    // Destroying the library ends the promise to call back but not the write. Code that must act
    // after a save has to keep the library alive until then.
    library.reset();
    EXPECT_TRUE(heard.empty());
    EXPECT_TRUE(fs::exists(LibraryFile::location(recordingsFolder))) << "the save itself is still written";
}
