/*
 * Checks how the application state loads, changes and saves its library, and what reaches the file
 * on disk. The tests change the state through its library area, wait for pending writes with
 * finishSavingLibrary, and then read the file back, either parsed or as raw text, or start a
 * second state on the same folder. Delayed saves run on the fixture's clock, so a test first waits
 * until the timer sleeps and only then moves time forward. Save failures are provoked by putting a
 * plain file where the recordings folder should be.
 */
#include "VondrelMac/tests/State/AppStateFixture.h"

#include "Platform/Files/AtomicFile.h"
#include "Platform/Testing/ScopedEnvironment.h"
#include "VondrelCore/Onboarding/OnboardingFlow.h"
#include "VondrelMac/Library/LibraryFile.h"
#include "VondrelMac/Library/LibraryWriter.h"
#include "VondrelMac/Knowledge/BuiltInRecipes.h"

#include <condition_variable>
#include <mutex>

using namespace vondrel;
using namespace vondrel::test;
using platform::Uuid;
namespace fs = std::filesystem;

namespace {

// Keeps order and repeated names, so comparing the result with a list also checks where each
// recipe stands.
std::vector<std::string> names(const std::vector<Recipe>& recipes)
{
    std::vector<std::string> result;
    for (const auto& r : recipes)
        result.push_back(r.name);
    return result;
}

const std::vector<std::string> kBuiltInNames = {
    "Meeting Summary", "Action Items", "Customer Discovery", "Sprint Retro", "1:1 Follow-up", "Key Decisions"};

// Counts the library saves of a state, while it lives (the state announces
// its last saves as it goes).
struct SaveCounter {
    // The connection is bound to the receiver member, so it ends with the counter. The tests
    // declare the counter after the state; it is therefore destroyed first, and saves announced
    // while the state goes are not delivered to a dead object.
    explicit SaveCounter(AppState& state)
    {
        QObject::connect(&state.library(), &LibraryArea::librarySaved, &receiver, [this] { ++count; });
    }
    int count = 0;
    QObject receiver;
};

} // namespace

using AppStateLibrary = AppStateTest;

// The file check sits between the two calls of startUp, so it covers the first start, the one that
// adds the recipes.
TEST_F(AppStateLibrary, FirstStartHasExactlyTheSixBuiltInRecipes)
{
    auto state = makeState();
    state->startUp();
    EXPECT_EQ(names(state->library().recipes()), kBuiltInNames);
    EXPECT_FALSE(fs::exists(libraryFile())) << "starting does not save";
    state->startUp();
    EXPECT_EQ(state->library().recipes().size(), 6u) << "the start-up routine runs once";
}

// The first state lives in a block of its own. Nothing waits for the save there, so the end of the
// state has to complete the write before the second state reads the file.
TEST_F(AppStateLibrary, ASavedLibrarySurvivesARestartWithEverythingInIt)
{
    const auto meeting = recordingTitled("Weekly sync");
    const auto folderID = Uuid::random();
    {
        auto state = makeState();
        state->startUp();
        state->library().setAllRecordings({meeting});
        state->library().setRecordingURLByDisplay({{meeting.id, recordingsFolder() / "sync.wav"}});
        state->library().setNotesByRecording({{meeting.id, {"typed", std::string("ai"), std::string("ai")}}});
        state->library().setTranscriptByRecording({{meeting.id, {{Uuid::random(), "Speaker 1", 0, "00:00", 0.4, "Hi", false}}}});
        state->library().setSpeakerNamesByRecording({{meeting.id, {{0, "Ann"}}}});
        state->library().setSpeakerConfidenceByRecording({{meeting.id, {{0, 0.9}}}});
        state->library().setPersonalDictionary({{"Acme"}});
        state->library().setLearnedSpeakers({{"Ann", 2, platform::dateFromSecondsSinceReferenceDate(5)}});
        // Set only to prove the opposite below: after the restart no chat may come back from the
        // library file.
        state->knowledge().setChatByRecording({{meeting.id, {{Uuid::random(), ChatMessage::Role::user, "q", std::nullopt}}}});
        state->library().setFolders({{folderID, "Clients", "folder.fill", "violet", platform::dateFromSecondsSinceReferenceDate(7)}});
        state->library().setFolderAssignments({{meeting.id, folderID}});
        state->library().save();
    }
    auto state = makeState();
    state->startUp();
    EXPECT_EQ(state->library().allRecordings(), std::vector<RecordingDisplay>{meeting});
    EXPECT_EQ(state->library().recordingURLByDisplay().at(meeting.id), recordingsFolder() / "sync.wav");
    EXPECT_EQ(state->library().notesByRecording().at(meeting.id).enhanced, "ai");
    EXPECT_EQ(state->library().transcriptByRecording().at(meeting.id).at(0).text, "Hi");
    EXPECT_EQ(state->library().speakerNamesByRecording().at(meeting.id).at(0), "Ann");
    EXPECT_EQ(state->library().speakerConfidenceByRecording().at(meeting.id).at(0), 0.9);
    EXPECT_EQ(state->library().personalDictionary().terms, std::vector<std::string>{"Acme"});
    EXPECT_EQ(state->library().learnedSpeakers().at(0).recordingCount, 2);
    EXPECT_EQ(state->library().folders().at(0).name, "Clients");
    EXPECT_EQ(state->library().folderAssignments().at(meeting.id), folderID);
    // The recipes were saved by the first state, so this also shows that a second start does not
    // add the built-in ones again.
    EXPECT_EQ(names(state->library().recipes()), kBuiltInNames);
    EXPECT_TRUE(state->knowledge().chatByRecording().empty()) << "chats are not part of the library file";

    // The parsed library gives the full path, as checked above, so only the raw text can show that
    // the file holds the bare name "sync.wav".
    const std::string stored = platform::readFile(libraryFile());
    EXPECT_NE(stored.find(R"("recordingURLs":{")" + meeting.id.toString() + R"(":"sync.wav"})"), std::string::npos);
}

