#include "VondrelMac/tests/Recording/AppStateRecordingFixture.h"
#include "VondrelMac/Pipeline/NoWordsHeard.h"

#include "Platform/Audio/AudioSourceWatcher.h"
#include "VondrelCore/Records/RecordingDisplay.h"
#include "VondrelCore/Records/TranscriptTurn.h"
#include "VondrelMac/Capture/AudioDeviceManager.h"
#include "VondrelMac/Capture/MacMicCapture.h"
#include "VondrelMac/Capture/MacSystemAudioCapture.h"
#include "VondrelMac/Environment/AudioPlayer.h"
#include "VondrelMac/MeetingPage/TranscriptPanelModel.h"
#include "VondrelMac/Playback/PlaybackArea.h"
#include "VondrelMac/Import/AudioImportRules.h"
#include "VondrelMac/Library/LibraryFile.h"
#include "Platform/Audio/AudioCaptureStream.h"
#include "Platform/Audio/AudioFile.h"

#include <atomic>
#include <functional>
#include <thread>

using namespace vondrel;
using namespace std::chrono_literals;
using test::AppStateRecording;
namespace fs = std::filesystem;

TEST_F(AppStateRecording, TheNewEntryTakesTitleSourceAndPreviewFromTheEvent)
{
    struct Case {
        std::optional<CalendarEvent> calendarEvent;
        CaptureMode mode;
        std::string title;
        RecordingSource source;
        std::string preview;
    };
    const std::vector<Case> cases{
        {std::nullopt, CaptureMode::mic, "Recording 2:07 PM", RecordingSource::iosMic, "Live transcription appears as you talk."},
        {test::meetingWith({"Ana", "Ben", "Cleo", "Dev"}, {"a@x.io"}), CaptureMode::systemAudio, "Weekly Sync", RecordingSource::macSystem,
            "Meeting with Ana, Ben, Cleo"},
        {test::meetingWith({}, {"a@x.io", "b@x.io"}), CaptureMode::mic, "Weekly Sync", RecordingSource::iosMic, "Meeting with a@x.io, b@x.io"},
        {test::meetingWith({}, {}), CaptureMode::mic, "Weekly Sync", RecordingSource::iosMic, "Live transcription appears as you talk."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title + " / " + c.preview);
        state->recording().setCaptureMode(c.mode);
        start(c.calendarEvent);
        const RecordingDisplay entry = state->library().allRecordings().front();
        EXPECT_EQ(entry.title, c.title);
        EXPECT_EQ(entry.source, c.source);
        EXPECT_EQ(entry.preview, c.preview);
        EXPECT_EQ(entry.relativeTime, "2:07 PM");
        EXPECT_EQ(entry.durationLabel, "Recording…");
        EXPECT_EQ(entry.date, clock->wallNow());
        EXPECT_EQ(state->library().activeRecordingID(), entry.id);
        EXPECT_EQ(state->recording().liveRecordingID(), entry.id);
        EXPECT_EQ(state->recording().activeCapture(), c.mode == CaptureMode::mic ? static_cast<SoundServerCapture*>(&state->recording().micCapture())
                                                                     : static_cast<SoundServerCapture*>(&state->recording().systemCapture()));
        EXPECT_EQ(state->recording().recordingEvent(entry.id), c.calendarEvent);
        EXPECT_FALSE(state->library().speakerNamesByRecording().contains(entry.id)) << "no names by attendee position";
        const fs::path file = state->library().recordingURLByDisplay().at(entry.id);
        EXPECT_EQ(file.parent_path(), recordingsFolder());
        stop();
        EXPECT_TRUE(fs::exists(file));
        EXPECT_NE(state->library().allRecordings().front().durationLabel, "Recording…");
    }
    EXPECT_EQ(state->library().allRecordings().size(), cases.size());
}

