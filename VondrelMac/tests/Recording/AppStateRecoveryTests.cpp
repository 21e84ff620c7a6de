#include "VondrelMac/tests/Recording/AppStateRecordingFixture.h"

#include "Platform/Audio/AudioFileWriter.h"
#include "Platform/Testing/Gate.h"
#include "VondrelCore/Records/RecordingDisplay.h"
#include "VondrelCore/Records/TranscriptTurn.h"
#include "VondrelMac/App/MenuBarExtra.h"
#include "VondrelMac/App/VondrelMacApp.h"
#include "VondrelMac/Capture/MacMicCapture.h"
#include "VondrelMac/Library/DiscardMarks.h"
#include "VondrelMac/Library/LibraryFile.h"
#include "VondrelMac/Menus/MenuCommands.h"

#include <QAction>
#include <QMenu>
#include <QTimer>

#include <cmath>
#include <functional>
#include <mutex>
#include <thread>

using namespace vondrel;
using namespace std::chrono_literals;
using test::AppStateRecording;
namespace fs = std::filesystem;

namespace {

// Two seconds of a 440 Hz tone at 16 kHz.
// At `pitch` Hz: files of other pitches are other files to an import.
platform::AudioBuffer twoSecondsOfTone(double pitch = 440)
{
    std::vector<float> samples(32000);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.5f * static_cast<float>(std::sin(2 * M_PI * pitch * static_cast<double>(i) / 16000));
    return platform::AudioBuffer::mono(16000, samples);
}

// The library file as a next start reads it.
std::optional<RecordingDisplay> savedEntry(const fs::path& folder, const platform::Uuid& id)
{
    const auto contents = LibraryFile::read(folder);
    if (!contents)
        return std::nullopt;
    for (const auto& entry : contents->recordings)
        if (entry.id == id)
            return entry;
    return std::nullopt;
}

// Whether this process still holds `file` open.
bool isOpenHere(const fs::path& file)
{
    const fs::path target = fs::weakly_canonical(file);
    std::error_code error;
    for (fs::directory_iterator entry("/proc/self/fd", error), end; !error && entry != end; entry.increment(error)) {
        std::error_code unreadable;
        if (fs::read_symlink(entry->path(), unreadable) == target)
            return true;
    }
    return false;
}

// Waits on this thread alone, without turning the event loop, so that
// nothing queued for the GUI thread runs meanwhile.
bool waitWithoutTheEventLoop(const std::function<bool()>& done)
{
    const auto until = std::chrono::steady_clock::now() + 20s * platform::testsupport::sanitizerSlowdown;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

} // namespace

class AppStateRecovery : public AppStateRecording {
protected:
    // The next start over the same home: the library loaded as the start
    // loads it, and everything it sets going run to its end.
    void startAgain()
    {
        state = makeState();
        state->processing().setZerrantDiarizerFailed(true);
        state->library().load();
        ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return !state->library().isLoadingLibrary(); }));
        drain();
        state->library().finishSavingLibrary();
    }

    // The recording's start in a state that has loaded the library as the
    // program's start does, with some sound in its file.
    void startRecordingIn(AppState& app)
    {
        app.processing().setZerrantDiarizerFailed(true);
        app.library().load();
        ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return !app.library().isLoadingLibrary(); }));
        app.recording().beginRecording(std::nullopt);
        ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return !app.recording().isStartingOrStopping(); }));
        ASSERT_TRUE(app.recording().isRecording()) << app.sheets().alertMessage().value_or("");
        for (auto waited = 0ms; app.recording().micCapture().framesWritten() == 0 && waited < 20s; waited += 10ms)
            std::this_thread::sleep_for(10ms);
        ASSERT_GT(app.recording().micCapture().framesWritten(), 0);
        app.library().finishSavingLibrary();
    }
};

