/*
 * Drives audio imports through a whole application state, by single file, by picker, by drop and
 * by folder, and checks the list, the disk, the alerts and the notes that result. A test writes
 * tones into a source folder, starts an import, reads what is listed straight away, then calls
 * idle() so that transcription and notes have ended before it checks them. The recogniser and the
 * scripted model stand in for the engines; both can hold an answer back, which fixes the moment a
 * test looks at. Holds go by file stem and have to be set before the import that reaches the file.
 * Tests that read saved data call finishSavingLibrary() before they open a second state over the
 * same home.
 */
#include "VondrelMac/tests/State/AppStateImportFixture.h"

#include "Platform/Files/AtomicFile.h"
#include "VondrelCore/Records/NotesContent.h"
#include "VondrelCore/Records/RecordingDisplay.h"
#include "VondrelCore/Records/TranscriptTurn.h"
#include "VondrelMac/Import/AudioImportRules.h"
#include "VondrelMac/Import/BatchItem.h"
#include "VondrelMac/Processing/BatchQueueModel.h"
#include "VondrelMac/Records/DisplayUtilities.h"

#include <QUrl>

#include <set>

using namespace vondrel;
using namespace vondrel::test;
using namespace std::chrono_literals;

namespace {

// The batch panel's rows as the queue's list model gives them, a map of the
// named roles per row.
QVariantList panelRows(AppState& state)
{
    const BatchQueueModel& model = *state.processing().batchQueueModel();
    // Roles are looked up backwards, from name to number. QHash::key gives 0 for a name it does
    // not hold, which is Qt::DisplayRole, so a renamed role shows up as a wrong value in the map
    // and not as an error here.
    const auto roles = model.roleNames();
    QVariantList rows;
    for (int row = 0; row < model.rowCount(); ++row) {
        QVariantMap fields;
        for (const char* name : {"id", "fileName", "status", "errorMessage"})
            fields[QString::fromLatin1(name)] = model.data(model.index(row), roles.key(name));
        rows << fields;
    }
    return rows;
}
} // namespace

// The same file imported again, by name or from elsewhere, is not listed a
// second time: its meeting is selected and the notice says which it is.
TEST_F(AppStateImport, TheSameFileAgainIsNotADuplicate)
{
    const auto source = audio(sources() / "standup.wav");
    state->processing().importAudioFile(source);
    ASSERT_TRUE(idle());
    // The id is kept as the yardstick: each repeated import below has to lead back to this
    // meeting.
    const Uuid first = state->library().allRecordings().front().id;
    // With nothing selected, the first pass of the loop can find the meeting active only if the
    // repeated import selected it.
    state->library().setActiveRecordingID(std::nullopt);

    fs::create_directories(sources() / "elsewhere");
    // The same bytes under another name and folder, so a match on path or file name alone would
    // miss it. The notice then names the file just given and the title of the meeting already
    // there.
    fs::copy_file(source, sources() / "elsewhere" / "copy of standup.wav");
    for (const auto& again : {source, sources() / "elsewhere" / "copy of standup.wav"}) {
        SCOPED_TRACE(again.filename().string());
        // Cleared in each pass, so the text compared below comes from this import and not from the
        // one before.
        state->sheets().setAlertMessage(std::nullopt);
        state->processing().importAudioFile(again);
        EXPECT_EQ(state->library().allRecordings().size(), 1U);
        EXPECT_EQ(state->library().activeRecordingID(), first);
        EXPECT_EQ(state->sheets().alertMessage(), "\u201C" + again.filename().string()
            + "\u201D is already in your library as \u201Cstandup\u201D, so it was not imported again.");
        EXPECT_TRUE(state->sheets().alertIsNotice());
    }

    // A drop brings in what is new and says how many were there already.
    state->sheets().setAlertMessage(std::nullopt);
    const auto other = audio(sources() / "retro.wav");
    state->processing().importDroppedFiles(std::vector<fs::path>{source, other});
    // Read before idle(): a new file is listed as soon as the import call returns, ahead of its
    // transcription.
    EXPECT_EQ(titles(), (std::vector<std::string>{"retro", "standup"}));
    EXPECT_EQ(state->sheets().alertMessage(),
        "\u201Cstandup.wav\u201D is already in your library as \u201Cstandup\u201D, so it was not imported again.");
    ASSERT_TRUE(idle());
    state->sheets().setAlertMessage(std::nullopt);
    // Both files are known by now, so the notice gives their number, 2, where a single known file
    // was named.
    state->processing().importDroppedFiles(std::vector<fs::path>{source, other});
    EXPECT_EQ(titles().size(), 2U);
    EXPECT_EQ(state->sheets().alertMessage(), "2 of the files are already in your library, so they were not imported again.");

    // A file of the same length but other sound is another file.
    state->sheets().setAlertMessage(std::nullopt);
    // The fixture raises the pitch by 10 Hz per file: the first standup.wav was tone 1 at 450 Hz,
    // retro.wav 460 Hz, and this one is 470 Hz. Name and length are those of the first file, and
    // only the sound tells the two apart.
    state->processing().importAudioFile(audio(sources() / "b" / "standup.wav"));
    EXPECT_EQ(titles().size(), 3U);
    EXPECT_FALSE(state->sheets().alertMessage());
    ASSERT_TRUE(idle());
}