// The start-up routine looks for each built-in recipe by name alone and adds the missing ones, so
// a deleted or renamed recipe returns, while a user's recipe of the same name counts as present.
TEST_F(AppStateLibrary, BuiltInRecipesComeBackByNameOnly)
{
    {
        auto state = makeState();
        state->startUp();
        auto recipes = state->library().recipes();
        recipes.erase(recipes.begin()); // the user deletes "Meeting Summary"
        recipes[0].name = "My Actions"; // and renames the built-in "Action Items"
        // The list is now Sprint Retro (the user's), My Actions, Customer Discovery, Sprint Retro
        // (built in), 1:1 Follow-up, Key Decisions.
        recipes.insert(recipes.begin(), Recipe{Uuid::random(), "Sprint Retro", "i", "p", "c", false, {}});
        state->library().setRecipes(recipes);
        state->library().save();
    }
    auto state = makeState();
    state->startUp();
    // Two names were missing, "Meeting Summary" and "Action Items". They are added at the end in
    // built-in order, and the six saved recipes keep their places, which makes eight.
    EXPECT_EQ(names(state->library().recipes()),
        (std::vector<std::string>{"Sprint Retro", "My Actions", "Customer Discovery", "Sprint Retro", "1:1 Follow-up",
            "Key Decisions", "Meeting Summary", "Action Items"}));
}

TEST_F(AppStateLibrary, AnUnreadableLibraryIsReportedKeptAndSetAsideBeforeTheNextSave)
{
    fs::create_directories(recordingsFolder());
    // The text stops inside the "transcripts" object, so it begins like a real library but cannot
    // be parsed.
    const std::string broken = R"({"recordings":[],"recordingURLs":{},"notes":{},"transcripts":{)";
    platform::writeFileAtomically(libraryFile(), broken);

    auto state = makeState();
    // Set before startUp, so that a failed load which cleared or replaced the data in memory would
    // be noticed.
    state->library().setPersonalDictionary({{"kept in memory"}});
    state->startUp();
    ASSERT_TRUE(state->sheets().alertMessage());
    EXPECT_NE(state->sheets().alertMessage()->find("couldn't read"), std::string::npos);
    EXPECT_EQ(state->library().personalDictionary().terms, std::vector<std::string>{"kept in memory"});
    EXPECT_EQ(names(state->library().recipes()), kBuiltInNames);
    EXPECT_EQ(platform::readFile(libraryFile()), broken) << "the load leaves the file alone";

    // Creating a folder is the first change to save. The broken file has to be moved away before
    // this write, or its content would be lost.
    state->library().createFolder("New Folder", "folder.fill", "coral");
    state->library().finishSavingLibrary();
    std::vector<fs::path> setAside;
    for (const auto& entry : fs::directory_iterator(recordingsFolder()))
        if (entry.path().filename().string().rfind("vondrel-data.json.unreadable-", 0) == 0)
            setAside.push_back(entry.path());
    // The name is matched by its beginning only, as the part after the hyphen is not fixed here.
    // Exactly one such file may exist, and it holds the broken text unchanged.
    ASSERT_EQ(setAside.size(), 1u);
    EXPECT_EQ(platform::readFile(setAside[0]), broken);
    EXPECT_EQ(LibraryFile::read(recordingsFolder())->folders->at(0).name, "New Folder");
}

