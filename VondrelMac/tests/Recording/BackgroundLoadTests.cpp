#include "VondrelMac/tests/Recording/AppStateRecordingFixture.h"

#include "Platform/Audio/AudioFileWriter.h"
#include "Platform/Audio/Testing/AudioSignals.h"
#include "Platform/Testing/Gate.h"
#include "VondrelCore/Records/RecordingDisplay.h"
#include "VondrelCore/Records/TranscriptTurn.h"
#include "VondrelMac/Knowledge/BuiltInRecipes.h"
#include "VondrelMac/Library/Library.h"
#include "VondrelMac/Library/LibraryFile.h"

#include <algorithm>
#include <set>

// A large library loads on a worker while the program already runs: what is
// recorded, imported or edited meanwhile stays as it was made when the load
// ends, alongside everything the file holds, and so at the next start. The
// file a recording writes is never taken for audio a crash left unlisted.

using namespace vondrel;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

CalendarEvent meetingTitled(const std::string& title)
{
    CalendarEvent event;
    event.id = title;
    event.title = title;
    return event;
}

int fatalFailures()
{
    const auto* result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
    int count = 0;
    for (int i = 0; i < result->total_part_count(); ++i)
        count += result->GetTestPartResult(i).fatally_failed() ? 1 : 0;
    return count;
}

template <typename Items, typename Name>
std::vector<std::string> sortedNames(const Items& items, Name name)
{
    std::vector<std::string> names;
    for (const auto& item : items)
        names.push_back(name(item));
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

class BackgroundLoad : public test::AppStateRecording {
protected:
    void SetUp() override
    {
        // The load holds before it reads while the gate is held.
        libraryFileRead = [gate = loadGate](const fs::path& folder) {
            gate->waitWhileHeldOrCancelled();
            return LibraryFile::read(folder);
        };
        AppStateRecording::SetUp();
    }

    // What the library file holds before the start: two meetings, a folder
    // holding one of them, a glossary term, a learned speaker and the
    // recipes an earlier run left; notes long enough that the start loads
    // it in the background.
    void writeLibrary()
    {
        const auto standup = test::recordingTitled("Monday Standup");
        const auto review = test::recordingTitled("Design Review");
        LibraryContents contents;
        contents.recordings = {standup, review};
        contents.transcripts = {{standup.id, {test::helloTurn(0)}}, {review.id, {test::helloTurn(1)}}};
        contents.notes = {{standup.id, {"Typed before", std::nullopt, std::nullopt}},
            {review.id, {std::string(Library::kBackgroundLoadSize, 'x'), std::nullopt, std::nullopt}}};
        contents.personalDictionary = PersonalDictionary{{"Zerrant"}};
        contents.learnedSpeakers = std::vector<LearnedSpeaker>{{"Ana", 3, clock->wallNow()}};
        contents.folders = std::vector<RecordingFolder>{{workFolder, "Work", "folder", "coral", clock->wallNow()}};
        contents.folderAssignments = std::map<platform::Uuid, platform::Uuid>{{review.id, workFolder}};
        std::vector<Recipe> recipes{{platform::Uuid::random(), "Standup Digest", "doc", "Digest it.", "General", false,
            clock->wallNow()}};
        // An earlier run made its built-in recipes with ids of their own.
        for (auto recipe : builtInRecipes()) {
            recipe.id = platform::Uuid::random();
            recipes.push_back(recipe);
        }
        contents.recipes = recipesInFile = recipes;
        LibraryFile::write(recordingsFolder(), contents);
    }

    // A start over the same home, its load run to the end.
    void startAgain()
    {
        state = makeState();
        state->processing().setZerrantDiarizerFailed(true);
        state->startUp();
        ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return !state->library().isLoadingLibrary(); }));
        drain();
        state->library().finishSavingLibrary();
    }

    // How often the recordings folder's `file` was transcribed since the row began.
    size_t transcriptionsOf(const fs::path& file) const
    {
        const auto files = processedFiles();
        return static_cast<size_t>(
            std::count_if(files.begin() + static_cast<std::ptrdiff_t>(requestsBefore), files.end(),
                [&](const auto& request) { return request.file == file; }));
    }

    std::optional<platform::Uuid> entryNaming(const fs::path& file) const
    {
        for (const auto& [id, url] : state->library().recordingURLByDisplay())
            if (url == file)
                return id;
        return std::nullopt;
    }

    bool hasLiveTurn(const platform::Uuid& id) const
    {
        const auto& transcripts = state->library().transcriptByRecording();
        const auto turns = transcripts.find(id);
        return turns != transcripts.end()
            && std::any_of(turns->second.begin(), turns->second.end(), [](const TranscriptTurn& turn) { return turn.isLive; });
    }

    std::shared_ptr<platform::testsupport::Gate> loadGate = std::make_shared<platform::testsupport::Gate>();
    platform::Uuid workFolder = platform::Uuid::random();
    size_t requestsBefore = 0;
    std::vector<Recipe> recipesInFile;
};