// Import Audio lets the user pick several files; they come in as a drop of
// them does, the last one selected, and one file as a single import.
TEST_F(AppStateImport, ImportAudioTakesSeveralFilesAtOnce)
{
    const auto a = audio(sources() / "a.wav");
    const auto b = audio(sources() / "b.flac");
    std::ofstream(sources() / "notes.txt") << "minutes";
    // The outer list holds one answer per showing of the panel, the inner one the files picked in
    // it. The text file sits in the middle to show that leaving it out does not stop the files
    // after it.
    chooser->answers = {{a, sources() / "notes.txt", b}};
    state->processing().importAudioFile();
    ASSERT_EQ(chooser->requests.size(), 1U);
    EXPECT_TRUE(chooser->requests[0].severalFiles);
    EXPECT_FALSE(chooser->requests[0].chooseFolder);
    // The words say that more than one may be chosen.
    EXPECT_EQ(chooser->requests[0].title, "Import Audio Recordings");
    EXPECT_EQ(chooser->requests[0].message, "Choose audio files to transcribe and summarize");
    // New entries go to the top, so the order is the reverse of the picked one and the last file
    // picked is at the front.
    EXPECT_EQ(titles(), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(state->library().activeRecordingID(), state->library().allRecordings().front().id);
    EXPECT_FALSE(state->sheets().alertMessage()) << "the file that is no audio is left out, as from a drop";
    ASSERT_TRUE(idle());
    EXPECT_EQ(state->library().notesByRecording().size(), 2U);

    // One file; then a cancel changes nothing.
    chooser->answers = {{audio(sources() / "c.wav")}};
    state->processing().importAudioFile();
    EXPECT_EQ(titles().front(), "c");
    state->processing().importAudioFile();
    EXPECT_EQ(titles().size(), 3U);
    EXPECT_FALSE(state->sheets().alertMessage());
    ASSERT_TRUE(idle());
}

// Takes each file through the whole import twice over: what is listed at once, and what stands
// after the background work. At the end a second state reads the library back and has to agree
// with the first.
TEST_F(AppStateImport, AChosenFileOfEveryFormatIsCopiedListedSelectedAndGivenNotes)
{
    struct Case {
        const char* name;
        const char* title;
    };
    // The title is the file name without its extension, with underscores turned into spaces.
    // Hyphens, digits and capitals stay: "team_sync-2024.m4a" becomes "team sync-2024". The
    // upper-case ".WAV" checks that the extension is matched whatever its case.
    const Case cases[] = {
        {"team_sync-2024.m4a", "team sync-2024"},
        {"q3 review_FINAL.wav", "q3 review FINAL"},
        {"MEETING.WAV", "MEETING"},
        {"Recording 5.mp3", "Recording 5"},
        {"Client check-in 12.flac", "Client check-in 12"},
        {"standup.ogg", "standup"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto source = audio(sources() / c.name);
        // Read before the import, so that a change made to the source by the import itself would
        // show in the comparison further down.
        const std::string original = platform::readFile(source);
        // Moves the clock so that each entry has a time of its own; a date carried over from the
        // case before would be 90 seconds off.
        clock->advance(90s);

        state->processing().importAudioFile(source);
        // The streamed part is evaluated only when the assertion fails, which is when the optional
        // holds a text, so the dereference never meets an empty one.
        ASSERT_FALSE(state->sheets().alertMessage()) << *state->sheets().alertMessage();
        const auto& listed = state->library().allRecordings().front();
        // Checks after idle() look the entry up again by this id and do not go through `listed`,
        // which was taken before the background work ran.
        const Uuid id = listed.id;
        EXPECT_EQ(listed.title, c.title);
        EXPECT_EQ(listed.source, RecordingSource::upload);
        // The tone lasts 2.5 s and the label still says 2s: the half second is not rounded up.
        EXPECT_EQ(listed.durationLabel, "2s") << "read from the copy";
        EXPECT_EQ(listed.preview, "Imported audio \u2014 transcribing\u2026");
        EXPECT_EQ(listed.relativeTime, formatClockTime(clock->wallNow()));
        EXPECT_EQ(listed.date, clock->wallNow());
        EXPECT_TRUE(listed.speakerInitials.empty());
        EXPECT_EQ(state->library().activeRecordingID(), id);
        const fs::path copy = recordingsFolder() / c.name;
        EXPECT_EQ(state->library().recordingURLByDisplay().at(id), copy);

        ASSERT_TRUE(idle());
        EXPECT_EQ(platform::readFile(copy), original);
        EXPECT_EQ(platform::readFile(source), original) << "the source stays byte for byte";
        // kSpeech has two segments, and both have to arrive as turns of the transcript.
        EXPECT_EQ(state->library().transcriptByRecording().at(id).size(), kSpeech.size());
        EXPECT_EQ(state->library().notesByRecording().at(id).enhanced, "## Notes\n- Ship Friday");
        EXPECT_EQ(entry(id).title, c.title) << "an import keeps its title";
        EXPECT_EQ(entry(id).preview, "Imported audio \u2014 transcribing\u2026");
        EXPECT_EQ(state->library().activeRecordingID(), id);
    }
    // Across all six imports the model was never sent the "Suggest a title." prompt, which is why
    // the titles still equal those made from the file names.
    EXPECT_TRUE(titleRequests().empty());
    // The save has to be through before the second state reads the library, or it could load an
    // older one.
    state->library().finishSavingLibrary();
    auto reader = makeState();
    reader->library().load();
    // Loading goes on while the event loop turns, so the lists are compared only once all six
    // entries have arrived.
    ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return reader->library().allRecordings().size() == std::size(cases); }));
    EXPECT_EQ(reader->library().allRecordings(), state->library().allRecordings());
    EXPECT_EQ(reader->library().notesByRecording(), state->library().notesByRecording());
}