// Goes through two failures and one success, to tell the lasting error status apart from the
// alert, which belongs to the first failure of a run.
TEST_F(AppStateLibrary, AFailedSaveIsShownOnceAndTheNextChangeRetries)
{
    auto state = makeState();
    state->startUp();
    // A file where the recordings folder should be makes every save fail.
    platform::writeFileAtomically(recordingsFolder(), "in the way");
    state->library().createFolder("A", "folder.fill", "coral");
    state->library().finishSavingLibrary();
    ASSERT_TRUE(state->library().librarySaveError());
    ASSERT_TRUE(state->sheets().alertMessage());
    EXPECT_NE(state->sheets().alertMessage()->find("could not be saved"), std::string::npos);

    // The alert is cleared as if the user had closed it; otherwise the check after the second
    // failure could not tell an old alert from a new one.
    state->sheets().setAlertMessage(std::nullopt);
    state->library().createFolder("B", "folder.fill", "coral");
    state->library().finishSavingLibrary();
    EXPECT_TRUE(state->library().librarySaveError());
    EXPECT_FALSE(state->sheets().alertMessage()) << "a run of failures alerts once; the status line stays";

    // With the obstacle gone the next save succeeds. It writes all three folders, because failed
    // saves leave A and B in memory.
    fs::remove(recordingsFolder());
    state->library().createFolder("C", "folder.fill", "coral");
    state->library().finishSavingLibrary();
    EXPECT_FALSE(state->library().librarySaveError());
    EXPECT_EQ(LibraryFile::read(recordingsFolder())->folders->size(), 3u);
}

// On the test clock the edits fall at 0 s, 1.5 s and 1.5 s. At 3.4 s the first edit's two seconds
// are long over, yet nothing may be saved; at 3.5 s, two seconds after the last edit, exactly one
// save follows.
TEST_F(AppStateLibrary, ABurstOfNotesEditsSavesOnceTwoSecondsAfterTheLastEdit)
{
    auto state = makeState();
    state->startUp();
    SaveCounter saves(*state);
    // Notes of a listed recording: a save drops those of others.
    const auto entry = recordingTitled("Notes");
    state->library().setAllRecordings({entry});
    const auto id = entry.id;
    state->library().setNotesByRecording({{id, {"", std::string("ai"), std::string("orig")}}});

    state->library().updateTypedNotes("h", id);
    // Waits until the delayed save is asleep on the clock. Moving the time before that would start
    // its two seconds later than the test assumes.
    ASSERT_TRUE(clock->waitForSleepers(1));
    clock->advance(std::chrono::milliseconds(1500));
    state->library().updateTypedNotes("he", id);
    ASSERT_TRUE(clock->waitForSleepers(1));
    state->library().updateEnhancedNotes("", id);
    ASSERT_TRUE(clock->waitForSleepers(1));
    clock->advance(std::chrono::milliseconds(1900));
    // Delivers signals that are still queued, so a save made too early would be counted before the
    // check.
    QCoreApplication::processEvents();
    EXPECT_EQ(saves.count, 0);
    EXPECT_FALSE(fs::exists(libraryFile()));

    clock->advance(std::chrono::milliseconds(100));
    ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return saves.count > 0; }));
    // Gives a second, unwanted save the chance to show up before the count is compared.
    QCoreApplication::processEvents();
    EXPECT_EQ(saves.count, 1);
    const auto notes = LibraryFile::read(recordingsFolder())->notes.at(id);
    EXPECT_EQ(notes.typed, "he");
    EXPECT_EQ(notes.enhanced, std::nullopt) << "empty AI notes are absent";
    EXPECT_EQ(notes.enhancedOriginal, "orig");

    // Other saves in between neither cancel nor replace the pending one.
    state->library().updateTypedNotes("hey", id);
    ASSERT_TRUE(clock->waitForSleepers(1));
    state->library().createFolder("F", "folder.fill", "mint");
    state->library().finishSavingLibrary();
    // The new folder was saved at once, as the second save. The notes edit is still waiting, since
    // finishSavingLibrary does not bring it forward, and it makes the third save when its two
    // seconds are over.
    EXPECT_EQ(saves.count, 2);
    clock->advance(std::chrono::seconds(2));
    ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return saves.count == 3; }));
}