TEST_F(AppStateRecording, AFailedStartLeavesNoTraceAndGivesTheModesHint)
{
    struct Case {
        CaptureMode mode;
        std::string hint;
    };
    const std::vector<Case> cases{
        {CaptureMode::mic, "If this is the first run, macOS may have shown a microphone permission prompt — grant access and tap "
                           "Record again."},
        {CaptureMode::systemAudio, "macOS needs Screen Recording permission to capture system audio. Grant it in System "
                                   "Settings → Privacy & Security → Screen & System Audio Recording, then tap Record again."},
    };
    soundServer.server = "unix:" + (folder / "no-server" / "native").string();
    soundServer.timeout = 500ms;
    state = makeState();
    for (const auto& c : cases) {
        state->recording().setCaptureMode(c.mode);
        state->sheets().setAlertMessage(std::nullopt);
        state->recording().toggleRecording();
        ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return settled(); }));
        const std::string alert = state->sheets().alertMessage().value_or("");
        EXPECT_EQ(alert.rfind("Couldn't start recording: ", 0), 0u) << alert;
        EXPECT_TRUE(alert.ends_with("\n\n" + c.hint)) << alert;
        EXPECT_FALSE(state->recording().isRecording());
        EXPECT_TRUE(state->library().allRecordings().empty());
        EXPECT_TRUE(state->library().recordingURLByDisplay().empty());
        EXPECT_TRUE(state->library().transcriptByRecording().empty());
        EXPECT_EQ(state->library().activeRecordingID(), std::nullopt);
        EXPECT_EQ(state->recording().liveRecordingID(), std::nullopt);
        EXPECT_EQ(state->recording().activeCapture(), nullptr);
    }
    // The entry was saved as it was listed, and its removal with it.
    state->library().finishSavingLibrary();
    const auto saved = LibraryFile::read(recordingsFolder());
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->recordings.empty()) << "a failed start leaves nothing listed";
}

TEST_F(AppStateRecording, RequestsDuringAStartOrAStopAreIgnored)
{
    state->recording().toggleRecording();
    state->recording().toggleRecording();
    ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return settled(); }));
    EXPECT_TRUE(state->recording().isRecording());
    EXPECT_EQ(state->library().allRecordings().size(), 1u);
    ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return fs::exists(libraryFile()); })) << "saved at the start";

    state->recording().toggleRecording();
    state->recording().toggleRecording();
    CalendarEvent calendarEvent = test::meetingWith({"Ana"}, {});
    EXPECT_FALSE(state->recording().startRecording(calendarEvent)) << "a stop is under way";
    ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return settled() && !state->recording().isRecording(); }));
    drain();
    EXPECT_EQ(state->library().allRecordings().size(), 1u) << "no second capture";
    EXPECT_EQ(processedFiles().size(), 1u) << "the file is processed once";

    EXPECT_TRUE(state->recording().startRecording(calendarEvent));
    ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return settled() && state->recording().isRecording(); }));
    EXPECT_EQ(state->library().allRecordings().front().title, "Weekly Sync");
    EXPECT_FALSE(state->recording().startRecording(calendarEvent));
    EXPECT_EQ(state->library().allRecordings().size(), 2u) << "the calendar starts nothing while recording";
    stop();
}

TEST_F(AppStateRecording, ACaptureThatBreaksOffEndsTheRecordingAsAStop)
{
    test::SoundServerLock::Module source(lock, {"module-sine-source", "source_name=vondrel_lifecycle_input", "frequency=700"});
    std::optional<uint32_t> id;
    ASSERT_TRUE(testsupport::turnEventLoopUntil([&] {
        for (const auto& input : platform::listAudioInputSources(soundServer))
            if (input.name == "vondrel_lifecycle_input")
                id = input.index;
        const auto& devices = state->recording().audioDevices().inputDevices();
        return id && std::any_of(devices.begin(), devices.end(), [&](const auto& device) { return device.id == *id; });
    }));
    state->recording().audioDevices().setSelectedDeviceID(id);
    start();
    const auto recordingID = *state->recording().liveRecordingID();
    std::this_thread::sleep_for(300ms);
    source.unload();
    ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return !state->recording().isRecording() && settled(); }));
    drain();
    EXPECT_EQ(state->sheets().alertMessage().value_or("").rfind("Recording stopped: ", 0), 0u) << state->sheets().alertMessage().value_or("");
    ASSERT_EQ(processedFiles().size(), 1u) << "the file is processed";
    EXPECT_EQ(processedFiles()[0].file, state->library().recordingURLByDisplay().at(recordingID));
}

TEST_F(AppStateRecording, ADiscardRemovesTheRecordingAndItsFile)
{
    const auto kept = platform::Uuid::random();
    start();
    const auto id = *state->recording().liveRecordingID();
    const fs::path file = state->library().recordingURLByDisplay().at(id);
    state->library().setActiveRecordingID(kept);
    state->recording().togglePause();
    state->recording().discardRecording();
    ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return !state->recording().isRecording() && settled(); }));
    drain();
    state->library().finishSavingLibrary();

    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(state->recording().isPaused());
    EXPECT_FALSE(state->recording().micCapture().isPaused());
    EXPECT_TRUE(state->library().allRecordings().empty());
    EXPECT_FALSE(state->library().transcriptByRecording().contains(id));
    EXPECT_EQ(state->library().activeRecordingID(), kept) << "another selection stays";
    EXPECT_EQ(state->recording().audioLevels(), std::vector<float>(30, 0.0f));
    EXPECT_TRUE(processedFiles().empty()) << "nothing is processed";
    EXPECT_EQ(state->sheets().alertMessage(), std::nullopt);

    auto reader = makeState();
    reader->library().load();
    ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return !reader->library().isLoadingLibrary(); }));
    EXPECT_TRUE(reader->library().allRecordings().empty());
    EXPECT_TRUE(reader->library().recordingURLByDisplay().empty());
}