TEST_F(AppStateImport, RepeatedNamesGetNewCopiesAndFailuresAreReported)
{
    const auto first = audio(sources() / "a" / "call.wav");
    const auto second = audio(sources() / "b" / "call.wav");
    const auto third = audio(sources() / "c" / "call.wav");
    // The three imports start without a wait between them and without a move of the clock, so they
    // compete for the same names within one second of clock time.
    for (const auto& source : {first, second, third})
        state->processing().importAudioFile(source);
    ASSERT_TRUE(idle());
    // The suffix is the clock's time in whole seconds since the epoch. The first copy keeps
    // "call.wav", the second takes "call-<seconds>.wav", and the third finds both taken and adds
    // "-2" to the latter.
    const std::string seconds = std::to_string(std::chrono::duration_cast<std::chrono::seconds>(clock->wallNow().time_since_epoch()).count());
    std::set<fs::path> copies;
    // A set leaves out the order of the map and shows sharing as well: two entries pointing at one
    // copy would leave fewer than three paths.
    for (const auto& [id, file] : state->library().recordingURLByDisplay())
        copies.insert(file);
    EXPECT_EQ(copies, (std::set<fs::path>{recordingsFolder() / "call.wav", recordingsFolder() / ("call-" + seconds + ".wav"),
                          recordingsFolder() / ("call-" + seconds + "-2.wav")}));
    // Titles come from the source's name, so the suffix given to a copy does not show in the list.
    EXPECT_EQ(titles(), std::vector<std::string>(3, "call"));
    EXPECT_FALSE(state->sheets().alertMessage());

    state->processing().importAudioFile(sources() / "missing.wav");
    EXPECT_EQ(state->sheets().alertMessage(), "Couldn't import file: No such file or directory");
    EXPECT_EQ(state->library().allRecordings().size(), 3U) << "no entry for a failed copy";

    // A file where the recordings folder should be.
    settings->setString("vondrel.recordingsStoragePath", (folder / "blocked" / "Recordings").string());
    // "blocked" is now a plain file, so no folder can be made beneath it. Setting and file are
    // both in place before the new state is made and asked to import.
    std::ofstream(folder / "blocked") << "not a folder";
    state = makeStateWithModel();
    state->processing().importAudioFile(first);
    // Asserted first because the next line dereferences the text. Only its beginning is compared,
    // as the rest is the reason the failure gave.
    ASSERT_TRUE(state->sheets().alertMessage());
    EXPECT_TRUE(state->sheets().alertMessage()->starts_with("Couldn't import file: ")) << *state->sheets().alertMessage();
    // This state was never told to load the library, so the three earlier meetings are not in it
    // and an empty list means the failed import added nothing.
    EXPECT_TRUE(state->library().allRecordings().empty());
}