// Three ways of changing folder: to one that has a library, to one that has none, and by the
// settings key alone. In the first and last the file found there wins over memory; in the second,
// memory is written out.
TEST_F(AppStateLibrary, PointingAtAFolderWithALibraryLoadsItInsteadOfOverwritingIt)
{
    const fs::path other = folder / "Other";
    const auto theirs = recordingTitled("Theirs");
    LibraryContents existing;
    existing.recordings = {theirs};
    LibraryFile::write(other, existing);

    auto state = makeState();
    state->startUp();
    state->library().setAllRecordings({recordingTitled("Mine")});
    state->library().save();
    state->library().finishSavingLibrary();

    state->library().changeRecordingsFolder(other);
    state->library().finishSavingLibrary();
    // Memory now holds the other library, the file there is unchanged, and "Mine" is still in the
    // folder that was left.
    EXPECT_EQ(state->library().allRecordings(), std::vector<RecordingDisplay>{theirs});
    EXPECT_EQ(LibraryFile::read(other)->recordings, std::vector<RecordingDisplay>{theirs});
    EXPECT_EQ(LibraryFile::read(recordingsFolder())->recordings.at(0).title, "Mine");

    const fs::path empty = folder / "Empty";
    state->library().changeRecordingsFolder(empty);
    state->library().finishSavingLibrary();
    EXPECT_EQ(LibraryFile::read(empty)->recordings, std::vector<RecordingDisplay>{theirs})
        << "a folder without a library gets the one in memory";

    // A folder changed behind the state's back (the settings key alone) is noticed at the next save.
    settings->setString("vondrel.recordingsStoragePath", recordingsFolder().string());
    // This change only triggers a save. The save finds another folder in the settings and loads
    // the library there, so memory goes back to "Mine" and the new folder "x" is not written.
    state->library().createFolder("x", "folder.fill", "coral");
    state->library().finishSavingLibrary();
    EXPECT_EQ(state->library().allRecordings().at(0).title, "Mine");
    EXPECT_FALSE(LibraryFile::read(recordingsFolder())->folders) << "the file there was read, not overwritten";
}

TEST_F(AppStateLibrary, FolderOperations)
{
    auto state = makeState();
    state->startUp();
    SaveCounter saves(*state);
    // The letters give the library order, against which the sorting of a folder's recordings is
    // checked further down.
    const auto a = recordingTitled("a"), b = recordingTitled("b"), c = recordingTitled("c"), d = recordingTitled("d");
    state->library().setAllRecordings({a, b, c, d});

    state->library().createFolder("Same", "folder.fill", "coral");
    state->library().createFolder("Same", "folder.fill", "violet");
    state->library().finishSavingLibrary();
    ASSERT_EQ(state->library().folders().size(), 2u);
    // Names may repeat; the id is what tells folders apart, and later calls use it to choose one.
    EXPECT_NE(state->library().folders()[0].id, state->library().folders()[1].id);
    EXPECT_EQ(state->library().folders()[1].color, "violet");
    EXPECT_EQ(saves.count, 2);
    const auto first = state->library().folders()[0].id, second = state->library().folders()[1].id;

    state->library().renameFolder(Uuid::random(), "ghost");
    state->library().finishSavingLibrary();
    EXPECT_EQ(saves.count, 2) << "renaming no folder saves nothing";
    state->library().renameFolder(second, "Renamed");
    EXPECT_EQ(state->library().folders()[1].name, "Renamed");

    // Assigned out of library order on purpose, and "a" twice. A recording is in one folder at a
    // time, so the later call moves it: the first folder holds b and d, the second a and c.
    state->library().assignRecording(d.id, first);
    state->library().assignRecording(b.id, first);
    state->library().assignRecording(c.id, second);
    state->library().assignRecording(a.id, first);
    state->library().assignRecording(a.id, second);
    EXPECT_EQ(state->library().recordings(first), (std::vector<RecordingDisplay>{b, d})) << "in library order";
    EXPECT_EQ(state->library().recordings(second), (std::vector<RecordingDisplay>{a, c}));
    // Assigning to no folder removes the entry from the map instead of storing an empty one.
    state->library().assignRecording(a.id, std::nullopt);
    EXPECT_EQ(state->library().folderAssignments().count(a.id), 0u);

    // Deleting the folder drops the assignments of b and d but none of the recordings. With "a"
    // taken out above, only the assignment of c remains.
    state->library().deleteFolder(first);
    state->library().finishSavingLibrary();
    EXPECT_EQ(state->library().allRecordings().size(), 4u);
    EXPECT_TRUE(state->library().recordings(first).empty());
    EXPECT_EQ(state->library().folderAssignments().size(), 1u);
    // The count is taken here because the number of saves made by the assignments above is not
    // part of this check.
    const int before = saves.count;
    state->library().deleteFolder(Uuid::random());
    state->library().finishSavingLibrary();
    EXPECT_EQ(saves.count, before + 1) << "deleting no folder still saves";
    EXPECT_EQ(LibraryFile::read(recordingsFolder())->folders->size(), 1u);
}