// The writer still writes the file: the recording stays until it stops,
// paused or not, and can be deleted once it is done with.
TEST_F(AppStateRecording, TheRecordingInProgressIsNotDeleted)
{
    start();
    const auto id = *state->recording().liveRecordingID();
    const fs::path file = state->library().recordingURLByDisplay().at(id);
    const std::string title = state->library().allRecordings().front().title;
    for (const bool paused : {false, true}) {
        SCOPED_TRACE(paused ? "paused" : "running");
        if (paused)
            state->recording().togglePause();
        state->sheets().setAlertMessage(std::nullopt);
        EXPECT_FALSE(state->library().deleteRecording(id));
        EXPECT_EQ(state->sheets().alertMessage(),
            "\u201C" + title + "\u201D is still being recorded or transcribed. Delete it once it is finished.");
        EXPECT_TRUE(state->library().hasRecording(id));
        EXPECT_TRUE(fs::exists(file));
        EXPECT_TRUE(state->recording().isRecording());
    }
    state->sheets().setAlertMessage(std::nullopt);
    stop();
    drain();
    ASSERT_TRUE(state->library().canDeleteRecording(id)) << "processed and done with";
    EXPECT_TRUE(state->library().deleteRecording(id));
    EXPECT_FALSE(state->library().hasRecording(id));
    EXPECT_FALSE(fs::exists(file));
}

// The recording in progress awaits its transcript, but its file is still
// being written: neither Regenerate (which makes notes from what was heard
// live, here nothing, so it says so) nor a library load (which processes
// what a crash cut short) finalises or transcribes it before its stop.
TEST_F(AppStateRecording, TheRecordingInProgressIsLeftToItsStop)
{
    struct Case {
        const char* name;
        std::function<void(const platform::Uuid&)> act;
        std::optional<std::string> alert;
    };
    const std::vector<Case> cases{
        {"Regenerate",
            [&](const platform::Uuid& id) {
                // The file must hold some of the tone first: a loaded machine
                // can start the capture well before its first block arrives.
                const auto file = state->library().recordingURLByDisplay().at(id);
                ASSERT_TRUE(vondrel::testsupport::turnEventLoopUntil(
                    [&] { return NoWordsHeard::holdsSound(file).value_or(false); }));
                state->processing().requestNotesRegeneration(QString::fromStdString(id.toString()));
            },
            // The microphone's tone is sound, which the live model heard no words in.
            "No usable transcript for this recording — its audio has sound, but the transcription model heard no "
            "words in it. Try another transcription model in Settings → Models, then press Regenerate."},
        {"a library load",
            [&](const platform::Uuid&) {
                state->library().save();
                state->library().finishSavingLibrary();
                state->library().load();
                ASSERT_TRUE(vondrel::testsupport::turnEventLoopUntil([&] { return !state->library().isLoadingLibrary(); }));
            },
            std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = processedFiles().size();
        state->sheets().setAlertMessage(std::nullopt);
        start();
        const auto id = *state->recording().liveRecordingID();
        ASSERT_TRUE(state->library().allRecordings().front().awaitsTranscription);
        c.act(id);
        EXPECT_EQ(state->sheets().alertMessage(), c.alert);
        EXPECT_TRUE(state->recording().isRecording());
        EXPECT_EQ(state->library().allRecordings().front().durationLabel, "Recording…");
        stop();
        ASSERT_EQ(processedFiles().size(), before + 1) << "transcribed once, after the stop";
        EXPECT_EQ(processedFiles().back().file, state->library().recordingURLByDisplay().at(id));
    }
}

// The recording's end, by the Stop button or by a quit, keeps at least the
// time the recorder showed: a start that took its time (the device waking,
// the server connecting) is not counted as recorded, and the sound the
// server still holds at the end is not dropped. The test server's
// microphone hands its sound over in blocks of two seconds, the first one
// at once to a recording that has it alone, so a slow start takes longer
// than a block; while another program records it, a recording started
// just after one block and ended at 0:03 has its last second still in the
// server.
TEST_F(AppStateRecording, TheFileHoldsTheTimeShownWhenTheRecordingEnds)
{
    struct Case {
        std::string name;
        std::chrono::seconds startTook;
        bool shared;
        bool byQuit;
    };
    const std::vector<Case> cases{
        {"a quit", 0s, false, true},
        {"a quit after a slow start", 5s, false, true},
        {"the Stop button after a slow start", 5s, false, false},
        {"a quit while another program records", 0s, true, true},
        {"the Stop button while another program records", 0s, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!state) {
            // The next start, with the library the quit saved.
            state = makeState();
            state->processing().setZerrantDiarizerFailed(true);
            state->library().load();
            ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return !state->library().isLoadingLibrary(); }));
        }
        std::atomic<int64_t> heardElsewhere{0};
        auto otherProgram = c.shared ? anotherProgramRecording(heardElsewhere) : nullptr;
        state->recording().beginRecording(std::nullopt);
        // The start waits for the event loop to finish, so the time it takes
        // passes before it is done.
        clock->advance(c.startTook);
        ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return settled(); }));
        ASSERT_TRUE(state->recording().isRecording()) << state->sheets().alertMessage().value_or("");
        const fs::path file = state->library().recordingURLByDisplay().at(*state->recording().liveRecordingID());
        ASSERT_TRUE(followTheRealClock([&] { return state->recording().recordingElapsedSeconds() >= 3; }));
        const int64_t shown = state->recording().recordingElapsedSeconds();
        if (c.byQuit) {
            state.reset();
        } else {
            stop();
        }
        otherProgram.reset();
        const double recorded = platform::AudioFile(file).duration();
        EXPECT_GE(recorded, static_cast<double>(shown)) << "shown " << shown << " s";
    }
}