TEST_F(AppStateImport, DropsImportTheirAudioAndSpeakOnlyWhenNoneIsAudio)
{
    const auto a = audio(sources() / "a.wav");
    const auto b = audio(sources() / "b.MP3");
    std::ofstream(sources() / "notes.txt") << "minutes";
    // A drop can carry its files in three forms, and each is used once: a QUrl, a plain path as a
    // string, and a file URL as a string. The text file in the middle is passed over without a
    // word, since the others are audio.
    state->processing().importDroppedFiles(QVariantList{QUrl::fromLocalFile(QString::fromStdString(a.string())),
        QString::fromStdString((sources() / "notes.txt").string()), QUrl::fromLocalFile(QString::fromStdString(b.string())).toString()});
    EXPECT_FALSE(state->sheets().alertMessage()) << "nothing said about the text file";
    EXPECT_EQ(titles(), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(state->library().activeRecordingID(), state->library().allRecordings().front().id) << "the last one dropped is selected";
    ASSERT_TRUE(idle());
    EXPECT_EQ(state->library().notesByRecording().size(), 2U);

    // photo.png was never written, yet the message is about the kind of file and not about a
    // missing one. Compare gone.wav below, which has an audio name and fails at the copy.
    state->processing().importDroppedFiles(std::vector<fs::path>{sources() / "notes.txt", sources() / "photo.png"});
    EXPECT_EQ(state->sheets().alertMessage(), "No supported audio files found. Vondrel accepts WAV, MP3, M4A, AAC, FLAC, and more.");
    EXPECT_EQ(state->library().allRecordings().size(), 2U);

    state->sheets().setAlertMessage(std::nullopt);
    const auto c = audio(sources() / "c.flac");
    state->processing().importDroppedFiles(std::vector<fs::path>{sources() / "gone.wav", c});
    // With several files in a drop the message names the one that failed, where a single import
    // says only "file".
    EXPECT_EQ(state->sheets().alertMessage(), "Couldn't import gone.wav: No such file or directory");
    EXPECT_EQ(titles().front(), "c") << "the others still come in";
    ASSERT_TRUE(idle());

    settings->setString("vondrel.recordingsStoragePath", (folder / "blocked" / "Recordings").string());
    std::ofstream(folder / "blocked") << "not a folder";
    state = makeStateWithModel();
    state->processing().importDroppedFiles(std::vector<fs::path>{a, b});
    ASSERT_TRUE(state->sheets().alertMessage());
    // The folder fails once for the whole drop, so the message speaks of the folder and not of
    // a.wav or b.MP3.
    EXPECT_TRUE(state->sheets().alertMessage()->starts_with("Couldn't create recordings folder: ")) << *state->sheets().alertMessage();
    EXPECT_TRUE(state->library().allRecordings().empty());
}

// Runs the same import with three outcomes of the recogniser: speech, blank audio only, and an
// exception. The copy is given up only in the first, because in the other two it is still the only
// thing the library has of the meeting.
TEST_F(AppStateImport, TranscribeOnlyRemovesTheCopyOnlyAfterSpeech)
{
    struct Case {
        const char* name;
        bool copyRemoved;
    };
    const Case cases[] = {{"speech.wav", true}, {"silent.wav", false}, {"broken.wav", false}};
    // These two sets are plain fields that tests write without the recogniser's lock, while
    // transcribe() reads them on its own time. They have to be filled before an import starts.
    engine->silent = {"silent"};
    engine->broken = {"broken"};
    state->settings().setRecordingMode(RecordingMode::transcribeOnly);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto source = audio(sources() / c.name);
        state->processing().importAudioFile(source);
        const Uuid id = state->library().allRecordings().front().id;
        ASSERT_TRUE(idle());
        // The disk is looked at only after the jobs and the save have ended, so a removal that
        // comes late is not missed.
        state->library().finishSavingLibrary();
        EXPECT_EQ(fs::exists(recordingsFolder() / c.name), !c.copyRemoved);
        // File and library have to agree: where the copy is gone its path is gone too, so no entry
        // points at a missing file.
        EXPECT_EQ(state->library().recordingURLByDisplay().contains(id), !c.copyRemoved);
        EXPECT_TRUE(fs::exists(source));
        // One flag serves both checks, as speech decides both: it gives notes and lets the copy
        // go.
        EXPECT_EQ(state->library().notesByRecording().contains(id), c.copyRemoved) << "notes only with speech";
    }
}

// A folder imported again lists none of the files it brought in before;
// their lines say as which meeting they are there, the new file comes in.
TEST_F(AppStateImport, AFolderImportedAgainListsOnlyWhatIsNew)
{
    audio(sources() / "a.wav");
    audio(sources() / "b.wav");
    state->processing().importAudioFolder(sources());
    // A finished batch is reported through the event loop; idle() then waits for whatever work is
    // left behind it.
    ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return state->processing().isBatchFinished(); }));
    ASSERT_TRUE(idle());
    EXPECT_EQ(titles(), (std::vector<std::string>{"b", "a"}));

    audio(sources() / "c.wav");
    state->processing().importAudioFolder(sources());
    ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return state->processing().isBatchFinished(); }));
    ASSERT_TRUE(idle());
    EXPECT_EQ(titles(), (std::vector<std::string>{"c", "b", "a"}));
    // The queue has a row for each file found, the known ones too. They end as errors with the
    // reason as their text, and only c.wav is done.
    EXPECT_EQ(statuses(), (std::vector<Status>{Status::error, Status::error, Status::done}));
    const auto& queue = state->processing().batchQueue();
    EXPECT_EQ(queue[0].errorMessage, "Already in your library as \u201Ca\u201D");
    EXPECT_EQ(queue[1].errorMessage, "Already in your library as \u201Cb\u201D");
    EXPECT_EQ(state->library().recordingURLByDisplay().size(), 3U) << "no second copy in the recordings folder";
}