// The clock never moves, so the two seconds of the delayed save cannot pass. The text can reach
// the file only if the state writes pending notes as it is destroyed.
TEST_F(AppStateLibrary, NotesTypedJustBeforeQuittingAreSaved)
{
    const auto entry = recordingTitled("Last meeting");
    const auto id = entry.id;
    {
        auto state = makeState();
        state->startUp();
        state->library().setAllRecordings({entry});
        state->library().updateTypedNotes("last words", id);
        ASSERT_TRUE(clock->waitForSleepers(1));
    }
    EXPECT_EQ(LibraryFile::read(recordingsFolder())->notes.at(id).typed, "last words");
}

TEST_F(AppStateLibrary, AnEmptyRecordingsFolderSettingMeansTheDefaultFolder)
{
    const fs::path documents = folder / "Documents";
    // Set before the state is built and held to the end of the test, because the default folder is
    // derived from the documents folder.
    platform::testsupport::ScopedEnvironment documentsFolder("XDG_DOCUMENTS_DIR", documents.string());
    const fs::path expected = documents / "Vondrel" / "Recordings";
    settings->setString("vondrel.recordingsStoragePath", "");

    auto state = makeState();
    state->startUp();
    EXPECT_EQ(state->library().recordingsDirectory(), expected);
    const auto meeting = recordingTitled("Sync");
    state->library().setAllRecordings({meeting});
    state->library().setRecordingURLByDisplay({{meeting.id, expected / "sync.wav"}});
    state->library().save();
    state->library().finishSavingLibrary();
    ASSERT_TRUE(fs::exists(expected / "vondrel-data.json"));
    // Reading joins the stored name with the folder again, so the full path comes back even though
    // the file keeps only "sync.wav".
    EXPECT_EQ(LibraryFile::read(expected)->recordingURLs.at(meeting.id), expected / "sync.wav");
    EXPECT_NE(platform::readFile(expected / "vondrel-data.json").find(R"(":"sync.wav"})"), std::string::npos)
        << "audio paths are stored relative to the recordings folder";

    state->onboarding().resetOnboarding();
    EXPECT_EQ(state->onboarding().flow().selectedStorageURL(), expected) << "an empty setting preselects no folder";
}