// Cancel on the live card throws the recording away whatever ends its
// capture: the discard's own stop, a quit before that stop returns (by the
// File menu's Quit, Ctrl+Q, or the tray's Quit), or a crash before it
// returns. Neither then nor at the next start is it listed, transcribed or
// kept on disk.
TEST_F(AppStateRecovery, ADiscardedRecordingNeverComesBack)
{
    enum class End {
        theStop,
        ctrlQ,
        trayQuit,
        crash
    };
    struct Case {
        std::string name;
        End end;
    };
    const std::vector<Case> cases{
        {"the discard's stop returns", End::theStop},
        {"Ctrl+Q before the stop returns", End::ctrlQ},
        {"the tray's Quit before the stop returns", End::trayQuit},
        {"a crash before the stop returns", End::crash},
    };
    engine->segments = {{0.0, 1.5, "Thrown away.", 0.9}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        state.reset();
        std::unique_ptr<VondrelMacApp> program;
        AppState* app = nullptr;
        if (c.end == End::ctrlQ || c.end == End::trayQuit) {
            program = std::make_unique<VondrelMacApp>(makeEnvironment());
            app = &program->appState();
        } else {
            state = makeState();
            app = state.get();
        }
        startRecordingIn(*app);
        if (HasFatalFailure())
            return;
        const auto id = *app->recording().liveRecordingID();
        const fs::path file = app->library().recordingURLByDisplay().at(id);
        ASSERT_TRUE(savedEntry(recordingsFolder(), id)) << "listed and saved while it records";

        // The live card's Cancel.
        const auto cancel = [&] { app->recording().discardRecording(QString::fromStdString(id.toString())); };
        if (c.end != End::ctrlQ && c.end != End::trayQuit)
            cancel();
        switch (c.end) {
        case End::theStop:
            ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return !app->recording().isRecording() && settled(); }));
            drain();
            state.reset();
            break;
        case End::ctrlQ:
        case End::trayQuit:
            // As the program's main loop runs it: Cancel, then the quit at
            // once, which ends the loop; then the program goes.
            QTimer::singleShot(0, program.get(), [&] {
                cancel();
                if (c.end == End::ctrlQ)
                    program->menuCommands().trigger("quit");
                else
                    program->showMenuBarExtra().menu().actions().last()->trigger();
            });
            QCoreApplication::exec();
            program.reset();
            break;
        case End::crash: {
            // What the disk holds at that moment is what a crash leaves.
            const fs::path crashed = folder.path() / "crashed";
            fs::remove_all(crashed);
            fs::copy(recordingsFolder(), crashed, fs::copy_options::recursive);
            ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return !state->recording().isRecording() && settled(); }));
            drain();
            state.reset();
            fs::remove_all(recordingsFolder());
            fs::rename(crashed, recordingsFolder());
            break;
        }
        }

        // A crash leaves it listed: the next start throws it away.
        if (c.end != End::crash) {
            EXPECT_FALSE(savedEntry(recordingsFolder(), id)) << "not listed once the capture ended";
        }
        startAgain();
        EXPECT_FALSE(state->library().hasRecording(id));
        EXPECT_FALSE(state->library().recordingURLByDisplay().contains(id));
        EXPECT_FALSE(savedEntry(recordingsFolder(), id)) << "not listed after the next start";
        EXPECT_FALSE(fs::exists(file)) << "no audio kept";
        EXPECT_FALSE(fs::exists(DiscardMarks::markFor(file))) << "its mark is done with";
        for (const auto& request : processedFiles())
            EXPECT_NE(request.file, file) << "never transcribed";
        EXPECT_TRUE(state->library().allRecordings().empty());
    }
}