TEST_F(BackgroundLoad, WhatIsMadeWhileTheLibraryLoadsIsKept)
{
    // What is done while the load is held, in order.
    enum class Step {
        record,
        waitForLiveTurn,
        stop,
        discard,
        recordAnother,
        import,
        deleteImport,
        renameLive,
        nameSpeaker,
        createFolder,
        fileLiveInWork,
    };
    // How the recording still under way when the load ends comes to its end.
    enum class Ending { none, stopAfterTheLoad, quitBeforeTheLoadEnds };
    struct Row {
        const char* name;
        std::vector<Step> whileLoading;
        Ending ending;
        // Every title listed once all is done, and after the next start, sorted.
        std::vector<std::string> listed;
        std::vector<std::string> terms;
        std::vector<std::string> learnedSpeakers;
        std::vector<std::string> folders;
        // What is done before the start (the status-area icon records during
        // the first-run flow); the start comes once no load runs.
        std::vector<Step> beforeStartUp = {};
    };
    const std::vector<std::string> file{"Design Review", "Monday Standup"};
    const auto with = [&](std::vector<std::string> more) {
        more.insert(more.end(), file.begin(), file.end());
        std::sort(more.begin(), more.end());
        return more;
    };
    const std::vector<std::string> terms{"Zerrant"};
    const std::vector<std::string> speakers{"Ana"};
    const std::vector<std::string> folders{"Work"};
    const std::vector<Row> rows{
        {"a recording started while the load runs, stopped after it ends", {Step::record, Step::waitForLiveTurn},
            Ending::stopAfterTheLoad, with({"Weekly Sync"}), terms, speakers, folders},
        {"a recording started and stopped while the load runs", {Step::record, Step::stop}, Ending::none,
            with({"Weekly Sync"}), terms, speakers, folders},
        {"a file imported while the load runs", {Step::import}, Ending::none, with({"board-call"}), terms, speakers,
            folders},
        {"the live recording renamed while the load runs", {Step::record, Step::renameLive}, Ending::stopAfterTheLoad,
            with({"Renamed Sync"}), terms, speakers, folders},
        {"an imported file deleted while the load runs and a recording goes on", {Step::record, Step::import,
            Step::deleteImport}, Ending::stopAfterTheLoad, with({"Weekly Sync"}), terms, speakers, folders},
        {"a recording discarded and another started while the load runs",
            {Step::record, Step::discard, Step::recordAnother}, Ending::stopAfterTheLoad, with({"Second Call"}), terms,
            speakers, folders},
        {"a speaker of the live recording named while the load runs", {Step::record, Step::nameSpeaker},
            Ending::stopAfterTheLoad, with({"Weekly Sync"}), {"Bea", "Zerrant"}, {"Ana", "Bea"}, folders},
        {"a folder made and the live recording filed while the load runs",
            {Step::record, Step::createFolder, Step::fileLiveInWork}, Ending::stopAfterTheLoad, with({"Weekly Sync"}),
            terms, speakers, {"Later", "Work"}},
        {"a quit while the load runs and a recording goes on", {Step::record}, Ending::quitBeforeTheLoadEnds,
            with({"Weekly Sync"}), terms, speakers, folders},
        {"a recording started before the start loads the library", {}, Ending::stopAfterTheLoad,
            with({"Weekly Sync"}), terms, speakers, folders, {Step::record}},
    };
    engine->segments = {{0.0, 1.5, "Final words.", 0.9}};
    double pitch = 300;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // One row; the next one goes on whatever this one found.
        [&] {
            // The helpers' fatal failures end this row only.
            const int fatalBefore = fatalFailures();
            const auto brokeOff = [&] { return fatalFailures() > fatalBefore; };
            state.reset();
            fs::remove_all(recordingsFolder());
            writeLibrary();
            requestsBefore = processedFiles().size();
            state = makeState();
            state->processing().setZerrantDiarizerFailed(true);

            // The recording kept, the one thrown away and the import, as they come.
            std::optional<platform::Uuid> live;
            fs::path capture;
            fs::path discarded;
            std::optional<platform::Uuid> imported;
            fs::path importedCopy;
            bool heardLive = false;
            const auto perform = [&](const std::vector<Step>& steps) {
                for (const Step step : steps) {
                    switch (step) {
                    case Step::record:
                    case Step::recordAnother:
                        start(meetingTitled(step == Step::record ? "Weekly Sync" : "Second Call"));
                        live = state->recording().liveRecordingID();
                        ASSERT_TRUE(live);
                        ASSERT_TRUE(state->library().recordingURLByDisplay().contains(*live)) << "listed with its file";
                        capture = state->library().recordingURLByDisplay().at(*live);
                        break;
                    case Step::waitForLiveTurn:
                        ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return hasLiveTurn(*live); }, 40s))
                            << "no live turn while the load runs";
                        heardLive = true;
                        break;
                    case Step::stop:
                        state->recording().stopRecording();
                        ASSERT_TRUE(testsupport::turnEventLoopUntil([&] {
                            const auto* entry = state->library().recording(*live);
                            return settled() && !state->recording().isRecording() && entry && !entry->awaitsTranscription
                                && !state->processing().transcribingRecordingID();
                        }, 20s)) << "transcribed while the load runs";
                        break;
                    case Step::discard:
                        discarded = capture;
                        state->recording().discardRecording();
                        ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return settled() && !state->recording().isRecording(); }));
                        live.reset();
                        break;
                    case Step::import: {
                        const fs::path source = folder.path() / "sources" / "board-call.wav";
                        fs::create_directories(source.parent_path());
                        platform::writeAudioFile(source, platform::testsupport::tone(pitch += 20, 2, 16000), {"pcm_f32le"});
                        importedCopy = recordingsFolder() / source.filename();
                        state->processing().importAudioFile(source);
                        ASSERT_TRUE(testsupport::turnEventLoopUntil([&] {
                            imported = entryNaming(importedCopy);
                            const auto* entry = imported ? state->library().recording(*imported) : nullptr;
                            return entry && !entry->awaitsTranscription && state->processing().transcribingRecordingID() != imported;
                        }, 20s)) << "imported while the load runs";
                        break;
                    }
                    case Step::deleteImport:
                        ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return state->library().canDeleteRecording(*imported); }));
                        ASSERT_TRUE(state->library().deleteRecording(*imported));
                        break;
                    case Step::renameLive:
                        state->library().renameRecording(*live, "Renamed Sync");
                        break;
                    case Step::nameSpeaker:
                        state->library().setActiveRecordingID(*live);
                        state->library().beginRenameSpeaker(0, "Speaker 1");
                        state->library().renameSpeaker("Bea");
                        break;
                    case Step::createFolder:
                        state->library().createFolder("Later", "folder", "mint");
                        break;
                    case Step::fileLiveInWork:
                        state->library().assignRecording(*live, workFolder);
                        break;
                    }
                    if (brokeOff())
                        return;
                }
            };
            perform(row.beforeStartUp);
            if (brokeOff())
                return;
            ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return !state->library().isLoadingLibrary(); }));
            loadGate->hold();
            state->startUp();
            ASSERT_TRUE(state->library().isLoadingLibrary());
            ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return loadGate->isWaiting(); }));
            perform(row.whileLoading);
            if (brokeOff())
                return;
            ASSERT_TRUE(state->library().isLoadingLibrary()) << "all of it while the load runs";

            loadGate->release();
            if (row.ending == Ending::quitBeforeTheLoadEnds) {
                // The program goes before the load is taken up.
                state.reset();
            } else {
                ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return !state->library().isLoadingLibrary(); }));
                const auto& library = state->library();
                if (live) {
                    EXPECT_TRUE(library.hasRecording(*live)) << "the load kept the recording listed";
                    EXPECT_EQ(entryNaming(capture), live);
                    if (heardLive) {
                        EXPECT_TRUE(hasLiveTurn(*live)) << "the load kept the live turns";
                    }
                }
                if (state->recording().isRecording()) {
                    // Looked at for audio left unlisted, while the file is written.
                    EXPECT_EQ(transcriptionsOf(capture), 0u) << "the file being written was transcribed";
                    EXPECT_EQ(library.allRecordings().size(), row.listed.size()) << "nothing adopted";
                }
                if (row.ending == Ending::stopAfterTheLoad)
                    stop();
                else
                    drain();
                if (brokeOff())
                    return;
                state->library().finishSavingLibrary();
                EXPECT_EQ(sortedNames(library.allRecordings(), [](const auto& r) { return r.title; }), row.listed);
                if (live) {
                    EXPECT_EQ(transcriptionsOf(capture), 1u) << "transcribed once, after its stop";
                }
                state.reset();
            }

            // The next start: everything once, as it was left.
            startAgain();
            if (brokeOff())
                return;
            const auto& library = state->library();
            EXPECT_EQ(sortedNames(library.allRecordings(), [](const auto& r) { return r.title; }), row.listed);
            std::set<platform::Uuid> ids;
            for (const auto& entry : library.allRecordings()) {
                EXPECT_TRUE(ids.insert(entry.id).second) << entry.title << " is listed twice";
                EXPECT_FALSE(entry.awaitsTranscription) << entry.title;
            }
            std::set<fs::path> files;
            for (const auto& [id, url] : library.recordingURLByDisplay())
                EXPECT_TRUE(files.insert(url).second) << url << " is named twice";
            if (live) {
                EXPECT_TRUE(library.hasRecording(*live));
                EXPECT_EQ(entryNaming(capture), live);
                const auto turns = library.transcriptByRecording().find(*live);
                const bool transcribed = turns != library.transcriptByRecording().end() && !turns->second.empty();
                EXPECT_TRUE(transcribed) << "the recording's final transcript";
                for (const auto& turn : transcribed ? turns->second : std::vector<TranscriptTurn>{}) {
                    EXPECT_EQ(turn.text, "Final words.");
                    EXPECT_FALSE(turn.isLive);
                }
                EXPECT_EQ(transcriptionsOf(capture), 1u) << "transcribed once in all";
            }
            if (live) {
                EXPECT_EQ(library.allRecordings().front().id, *live) << "listed at the top";
            }
            if (!discarded.empty()) {
                EXPECT_FALSE(fs::exists(discarded));
                EXPECT_FALSE(entryNaming(discarded));
                EXPECT_EQ(transcriptionsOf(discarded), 0u);
            }
            if (imported && std::ranges::find(row.whileLoading, Step::deleteImport) != row.whileLoading.end()) {
                EXPECT_FALSE(library.hasRecording(*imported));
                EXPECT_FALSE(fs::exists(importedCopy));
            } else if (imported) {
                EXPECT_TRUE(library.hasRecording(*imported));
                EXPECT_EQ(transcriptionsOf(importedCopy), 1u);
            }
            const auto standup = std::ranges::find(library.allRecordings(), "Monday Standup", &RecordingDisplay::title);
            ASSERT_NE(standup, library.allRecordings().end());
            ASSERT_TRUE(library.notesByRecording().contains(standup->id));
            EXPECT_EQ(library.notesByRecording().at(standup->id).typed, "Typed before");
            EXPECT_EQ(sortedNames(library.personalDictionary().terms, [](const auto& t) { return t; }), row.terms);
            EXPECT_EQ(sortedNames(library.learnedSpeakers(), [](const auto& s) { return s.name; }), row.learnedSpeakers);
            EXPECT_EQ(sortedNames(library.folders(), [](const auto& f) { return f.name; }), row.folders);
            const bool filesLive = std::ranges::find(row.whileLoading, Step::fileLiveInWork) != row.whileLoading.end();
            for (const auto& entry : library.allRecordings()) {
                const bool inWork = entry.title == "Design Review" || (filesLive && entry.id == live);
                EXPECT_EQ(library.isInFolder(entry.id, workFolder), inWork) << entry.title;
            }
            // The built-in recipes the start merged while the load ran are the file's.
            const auto recipe = [](const Recipe& r) { return r.name + " " + r.id.toString(); };
            EXPECT_EQ(sortedNames(library.recipes(), recipe), sortedNames(recipesInFile, recipe));
        }();
        // A row broken off still holds the load, which the state waits for.
        loadGate->release();
        state.reset();
    }
}