// Holds the first write so that later changes pile up behind it, then lets it go. Three saves are
// requested in that time, and a last edit is left for the state's end; the file must hold the
// newest value of everything.
TEST_F(AppStateLibrary, ChangesMadeWhileASlowSaveIsWritingAllReachTheFile)
{
    // A writer that holds every write until the test lets it go.
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;
    int writesStarted = 0;
    // Runs on another thread than the test, which goes on while the write is held. The lock is
    // given up before the real write, so the test can take the mutex meanwhile.
    libraryFileWrite = [&](LibraryEncoder& encoder, const LibrarySnapshot& snapshot, const fs::path& folder) {
        {
            std::unique_lock lock(mutex);
            ++writesStarted;
            changed.notify_all();
            changed.wait(lock, [&] { return released; });
        }
        LibraryWriter::writeFile(encoder, snapshot, folder);
    };
    const auto meeting = recordingTitled("Weekly sync");
    const auto turn = [](int64_t speaker, double start, const std::string& text) {
        return TranscriptTurn{Uuid::random(), TranscriptTurn::speakerLabelFor(speaker), speaker,
            TranscriptTurn::timestampFor(start), start, text, false};
    };
    int requested = 0;
    {
        auto state = makeState();
        state->startUp();
        SaveCounter saves(*state);
        state->library().setAllRecordings({meeting});
        state->library().save();
        ++requested;
        {
            // Goes on only once the first write has begun, so that the later saves are sure to
            // meet a write in progress. The limit of ten seconds keeps a failure from hanging the
            // test.
            std::unique_lock lock(mutex);
            ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return writesStarted == 1; }));
        }

        // A burst of notes edits, saved after it while the first save still writes.
        for (const char* typed : {"D", "De", "Dec", "Decided: ship"}) {
            state->library().updateTypedNotes(typed, meeting.id);
            // Each edit restarts the two seconds, so the four edits together ask for one save,
            // which the clock below sets off.
            ASSERT_TRUE(waitForSleepers(1));
        }
        clock->advance(std::chrono::seconds(2));
        ++requested;
        // A processing step: the transcript, speakers and entry replaced, then saved.
        const std::vector<TranscriptTurn> turns = {turn(0, 0.4, "Let's start/begin."), turn(1, 65.6, "\"Agreed\"")};
        state->library().setTranscriptByRecording({{meeting.id, turns}});
        state->library().setSpeakerNamesByRecording({{meeting.id, {{0, "Ann"}, {1, "Bo"}}}});
        auto finished = meeting;
        finished.durationLabel = "30m 0s";
        state->library().setAllRecordings({finished});
        // The woken timer has to make its request before the next explicit save. Without this wait
        // the two could change order, and the counts below would no longer be certain.
        ASSERT_TRUE(vondrel::testsupport::turnEventLoopUntil([&] { return clock->sleepers() == 0; }));
        QCoreApplication::processEvents();
        state->library().save();
        ++requested;
        // One more edit, saved only when the state goes.
        state->library().updateEnhancedNotes("Ship on Friday", meeting.id);
        ASSERT_TRUE(waitForSleepers(1));
        EXPECT_EQ(saves.count, 0) << "nothing is written yet";

        {
            // The flag is changed under the mutex, so the writer cannot check it, miss the
            // notification and then sleep on.
            std::lock_guard lock(mutex);
            released = true;
        }
        changed.notify_all();
        state->library().finishSavingLibrary();
        // Three requests were made: the first save, the notes and the processing step. The last
        // two wait behind the held write and may share one, so at most two writes start. The
        // enhanced notes are in none of them and are saved when the block ends.
        EXPECT_EQ(saves.count, requested) << "every save is announced, coalesced ones with the save covering them";
        EXPECT_LT(writesStarted, requested) << "saves waiting behind a write coalesce";
    }

    // Read only after the state is gone, so the edit that was still waiting is included.
    const auto read = LibraryFile::read(recordingsFolder());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->recordings.at(0).durationLabel, "30m 0s");
    EXPECT_EQ(read->notes.at(meeting.id).typed, "Decided: ship");
    EXPECT_EQ(read->notes.at(meeting.id).enhanced, "Ship on Friday");
    ASSERT_EQ(read->transcripts.at(meeting.id).size(), 2u);
    EXPECT_EQ(read->transcripts.at(meeting.id)[0].text, "Let's start/begin.");
    EXPECT_EQ(read->speakerNames.at(meeting.id), (SpeakerMap<std::string>{{0, "Ann"}, {1, "Bo"}}));
}