// A quit ends the recording as the Stop button does: the file holds every
// frame captured and is listed with its length; its transcript, which the
// quit leaves no time for, is made at the next start. So does a quit that
// comes while the recording's start or stop is still under way.
TEST_F(AppStateRecording, AQuitCompletesAndSavesTheRecordingInProgress)
{
    enum class Quit {
        whileRecording,
        duringTheStart,
        duringTheStop
    };
    struct Case {
        std::string name;
        Quit quit;
    };
    const std::vector<Case> cases{
        {"while recording", Quit::whileRecording},
        {"while the start is under way", Quit::duringTheStart},
        {"while the stop is under way", Quit::duringTheStop},
    };
    engine->segments = {{0.0, 1.5, "Before the quit.", 0.9}};
    // Some sound reached the file, however slowly the server delivers;
    // the event loop is not turned, so a start stays under way.
    const auto untilSomethingIsWritten = [&] {
        for (auto waited = 0ms; state->recording().micCapture().framesWritten() == 0 && waited < 20s; waited += 50ms)
            std::this_thread::sleep_for(50ms);
        std::this_thread::sleep_for(200ms);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t processedBefore = processedFiles().size();
        const size_t listedBefore = state->library().allRecordings().size();
        if (c.quit == Quit::duringTheStart) {
            state->recording().beginRecording(std::nullopt);
        } else {
            start();
        }
        const auto id = *state->recording().liveRecordingID();
        untilSomethingIsWritten();
        if (c.quit == Quit::duringTheStop)
            state->recording().stopRecording();
        ASSERT_EQ(state->recording().isStartingOrStopping(), c.quit != Quit::whileRecording);
        const int64_t capturedBeforeQuit = state->recording().micCapture().framesWritten();
        ASSERT_GT(capturedBeforeQuit, 0);
        state.reset();

        EXPECT_EQ(processedFiles().size(), processedBefore) << "not processed at quit";
        state = makeState();
        state->processing().setZerrantDiarizerFailed(true);
        state->library().load();
        ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return state->library().allRecordings().size() == listedBefore + 1; }));
        const auto listedEntry = [&] {
            for (const auto& recording : state->library().allRecordings())
                if (recording.id == id)
                    return std::optional(recording);
            return std::optional<RecordingDisplay>();
        };
        const auto entry = listedEntry();
        ASSERT_TRUE(entry);
        // The file the source really wrote: a start cut short had not yet
        // told which name it chose.
        const fs::path file = state->library().recordingURLByDisplay().at(id);
        EXPECT_GE(platform::AudioFile(file).frameCount(), capturedBeforeQuit) << "nothing captured is dropped";
        EXPECT_EQ(entry->durationLabel, audioFileDurationLabel(file));
        EXPECT_EQ(entry->preview, "Recorded just now. Open Audio tab to play.");

        drain();
        ASSERT_EQ(processedFiles().size(), processedBefore + 1) << "processed at the next start";
        EXPECT_EQ(processedFiles().back().file, file);
        ASSERT_EQ(state->library().transcriptByRecording().at(id).size(), 1u);
        EXPECT_EQ(state->library().transcriptByRecording().at(id)[0].text, "Before the quit.");
        EXPECT_FALSE(listedEntry()->awaitsTranscription);
        EXPECT_TRUE(fs::exists(file));
    }
}