// Holds the first file of a batch to look at the queue midway, then lets it run out and checks the
// order, the entries and the rows the panel was given at each change.
TEST_F(AppStateImport, AFolderIsImportedInNaturalOrderWithoutTouchingSelectionOrAudio)
{
    for (const char* name : {"b.wav", "A.mp3", "track10.m4a", "track2.m4a", "quiet.flac", "sub/intro.wav", "other/intro.ogg"})
        audio(sources() / name);
    // None of these may reach the queue: one is no audio, one is a hidden file, and one lies in a
    // hidden folder. The last two have audio names, so the extension alone would let them in.
    for (const char* name : {"readme.txt", ".hidden.wav", ".cache/inside.wav"}) {
        fs::create_directories((sources() / name).parent_path());
        std::ofstream(sources() / name) << "x";
    }
    // The link points back at the folder being read. A walk that followed it would find the same
    // files again and again.
    fs::create_directory_symlink(sources(), sources() / "sub" / "loop");
    engine->silent = {"quiet"};
    // Neither the selection nor transcribe-only touch a batch.
    state->settings().setRecordingMode(RecordingMode::transcribeOnly);
    const auto selected = test::meetingEntry("Earlier meeting");
    addMeeting(*state, selected, {});
    state->library().setActiveRecordingID(selected.id);
    std::vector<QVariantList> panels;
    // Disconnected with the test's locals, before the state goes.
    QObject receiver;
    // Takes a copy of the panel's rows at each change, so the path of a row can be read afterwards
    // and not just its end.
    QObject::connect(&state->processing(), &ProcessingArea::batchQueueChanged, &receiver, [&] { panels.push_back(panelRows(*state)); });
    // Set before the import starts, because A.mp3 is first in the queue and could otherwise be
    // through before the test looks.
    engine->hold("A");

    state->processing().importAudioFolder(sources());
    EXPECT_TRUE(state->processing().showBatchProgress());
    EXPECT_TRUE(state->processing().isBatchProcessing());
    std::vector<std::string> names;
    for (const auto& item : state->processing().batchQueue())
        names.push_back(item.fileName);
    ASSERT_EQ(names.size(), 7U);
    std::sort(names.begin() + 3, names.begin() + 5);
    // Numbers in names count by value, so track2 comes before track10; plain string order would
    // put them the other way round. Files from subfolders are sorted in among the rest by file
    // name.
    EXPECT_EQ(names, (std::vector<std::string>{"A.mp3", "b.wav", "intro.ogg", "intro.wav", "quiet.flac", "track2.m4a", "track10.m4a"}));
    ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return engine->isWaiting("A"); }));
    // The first row has its recordingID by now, since the file is copied and listed before it goes
    // to the recogniser.
    EXPECT_EQ(entry(*state->processing().batchQueue()[0].recordingID).preview, "Batch import \u2014 processing\u2026");
    // Ten minutes pass while the first file is held, so its time of listing and its time of
    // finishing differ and the date check below can tell them apart.
    clock->advance(10min);
    engine->release("A");
    ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return !state->processing().isBatchProcessing(); }, kWait));
    ASSERT_TRUE(idle());

    EXPECT_TRUE(state->processing().isBatchFinished());
    // quiet.flac counts as done as well: a file without speech is no failure of the batch, and
    // only its preview tells.
    EXPECT_EQ(statuses(), std::vector<Status>(7, Status::done));
    EXPECT_EQ(state->library().activeRecordingID(), selected.id);
    EXPECT_FALSE(state->sheets().alertMessage());
    for (const auto& item : state->processing().batchQueue()) {
        SCOPED_TRACE(item.fileName);
        const auto& listed = entry(*item.recordingID);
        EXPECT_EQ(listed.title, importedRecordingTitle(item.fileName));
        EXPECT_EQ(listed.source, RecordingSource::upload);
        EXPECT_EQ(listed.date, clock->wallNow()) << "dated when it finished";
        EXPECT_EQ(listed.preview, item.fileName == "quiet.flac" ? "Transcription produced no usable output" : "Transcribed and summarized");
        EXPECT_TRUE(fs::exists(state->library().recordingURLByDisplay().at(*item.recordingID))) << "a batch deletes no audio";
        EXPECT_EQ(state->library().notesByRecording().contains(*item.recordingID), item.fileName != "quiet.flac");
    }
    EXPECT_EQ(titles().front(), "track10") << "listed at the top as they come";

    // What the panel reads: one row per item, statuses as raw text.
    const QVariantMap first = panels.back().front().toMap();
    EXPECT_EQ(first["fileName"].toString(), "A.mp3");
    EXPECT_EQ(first["status"].toString(), "done");
    EXPECT_EQ(first["errorMessage"].toString(), "");
    EXPECT_EQ(first["id"].toString().toStdString(), state->processing().batchQueue()[0].id.toString());
    std::vector<QString> firstStatuses;
    // The signal also comes for changes in other rows, when the first row stays as it was. Equal
    // neighbours are folded, so "pending, pending, copying" becomes "pending, copying" and the
    // steps are left in order.
    for (const auto& panel : panels) {
        const QString status = panel.front().toMap()["status"].toString();
        if (firstStatuses.empty() || firstStatuses.back() != status)
            firstStatuses.push_back(status);
    }
    EXPECT_EQ(firstStatuses, (std::vector<QString>{"pending", "copying", "transcribing", "summarizing", "done"}));

    state->processing().setShowBatchProgress(false);
    state->processing().clearBatchQueue();
    EXPECT_TRUE(state->processing().batchQueue().empty());
    // An empty queue is not a finished one, even though nothing in it is left to do.
    EXPECT_FALSE(state->processing().isBatchFinished());
}