TEST_F(AppStateLibrary, EntriesOfRecordingsNotListedLeaveTheFileOnLoadAndSave)
{
    const auto listed = recordingTitled("Listed");
    const Uuid orphan = Uuid::random();
    const Uuid folderID = Uuid::random();
    LibraryContents contents;
    contents.recordings = {listed};
    // The same entries are written for a listed and an unlisted recording, so a difference after
    // loading can come only from the missing place in the list.
    for (const auto& id : {listed.id, orphan}) {
        contents.recordingURLs[id] = recordingsFolder() / (id.toString() + ".wav");
        contents.notes[id] = NotesContent{"typed", "enhanced", "enhanced"};
        contents.transcripts[id] = {{Uuid::random(), "Speaker 1", 0, "00:00", 0, "Hello there.", false}};
        contents.speakerNames[id] = {{0, "Ana"}};
    }
    contents.speakerConfidence = std::map<Uuid, SpeakerMap<double>>{{listed.id, {{0, 0.9}}}, {orphan, {{0, 0.8}}}};
    contents.folders = std::vector<RecordingFolder>{{folderID, "Work", "folder", "blue", platform::dateFromSecondsSinceReferenceDate(5)}};
    contents.folderAssignments = std::map<Uuid, Uuid>{{listed.id, folderID}, {orphan, folderID}};
    LibraryFile::write(recordingsFolder(), contents);

    auto state = makeState();
    // Only the load runs here, not the whole start-up, so the entries must already be gone before
    // any save.
    state->library().load();
    const auto& library = state->library();
    ASSERT_EQ(library.allRecordings().size(), 1U);
    const auto keys = [](const auto& map) {
        std::vector<Uuid> result;
        for (const auto& entry : map)
            result.push_back(entry.first);
        return result;
    };
    const std::vector<Uuid> only{listed.id};
    EXPECT_EQ(keys(library.recordingURLByDisplay()), only);
    EXPECT_EQ(keys(library.notesByRecording()), only);
    EXPECT_EQ(keys(library.transcriptByRecording()), only);
    EXPECT_EQ(keys(library.speakerNamesByRecording()), only);
    EXPECT_EQ(keys(library.speakerConfidenceByRecording()), only);
    EXPECT_EQ(keys(library.folderAssignments()), only);
    // The folder itself stays: only the unlisted recording's assignment to it is dropped.
    EXPECT_EQ(library.folders().size(), 1U);

    state->library().save();
    state->library().finishSavingLibrary();
    // Searching the raw text for the id finds it in any part of the file, also where a parsed read
    // would not show it.
    const std::string saved = platform::readFile(libraryFile());
    EXPECT_EQ(saved.find(orphan.toString()), std::string::npos) << "the saved file still names it";
    EXPECT_NE(saved.find(listed.id.toString()), std::string::npos);

    // Entries a change leaves behind go with the next save too.
    auto notes = state->library().notesByRecording();
    // The setter is given an entry for the unlisted recording. The next save then removes it from
    // memory as well as from the file.
    notes[orphan] = NotesContent{"typed later", std::nullopt, std::nullopt};
    state->library().setNotesByRecording(std::move(notes));
    state->library().save();
    state->library().finishSavingLibrary();
    EXPECT_FALSE(state->library().notesByRecording().contains(orphan));
    EXPECT_EQ(platform::readFile(libraryFile()).find(orphan.toString()), std::string::npos);
}

TEST_F(AppStateLibrary, RemovingLearnedSpeakersSavesOnceAndAFailedSaveKeepsThemGone)
{
    auto state = makeState();
    state->startUp();
    const auto seen = platform::dateFromSecondsSinceReferenceDate(5);
    // A hand-edited file may repeat a name: positions, not names, pick the entry.
    state->library().setLearnedSpeakers({{"Ann", 1, seen}, {"Ann", 2, seen}, {"Cy", 3, seen}, {"Dee", 4, seen}});
    state->library().save();
    state->library().finishSavingLibrary();
    SaveCounter saves(*state);

    // Position 1 is the second "Ann", with count 2. Three entries are left, so 7 and -1 lie
    // outside the list and must neither remove anything nor save.
    state->library().removeLearnedSpeaker(1);
    state->library().removeLearnedSpeaker(7);
    state->library().removeLearnedSpeaker(-1);
    state->library().finishSavingLibrary();
    EXPECT_EQ(saves.count, 1) << "positions outside the list change nothing";
    const auto written = LibraryFile::read(recordingsFolder())->learnedSpeakers.value();
    ASSERT_EQ(written.size(), 3u);
    EXPECT_EQ(written[0].recordingCount, 1);
    EXPECT_EQ(written[1].name, "Cy");

    // A file where the recordings folder should be makes the save fail.
    fs::remove_all(recordingsFolder());
    platform::writeFileAtomically(recordingsFolder(), "in the way");
    // Removes the remaining "Ann". The save fails, but the removal is not undone in memory, which
    // leaves Cy and Dee.
    state->library().removeLearnedSpeaker(0);
    state->library().finishSavingLibrary();
    EXPECT_TRUE(state->sheets().alertMessage());
    ASSERT_EQ(state->library().learnedSpeakers().size(), 2u);
    EXPECT_EQ(state->library().learnedSpeakers()[0].name, "Cy") << "the entry stays gone";

    fs::remove(recordingsFolder());
    state->library().clearLearnedSpeakers();
    state->library().finishSavingLibrary();
    // One save for the first removal and one for the clearing; the failed save in between is not
    // announced. The file then holds an empty list rather than no list.
    EXPECT_EQ(saves.count, 2);
    EXPECT_TRUE(LibraryFile::read(recordingsFolder())->learnedSpeakers.value().empty());
}