// Cancel and End Meeting, in either order and wherever the one meets the
// other's stop: the recording ends thrown away as after a Cancel alone. From
// the Cancel on nothing of it is transcribed (the live path's last window
// neither) or sent to a model, and neither that run nor a next start, also
// one after a crash at the moment of the Cancel, lists it or keeps its audio.
TEST_F(AppStateRecovery, ACancelDuringTheStopEndsAsACancelBeforeIt)
{
    enum class Hold {
        // A live window is being transcribed as Cancel comes; it ends while
        // the discard's capture drains.
        cancelInALiveWindow,
        // The stop's capture drains (its delivery is held).
        stopDraining,
        // The stop has closed the file; it has not handed it on yet.
        stopClosedTheFile,
        // The stop waits for the live path's last window.
        stopInTheLastWindow,
    };
    struct Case {
        std::string name;
        Hold hold;
        // End Meeting (and the calendar's start) asked during the discard's stop.
        bool stopAfterCancel;
    };
    const std::vector<Case> cases{
        {"Cancel with a live window in flight", Hold::cancelInALiveWindow, false},
        {"End Meeting, then Cancel while the capture drains", Hold::stopDraining, false},
        {"End Meeting, then Cancel once the file is closed", Hold::stopClosedTheFile, false},
        {"End Meeting, then Cancel during the last live window", Hold::stopInTheLastWindow, false},
        {"Cancel, then End Meeting during the discard's stop", Hold::cancelInALiveWindow, true},
    };
    auto model = std::make_shared<test::ScriptedServer>();
    model->answers = {"[]"};
    server = model;
    // Every window, live or not, gives four lines: enough to ask for insights.
    engine->segments = {{0.0, 1.0, "One.", 0.9}, {1.0, 2.0, "Two.", 0.9}, {2.0, 3.0, "Three.", 0.9}, {3.0, 4.0, "Four.", 0.9}};
    // The capture's delivery waits at it while held.
    platform::testsupport::Gate delivery;
    // The live window held, once `holdNextWindow` is set.
    std::mutex windowMutex;
    bool holdNextWindow = false;
    std::optional<fs::path> heldWindow;
    engine->beforeTranscribing = [&](const fs::path& file) {
        std::lock_guard lock(windowMutex);
        if (!holdNextWindow || file.parent_path() != liveFolder())
            return;
        holdNextWindow = false;
        engine->hold(file);
        heldWindow = file;
    };
    const auto windowHeld = [&] {
        std::lock_guard lock(windowMutex);
        return heldWindow.has_value();
    };
    const auto releaseWindow = [&] {
        std::lock_guard lock(windowMutex);
        if (heldWindow)
            engine->release(*heldWindow);
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // However the case ends, nothing of the program stays held.
        struct Release {
            std::function<void()> release;
            ~Release() { release(); }
        } release{[&] {
            delivery.release();
            releaseWindow();
        }};
        {
            std::lock_guard lock(windowMutex);
            heldWindow.reset();
            holdNextWindow = false;
        }
        state = makeState();
        startRecordingIn(*state);
        if (HasFatalFailure())
            return;
        auto& recording = state->recording();
        ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return recording.liveTranscriber() != nullptr; }))
            << "the live path runs";
        const auto id = *recording.liveRecordingID();
        const fs::path file = state->library().recordingURLByDisplay().at(id);
        const double liveFrom = recording.micCapture().secondsWritten();
        // The capture's delivery passes the gate.
        auto& mic = recording.micCapture();
        mic.setOnLiveSamples([&delivery, live = mic.onLiveSamples()](const platform::AudioBuffer& buffer) {
            delivery.waitWhileHeldOrCancelled();
            if (live)
                live(buffer);
        });
        const auto holdDelivery = [&] {
            delivery.hold();
            ASSERT_TRUE(waitWithoutTheEventLoop([&] { return delivery.isWaiting(); })) << "the capture delivers";
        };
        const auto cancel = [&] { recording.discardRecording(QString::fromStdString(id.toString())); };

        switch (c.hold) {
        case Hold::cancelInALiveWindow:
            {
                std::lock_guard lock(windowMutex);
                holdNextWindow = true;
            }
            ASSERT_TRUE(followTheRealClock(windowHeld, 30s)) << "a live window came";
            holdDelivery();
            cancel();
            break;
        case Hold::stopDraining:
            holdDelivery();
            recording.stopRecording();
            cancel();
            break;
        case Hold::stopClosedTheFile:
            ASSERT_TRUE(isOpenHere(file)) << "written while it records";
            recording.stopRecording();
            ASSERT_TRUE(waitWithoutTheEventLoop([&] { return !isOpenHere(file); })) << "the stop closes the file";
            cancel();
            break;
        case Hold::stopInTheLastWindow:
            // More than the half second a last window needs, less than a window.
            ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return mic.secondsWritten() >= liveFrom + 1.5; }, 20s));
            {
                std::lock_guard lock(windowMutex);
                holdNextWindow = true;
            }
            recording.stopRecording();
            ASSERT_TRUE(testsupport::turnEventLoopUntil(windowHeld, 20s)) << "the stop's last window";
            cancel();
            break;
        }
        if (HasFatalFailure())
            return;
        const size_t modelRequests = model->requestsSoFar().size();
        EXPECT_TRUE(recording.isRecording()) << "still stopping";
        if (c.stopAfterCancel) {
            recording.stopRecording();
            recording.toggleRecording();
            EXPECT_FALSE(recording.startRecording(test::meetingWith({"Ana"})));
        }
        // What a crash (SIGKILL) at this moment leaves on disk.
        const fs::path crashed = folder.path() / "crashed";
        fs::remove_all(crashed);
        fs::copy(recordingsFolder(), crashed, fs::copy_options::recursive);

        // The live window ends (or was cut short), then the capture drains.
        std::optional<fs::path> window;
        {
            std::lock_guard lock(windowMutex);
            window = heldWindow;
        }
        releaseWindow();
        if (window) {
            ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return !fs::exists(*window); })) << "the window ended";
        }
        QCoreApplication::processEvents();
        delivery.release();
        ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return !recording.isRecording() && settled(); }));
        drain();
        state->library().finishSavingLibrary();

        const auto thrownAway = [&](const std::string& when) {
            SCOPED_TRACE(when);
            EXPECT_FALSE(state->library().hasRecording(id));
            EXPECT_TRUE(state->library().allRecordings().empty()) << "and no other";
            EXPECT_FALSE(savedEntry(recordingsFolder(), id)) << "not listed in the file";
            EXPECT_FALSE(fs::exists(file)) << "no audio kept";
            EXPECT_FALSE(fs::exists(DiscardMarks::markFor(file))) << "its mark is done with";
            for (const auto& request : processedFiles())
                EXPECT_NE(request.file, file) << "never transcribed";
            EXPECT_EQ(model->requestsSoFar().size(), modelRequests) << "no model asked from the Cancel on";
        };
        thrownAway("once its stop ended");
        startAgain();
        thrownAway("at the next start");
        state.reset();
        fs::remove_all(recordingsFolder());
        fs::rename(crashed, recordingsFolder());
        startAgain();
        thrownAway("at the start after a crash at the Cancel");
        state.reset();
    }
}