// Starts a second folder while the first is held in the recogniser, loses one of its files on the
// way and cancels at the last. Each hold marks a point at which the queue stands still and can be
// compared whole.
TEST_F(AppStateImport, ASecondFolderCancellingAndMissingSourcesDuringARun)
{
    for (const char* name : {"first/1.wav", "first/2.wav", "second/3.wav", "second/4.wav", "second/5.wav", "second/6.wav"})
        audio(sources() / name);
    engine->hold("1");
    state->processing().importAudioFolder(sources() / "first");
    ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return engine->isWaiting("1"); }));

    // Folders that give no queue leave the running one alone.
    fs::create_directories(sources() / "empty");
    std::ofstream(sources() / "empty" / "readme.txt") << "x";
    state->processing().importAudioFolder(sources() / "empty");
    EXPECT_EQ(state->sheets().alertMessage(), "No audio files found in the selected folder.");
    state->processing().importAudioFolder(sources() / "missing");
    EXPECT_EQ(state->sheets().alertMessage(), "Couldn't read folder contents.");
    // Both refused folders leave the queue as it was: 1.wav is still held in the recogniser and
    // 2.wav still waits.
    EXPECT_EQ(statuses(), (std::vector<Status>{Status::transcribing, Status::pending}));
    state->sheets().setAlertMessage(std::nullopt);

    // 3 stops the new run at its first file and 6 at its last. Both holds come before the import,
    // so the run cannot slip past either.
    engine->hold("3");
    engine->hold("6");
    state->processing().importAudioFolder(sources() / "second");
    // The queue already lists 5.wav, but the run goes file by file and is held at 3, so the file
    // vanishes between listing and copying.
    fs::remove(sources() / "second" / "5.wav");
    ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return engine->isWaiting("3"); }));
    // The old run saves when its transcription returns, then stops.
    int saves = 0;
    // The state outlives this test's locals and announces its last saves as
    // it goes: the connection must go with `saves`.
    QObject receiver;
    QObject::connect(&state->library(), &LibraryArea::librarySaved, &receiver, [&] { ++saves; });
    engine->release("1");
    ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return saves > 0; }));
    // 1.wav was also the first row of its own queue. If the old run still wrote by position, the
    // row of 3.wav would change here.
    EXPECT_EQ(statuses(), (std::vector<Status>{Status::transcribing, Status::pending, Status::pending, Status::pending}))
        << "the old run leaves the new queue alone";
    EXPECT_TRUE(state->processing().isBatchProcessing());

    engine->release("3");
    ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return engine->isWaiting("6"); }));
    // 4.wav is not held and goes straight through, and the lost 5.wav does not stop the run, which
    // goes on to 6.
    EXPECT_EQ(statuses(), (std::vector<Status>{Status::done, Status::done, Status::error, Status::transcribing}));
    EXPECT_EQ(state->processing().batchQueue()[2].errorMessage, "Copy failed");
    // No entry is made until the copy has worked, so the row has no meeting to point at.
    EXPECT_FALSE(state->processing().batchQueue()[2].recordingID);
    EXPECT_FALSE(state->sheets().alertMessage()) << "a failed copy raises no alert";

    state->processing().cancelBatch();
    EXPECT_FALSE(state->processing().isBatchProcessing());
    // Cancelling ends the processing at once, but the batch counts as finished only when the file
    // in hand has come back.
    EXPECT_FALSE(state->processing().isBatchFinished()) << "the last file is still being transcribed";
    engine->release("6");
    ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return state->processing().isBatchFinished(); }));
    ASSERT_TRUE(idle());
    EXPECT_EQ(state->processing().batchQueue()[3].errorMessage, "Cancelled");
    EXPECT_FALSE(state->processing().isBatchProcessing());
    std::vector<std::string> transcribed;
    for (const auto& file : engine->transcribed())
        transcribed.push_back(file.filename().string());
    // 2.wav is missing because the old run stopped after the file it was on, 5.wav because it was
    // never copied.
    EXPECT_EQ(transcribed, (std::vector<std::string>{"1.wav", "3.wav", "4.wav", "6.wav"}));
    EXPECT_EQ(titles(), (std::vector<std::string>{"6", "4", "3", "1"})) << "the old run's file stays listed";
    // The front entry is 6.wav, the file that was in the recogniser when the batch was cancelled.
    EXPECT_FALSE(state->library().notesByRecording().contains(state->library().allRecordings().front().id)) << "no notes once cancelled";
}