TEST_F(AppStateLibrary, AFolderThatCannotHoldRecordingsKeepsTheOldOneAndSaysWhy)
{
    auto state = makeState();
    state->startUp();
    platform::writeFileAtomically(folder / "plain file", "not a folder");
    // A plain file, a path below a plain file and a relative path. The alert is cleared in each
    // round, so every refusal has to bring its own message.
    for (const fs::path& refused : {folder / "plain file", folder / "plain file" / "below", fs::path("relative/folder")}) {
        state->sheets().setAlertMessage(std::nullopt);
        EXPECT_FALSE(state->library().changeRecordingsFolder(refused)) << refused;
        EXPECT_EQ(state->library().recordingsDirectory(), recordingsFolder());
        ASSERT_TRUE(state->sheets().alertMessage());
        EXPECT_NE(state->sheets().alertMessage()->find("can't save recordings"), std::string::npos);
    }

    // The settings window goes through the settings area, which tells its page.
    state->sheets().setAlertMessage(std::nullopt);
    int changes = 0;
    QObject::connect(&state->settings(), &SettingsArea::recordingsFolderChanged, [&] { ++changes; });
    EXPECT_FALSE(state->settings().changeRecordingsFolder(QString::fromStdString((folder / "plain file").string())));
    EXPECT_EQ(changes, 0);
    state->sheets().setAlertMessage(std::nullopt);
    // The empty last part gives the path a trailing slash, and neither "new" nor "place" exists
    // yet. The folder is accepted, and the slash is gone from both the displayed and the stored
    // path.
    EXPECT_TRUE(state->settings().changeRecordingsFolder(QString::fromStdString((folder / "new" / "place" / "").string())));
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(state->settings().recordingsFolderDisplay().endsWith("/new/place"));
    state->library().finishSavingLibrary();
    EXPECT_EQ(state->library().recordingsDirectory(), folder / "new" / "place");
    EXPECT_TRUE(fs::is_regular_file(folder / "new" / "place" / "vondrel-data.json")) << "the library is there at once";
    EXPECT_FALSE(state->sheets().alertMessage());
}

// Reads the rows through the Qt property, as a view would, and covers the initial and the wording
// of the count.
TEST_F(AppStateLibrary, LearnedSpeakerRowsCarryTheirInitialAndCount)
{
    auto state = makeState();
    const auto now = clock->wallNow();
    state->library().setLearnedSpeakers({{"ßen", 0, now}, {"ana", 1, now}, {"Cy", 2, now}, {"Dee", 1234, now}});
    const auto rows = state->library().property("learnedSpeakers").toList();
    ASSERT_EQ(rows.size(), 4);
    // The capital form of "ß" is "SS", so an initial can be two letters long. The counts cover
    // zero, one and many, and 1234 is shown without a thousands separator.
    const std::vector<std::pair<QString, QString>> expected{
        {"SS", "0 recordings \u00b7 Last seen "},
        {"A", "1 recording \u00b7 Last seen "},
        {"C", "2 recordings \u00b7 Last seen "},
        {"D", "1234 recordings \u00b7 Last seen "},
    };
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const auto row = rows[i].toMap();
        EXPECT_EQ(row["initial"].toString(), expected[i].first);
        const QString details = row["details"].toString();
        EXPECT_TRUE(details.startsWith(expected[i].second)) << details.toStdString();
        // Only the presence of the relative time is checked, not its wording.
        EXPECT_GT(details.size(), expected[i].second.size()) << "the relative time follows";
    }
}