// Every path that lists an entry saves it as it lists it: a quit (or a
// crash) while it records or is being transcribed leaves it listed,
// awaiting its transcript, and the next start transcribes it. Audio a
// crash left in the recordings folder with no entry is listed too, the
// same way, and so is transcribed.
TEST_F(AppStateRecovery, EveryPathThatListsAnEntrySavesItAndTheNextStartTranscribesIt)
{
    struct Case {
        std::string name;
        // Lists an entry and gives its id once the library holds it.
        std::function<platform::Uuid(const fs::path& source)> list;
        bool transcribedAtOnce;
    };
    const auto sources = folder.path() / "sources";
    // The copy of the source in the recordings folder, held as it is
    // transcribed: its entry once that began.
    const auto listedFile = [&](const fs::path& source) {
        const auto copy = recordingsFolder() / source.filename();
        EXPECT_TRUE(testsupport::turnEventLoopUntil([&] { return engine->wasAsked(copy); })) << "its transcription began";
        for (const auto& [id, url] : state->library().recordingURLByDisplay())
            if (url == copy)
                return id;
        ADD_FAILURE() << "the file being transcribed is not listed";
        return platform::Uuid::random();
    };
    const std::vector<Case> cases{
        {"the recording's start",
            [&](const fs::path&) {
                state->recording().beginRecording(std::nullopt);
                const auto id = *state->recording().liveRecordingID();
                // Saved before the source starts, not once it runs.
                state->library().finishSavingLibrary();
                EXPECT_TRUE(savedEntry(recordingsFolder(), id)) << "saved as it was listed";
                EXPECT_TRUE(testsupport::turnEventLoopUntil([&] { return settled(); }));
                return id;
            },
            false},
        {"an imported file",
            [&](const fs::path& source) {
                state->processing().importAudioFile(source);
                return listedFile(source);
            },
            true},
        {"a dropped file",
            [&](const fs::path& source) {
                state->processing().importDroppedFiles(std::vector<fs::path>{source});
                return listedFile(source);
            },
            true},
        {"a batch file",
            [&](const fs::path& source) {
                state->processing().importAudioFolder(source.parent_path());
                return listedFile(source);
            },
            true},
        {"audio a crash left unlisted",
            [&](const fs::path& source) {
                state->library().save();
                state.reset();
                // Copied in after the library's last save, as a crash
                // between a copy and its listing leaves it.
                const auto orphan = recordingsFolder() / source.filename();
                fs::copy_file(source, orphan);
                fs::last_write_time(orphan, fs::last_write_time(libraryFile()) + 2s);
                state = makeState();
                state->processing().setZerrantDiarizerFailed(true);
                state->library().load();
                return listedFile(source);
            },
            true},
    };
    engine->segments = {{0.0, 1.5, "Kept for the next start.", 0.9}};
    double pitch = 440;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case in a source folder of its own (the batch imports the folder).
        const auto source = sources / c.name / (c.name + ".wav");
        fs::create_directories(source.parent_path());
        platform::writeAudioFile(source, twoSecondsOfTone(pitch += 20), {"pcm_f32le"});
        const auto copy = recordingsFolder() / source.filename();
        engine->hold(copy);
        if (!state)
            startAgain();
        const size_t listedBefore = state->library().allRecordings().size();
        // One case; the next one goes on whatever this one found.
        [&] {
            const auto id = c.list(source);
            state->library().finishSavingLibrary();
            const auto saved = savedEntry(recordingsFolder(), id);
            ASSERT_TRUE(saved) << "listed, so saved";
            EXPECT_TRUE(saved->awaitsTranscription);
            EXPECT_EQ(engine->wasAsked(copy), c.transcribedAtOnce) << "quit while it is transcribed";

            // The quit cuts the transcription short.
            state.reset();
            engine->release(copy);
            const auto afterQuit = savedEntry(recordingsFolder(), id);
            ASSERT_TRUE(afterQuit) << "still listed after the quit";
            EXPECT_TRUE(afterQuit->awaitsTranscription);

            startAgain();
            ASSERT_TRUE(state->library().hasRecording(id));
            const auto& turns = state->library().transcriptByRecording().at(id);
            ASSERT_EQ(turns.size(), 1u);
            EXPECT_EQ(turns[0].text, "Kept for the next start.");
            const auto done = savedEntry(recordingsFolder(), id);
            ASSERT_TRUE(done);
            EXPECT_FALSE(done->awaitsTranscription) << "transcribed at the next start, and saved so";
            EXPECT_EQ(state->library().allRecordings().size(), listedBefore + 1) << "listed once";
        }();
        // The next case starts afresh, also when this one broke off.
        state.reset();
        engine->release(copy);
    }
}