// Past its transcription a recording may go while its notes are made: the
// answer in flight is dropped and nothing of it comes back.
TEST_F(AppStateImport, ARecordingDeletedWhileItsNotesAreMadeLeavesNothingAndSendsNothing)
{
    const auto kept = audio(sources() / "kept.wav");
    state->processing().importAudioFile(kept);
    ASSERT_TRUE(idle());
    const Uuid keptID = state->library().allRecordings().front().id;
    // Calls made for the first meeting are counted here, so later checks can look at the
    // difference alone.
    const size_t promptsBefore = model->callsSoFar().size();
    // Switched on only after the first meeting has its notes, so that the request of the second
    // one is the one held.
    model->holdAnswers = true;
    state->processing().importAudioFile(audio(sources() / "notes.wav"));
    const Uuid id = state->library().allRecordings().front().id;
    // One more call means the notes request has gone out, so transcription is over and the
    // recording may be deleted.
    ASSERT_TRUE(model->waitForCalls(promptsBefore + 1));

    EXPECT_TRUE(state->library().deleteRecording(id));
    model->release();
    ASSERT_TRUE(idle());
    state->library().finishSavingLibrary();

    // The answer that comes back after the deletion sets off no further request, neither for a
    // title nor another try.
    EXPECT_EQ(model->callsSoFar().size() - promptsBefore, 1U) << "only the notes request in flight was sent";
    EXPECT_FALSE(state->library().transcriptByRecording().contains(id));
    EXPECT_FALSE(state->library().notesByRecording().contains(id));
    EXPECT_FALSE(state->library().speakerNamesByRecording().contains(id));
    EXPECT_FALSE(state->processing().isEnhancing());
    EXPECT_EQ(state->processing().transcribingRecordingID(), std::nullopt);
    EXPECT_EQ(state->processing().recordingJobs().running(), 0U) << "every job ended";
    EXPECT_FALSE(state->sheets().alertMessage()) << *state->sheets().alertMessage();
    // The whole file is searched for the id as text, which covers each section that could still
    // refer to the deleted meeting.
    EXPECT_EQ(platform::readFile(libraryFile()).find(id.toString()), std::string::npos) << "the library file names it";

    auto reader = makeState();
    reader->library().load();
    ASSERT_EQ(reader->library().allRecordings().size(), 1U);
    EXPECT_EQ(reader->library().allRecordings().front().id, keptID);
    EXPECT_TRUE(state->library().notesByRecording().contains(keptID)) << "the other recording keeps its notes";
}

// Its file is being read: the recording stays, says why, and is
// transcribed as if nobody had asked.
TEST_F(AppStateImport, ARecordingBeingTranscribedIsNotDeleted)
{
    const auto source = audio(sources() / "held.wav");
    engine->hold("held");
    state->processing().importAudioFile(source);
    const Uuid id = state->library().allRecordings().front().id;
    // Waits until the recogniser has the file in hand, the state in which deleting is refused.
    ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return engine->isWaiting("held"); }));
    // The path is taken before the attempt, so the file can be looked for even if its entry were
    // lost.
    const auto file = state->library().recordingURLByDisplay().at(id);
    EXPECT_FALSE(state->library().canDeleteRecording(id));

    // Goes through the overload that takes the id as a string; canDeleteRecording above answered
    // for the same id as a Uuid.
    EXPECT_FALSE(state->library().deleteRecording(QString::fromStdString(id.toString())));
    EXPECT_EQ(state->sheets().alertMessage(),
        "\u201C" + entry(id).title + "\u201D is still being recorded or transcribed. Delete it once it is finished.");
    EXPECT_TRUE(state->library().hasRecording(id));
    EXPECT_TRUE(fs::exists(file));

    engine->release("held");
    ASSERT_TRUE(idle());
    // The refusal holds only as long as the work does: the same call gives the opposite answer
    // once the job has ended.
    EXPECT_TRUE(state->library().canDeleteRecording(id));
    ASSERT_TRUE(state->library().transcriptByRecording().contains(id));
    EXPECT_FALSE(state->library().transcriptByRecording().at(id).empty()) << "its transcription went on";
}

TEST_F(AppStateImport, TwoDroppedFilesMeetingAtTheNotesStepBothGetNotes)
{
    // Set before the drop, so whichever file gets to the notes first stays there while the other
    // catches up.
    model->holdAnswers = true;
    const auto a = audio(sources() / "a.wav");
    const auto b = audio(sources() / "b.wav");
    state->processing().importDroppedFiles(std::vector<fs::path>{a, b});
    // One generation runs; the other processing waits its turn behind it.
    ASSERT_TRUE(model->waitForCalls(1));
    // The recogniser notes a file when it starts on it, so a count of 2 says that both have
    // reached it while the first answer is still held.
    ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return engine->transcribed().size() == 2; }));
    model->release();
    ASSERT_TRUE(model->waitForCalls(2));
    // The second request comes only after the first is answered and is let go by a release of its
    // own.
    model->release();
    ASSERT_TRUE(idle());
    // Exactly one request per file: neither was dropped while it waited, and neither was sent
    // twice.
    EXPECT_EQ(model->callsSoFar().size(), 2U);
    ASSERT_EQ(state->library().allRecordings().size(), 2U);
    for (const auto& recording : state->library().allRecordings()) {
        SCOPED_TRACE(recording.title);
        ASSERT_TRUE(state->library().notesByRecording().contains(recording.id));
        EXPECT_EQ(state->library().notesByRecording().at(recording.id).enhanced, "## Notes\n- Ship Friday");
    }
    EXPECT_FALSE(state->sheets().alertMessage());
}

TEST_F(AppStateImport, ABatchFileSaysSummarizedOnlyWhenItsNotesWereStored)
{
    struct Case {
        const char* name;
        std::function<void(AppState&)> arrange;
        const char* preview;
        bool notes;
    };
    // The first two cases differ only by their name, as "silent" is also the stem the recogniser
    // hears nothing in. The last two have speech but no notes, one because the model fails and one
    // because the chosen model lacks a key.
    const Case cases[] = {
        {"stored", [](AppState&) {}, "Transcribed and summarized", true},
        {"silent", [](AppState&) {}, "Transcription produced no usable output", false},
        {"failed", [this](AppState&) { model->failure = "the model is overloaded"; },
            "Transcribed, not summarized: Enhance failed: the model is overloaded", false},
        {"no provider", [](AppState& s) { s.settings().setAISummaryModel(AISummaryModel::gpt4o); },
            "Transcribed, not summarized: Enhance failed: Add your OpenAI API key in Settings to use ChatGPT for summaries.",
            false},
    };
    engine->silent = {"silent"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The state and the model are shared by all the cases, so what one arranged is undone
        // first. Otherwise the failure set by "failed" would still be there for "no provider".
        state->settings().setAISummaryModel(AISummaryModel::localBest);
        model->failure.reset();
        c.arrange(*state);
        // Each case has a folder of its own, so its queue holds one file and front() is the row
        // meant.
        audio(sources() / c.name / (std::string(c.name) + ".wav"));
        state->processing().importAudioFolder(sources() / c.name);
        ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return state->processing().isBatchFinished(); }, kWait));
        ASSERT_TRUE(idle());
        const auto& item = state->processing().batchQueue().front();
        // The row is done in all four cases; whether notes were stored, and why not, is told by
        // the preview alone.
        EXPECT_EQ(item.status, Status::done);
        EXPECT_EQ(entry(*item.recordingID).preview, c.preview);
        EXPECT_EQ(state->library().notesByRecording().contains(*item.recordingID), c.notes);
    }
}

// A meeting whose speakers came from basic detection keeps that mark in the
// library file; one the speaker models told apart carries none.
TEST_F(AppStateImport, SpeakersFromBasicDetectionAreMarkedAndTheMarkIsKept)
{
    // The lambda returns a value, so it uses EXPECT_TRUE: a failing ASSERT_ macro does a plain
    // return, which would not compile here. The fixture has marked the speaker models as failed,
    // so this meeting gets basic detection.
    const Uuid basic = [&] {
        state->processing().importAudioFile(audio(sources() / "hallway.wav"));
        EXPECT_TRUE(idle());
        return state->library().allRecordings().front().id;
    }();
    EXPECT_TRUE(entry(basic).speakersFromBasicDetection);
    state->library().finishSavingLibrary();
    // The first state goes before a second one is made over the same home, and only after its save
    // has ended.
    state.reset();

    auto models = std::make_shared<test::FakeZerrantDiarizer>();
    // Two turns that meet at 1.2 s, just where the two segments of kSpeech meet, so each sentence
    // gets its own speaker.
    models->turns = {{0, 1.2, 0}, {1.2, 2.4, 1}};
    zerrantDiarizer = models;
    // The diarizer is in place before the state is made, and setZerrantDiarizerFailed is not
    // called this time, so the new state uses the models.
    state = makeStateWithModel();
    state->library().load();
    ASSERT_TRUE(idle());
    ASSERT_TRUE(state->library().hasRecording(basic));
    EXPECT_TRUE(entry(basic).speakersFromBasicDetection) << "read back from the library file";

    state->processing().importAudioFile(audio(sources() / "review.wav"));
    ASSERT_TRUE(idle());
    const Uuid told = state->library().allRecordings().front().id;
    ASSERT_NE(told, basic);
    // One call, for review.wav alone: loading the older meeting did not send it through the
    // speaker models, so its mark was kept and not worked out again.
    EXPECT_EQ(models->callCount(), 1u);
    EXPECT_FALSE(entry(told).speakersFromBasicDetection);
}
