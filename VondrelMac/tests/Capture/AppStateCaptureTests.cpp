#include "VondrelMac/tests/State/AppStateFixture.h"
#include "VondrelMac/App/ProgramEnvironment.h"

#include "Platform/Audio/AudioCaptureStream.h"
#include "Platform/Audio/AudioFile.h"
#include "Platform/Audio/AudioFileWriter.h"
#include "Platform/Audio/AudioSourceWatcher.h"
#include "Platform/Audio/Testing/AudioSignals.h"
#include "Platform/Audio/Testing/SoundServerTest.h"
#include "VondrelCore/Capture/AudioCaptureError.h"
#include "VondrelMac/Capture/AudioDeviceManager.h"
#include "VondrelMac/Capture/MacMicCapture.h"
#include "VondrelMac/Capture/MacSystemAudioCapture.h"
#include "VondrelMac/ContentView/AudioSourceRules.h"

#include <atomic>
#include <thread>

using namespace vondrel;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The application state recording through the test sound server.
class AppStateCapture : public platform::testsupport::SoundServerTest {
protected:
    void SetUp() override
    {
        SoundServerTest::SetUp();
        // The base class may skip or fail its own set-up, and then there is no server to use. The
        // state stays null, which TearDown copes with.
        if (IsSkipped() || HasFatalFailure())
            return;
        testsupport::application<QApplication>();
        auto settings = std::make_shared<SettingsStore>(folder / "settings.conf");
        // Set before the state is built, so recordings go to the temporary folder instead of the
        // user's own.
        settings->setString("vondrel.recordingsStoragePath", (folder / "Recordings").string());
        AppStateEnvironment environment;
        environment.settings = settings;
        environment.keyStore = std::make_shared<platform::InMemoryKeyStore>();
        environment.keyOptions.supportFolder = folder / "support";
        environment.retrievalFolder = folder / "support";
        // These makers hand out fakes, so building the state starts no real model, inference
        // server or speech engine.
        environment.makeLocalModelManager = [] { return std::make_shared<test::FakeModelManager>(); };
        environment.makeLocalInferenceServer = [] { return std::make_shared<test::FakeServer>(); };
        environment.makeTranscriptionEngine = [] { return std::make_shared<test::FakeWhisper>(); };
        // Sends the captures and the device list to the test server rather than to the one of the
        // desktop.
        environment.soundServer = options_;
        state = std::make_unique<AppState>(programEnvironment(std::move(environment)));
    }

    void TearDown() override
    {
        // The state goes first, while the server its captures and device list talk to still runs.
        state.reset();
        SoundServerTest::TearDown();
    }

    platform::testsupport::TemporaryFolder folder;
    std::unique_ptr<AppState> state;
};

TEST_F(AppStateCapture, RecordsTheMicrophoneAndTheSystemAudioIntoTheRecordingsFolder)
{
    const auto start = platform::parseIso8601("2024-03-14T09:05:07Z").value();
    // Stopping with nothing running is allowed and returns no file.
    EXPECT_EQ(state->recording().stopCapture(), std::nullopt);

    state->recording().setCaptureMode(CaptureMode::mic);
    auto micFile = state->recording().startCapture("Weekly Sync", start);
    // The name joins the start time, with hyphens for its colons, and the title in lower case:
    // "Weekly Sync" becomes "weekly-sync".
    EXPECT_EQ(micFile, folder / "Recordings/2024-03-14T09-05-07Z-weekly-sync.wav");
    EXPECT_EQ(state->recording().activeCapture(), &state->recording().micCapture());
    // A second start is refused while one runs, and the running capture goes on: the checks below
    // still find its frames and its file.
    EXPECT_THROW(state->recording().startCapture("Weekly Sync", start), AudioCaptureError);
    // A busy machine can take longer than any fixed pause to deliver the first buffer.
    EXPECT_TRUE(testsupport::turnEventLoopUntil([&] { return state->recording().micCapture().framesWritten() > 0; }, 20s));
    EXPECT_EQ(state->recording().stopCapture(), micFile);
    EXPECT_EQ(state->recording().activeCapture(), nullptr);
    platform::AudioFile mic(micFile);
    EXPECT_EQ(mic.format(), (platform::AudioFormat{48000, 1}));
    EXPECT_GT(mic.frameCount(), 0);

    // Two channels of a 660 Hz tone at 0.4, so the mono format checked below shows that the
    // channels were mixed down.
    platform::writeAudioFile(folder / "chime.wav", platform::testsupport::tone(660, 0.8, 48000, 0.4f, 2), {"pcm_f32le"});
    state->recording().setCaptureMode(CaptureMode::systemAudio);
    auto systemFile = state->recording().startCapture("Weekly Sync", start);
    // Same start and title as the microphone's recording, so the name is taken and the new file
    // gets "-2".
    EXPECT_EQ(systemFile, folder / "Recordings/2024-03-14T09-05-07Z-weekly-sync-2.wav");
    EXPECT_EQ(state->recording().activeCapture(), &state->recording().systemCapture());
    // Returns when the player is done. The pause after it lets the end of the sound come through
    // the monitor before the capture stops.
    waitFor(play("vondrel_test_output", folder / "chime.wav"));
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(state->recording().stopCapture(), systemFile);
    platform::AudioFile system(systemFile);
    EXPECT_EQ(system.format(), (platform::AudioFormat{48000, 1}));
    EXPECT_EQ(system.codecName(), "pcm_f32le");
    auto audio = system.read(0, system.frameCount());
    // The chime peaks at 0.4; 0.3 leaves room for losses on the way and is still far above
    // silence.
    EXPECT_GT(platform::testsupport::peak(audio.channel(0)), 0.3);
    EXPECT_TRUE(fs::exists(micFile)) << "the second recording took the first one's place";
}

TEST_F(AppStateCapture, ACaptureThatBreaksOffIsStoppedAndReported)
{
    int deviceChanges = 0;
    QObject::connect(&state->recording(), &RecordingArea::inputDevicesChanged, [&] { ++deviceChanges; });
    std::vector<std::pair<QString, QString>> interruptions;
    QObject::connect(&state->recording(), &RecordingArea::captureInterrupted,
        [&](const QString& file, const QString& reason) { interruptions.emplace_back(file, reason); });
    // A source of its own that the test can remove, with a 700 Hz tone to tell it from the test
    // microphone's 440 Hz.
    Module source(*this, {"module-sine-source", "source_name=vondrel_state_input", "frequency=700"});
    std::optional<uint32_t> id;
    // The server knows the new source before the device list does. Both must have it, since the id
    // comes from the server and the choice below is looked up in the list.
    ASSERT_TRUE(testsupport::turnEventLoopUntil([&] {
        for (const auto& input : platform::listAudioInputSources(options_)) {
            if (input.name == "vondrel_state_input")
                id = input.index;
        }
        const auto& devices = state->recording().audioDevices().inputDevices();
        return id && std::any_of(devices.begin(), devices.end(), [&](const auto& device) { return device.id == *id; });
    }));
    EXPECT_GE(deviceChanges, 1);
    state->recording().audioDevices().setSelectedDeviceID(id);

    state->recording().setCaptureMode(CaptureMode::mic);
    auto file = state->recording().startCapture("Stand-up", platform::parseIso8601("2024-03-14T10:00:00Z").value());
    std::this_thread::sleep_for(300ms);
    // Takes the input away in the middle of the recording; nobody calls stopCapture in this test.
    source.unload();
    ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return state->recording().activeCapture() == nullptr; }));
    // Searching from position 0 and finding the prefix there means that the message starts with
    // it; what follows is the reason, whose wording is left open.
    EXPECT_EQ(state->sheets().alertMessage().value_or("").rfind("Recording stopped: ", 0), 0u) << state->sheets().alertMessage().value_or("");
    ASSERT_EQ(interruptions.size(), 1u);
    EXPECT_EQ(interruptions.front().first.toStdString(), file.string());
    EXPECT_FALSE(interruptions.front().second.isEmpty());
    platform::AudioFile recorded(file);
    // The input's own rate, and what it played until it went.
    EXPECT_EQ(recorded.format().sampleRate, state->recording().micCapture().sampleRate());
    // The right pitch shows two things: the chosen device was recorded rather than the default,
    // and the file could be completed and read after the input had gone.
    EXPECT_NEAR(platform::testsupport::toneFrequency(
                    recorded.read(0, recorded.frameCount()).channel(0), recorded.format().sampleRate),
        700, 2);
}

TEST_F(AppStateCapture, APausedRecordingWritesNothingUntilItResumes)
{
    // The test microphone hands out audio in blocks of two seconds; a second
    // stream of it tells what the capture was offered while paused.
    std::atomic<int64_t> offered{0};
    // Listens to the same source by its server name, beside the capture under test and untouched
    // by its pause.
    platform::CaptureOptions reference;
    reference.source = platform::CaptureSource::named("vondrel_test_microphone");
    reference.server = options_;
    platform::AudioCaptureStream offer(reference, [&](const platform::AudioBuffer& buffer) { offered += buffer.frameCount(); });
    std::atomic<int64_t> handedOn{0};
    state->recording().micCapture().setOnLiveSamples([&](const platform::AudioBuffer& buffer) { handedOn += buffer.frameCount(); });

    state->recording().setCaptureMode(CaptureMode::mic);
    state->recording().setIsRecording(true);
    const auto file = state->recording().startCapture("Paused", platform::parseIso8601("2024-03-14T11:00:00Z").value());
    // One second at 48 kHz, so there is audio in the file before the pause.
    ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return handedOn >= 48000; }));

    state->recording().togglePause();
    ASSERT_TRUE(state->recording().isPaused());
    EXPECT_TRUE(state->recording().micCapture().isPaused());
    EXPECT_TRUE(state->recording().systemCapture().isPaused()) << "both sources pause together";
    std::this_thread::sleep_for(300ms); // a buffer in flight may still land
    // Both counts are read after the short wait, so a buffer that was already on its way belongs
    // to the time before the pause.
    const int64_t handedOnAtPause = handedOn;
    const int64_t offeredAtPause = offered;
    // A second of audio offered while paused, however slow the machine is.
    ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return offered - offeredAtPause >= 48000; }, 15s))
        << "no audio came while paused";
    // Means something only because the line above proved that at least 48000 frames were offered
    // in the meantime.
    EXPECT_EQ(handedOn, handedOnAtPause) << "audio was taken while paused";

    state->recording().togglePause();
    EXPECT_FALSE(state->recording().micCapture().isPaused());
    EXPECT_FALSE(state->recording().systemCapture().isPaused());
    ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return handedOn > handedOnAtPause; })) << "the recording did not resume";

    // Pauses again and stops in that state, which sets up the last check: the pause must not carry
    // over to the next recording.
    state->recording().togglePause();
    EXPECT_EQ(state->recording().stopCapture(), file);
    offer.stop();
    platform::AudioFile recorded(file);
    // Compared after the stop, when neither number can grow any more. A paused stretch written as
    // silence would make the file longer than the count.
    EXPECT_EQ(recorded.frameCount(), handedOn) << "the file holds what was taken, without the paused stretch";

    state->recording().startCapture("Next", platform::parseIso8601("2024-03-14T12:00:00Z").value());
    EXPECT_FALSE(state->recording().micCapture().isPaused()) << "a recording stopped while paused leaves the next one unpaused";
    // The live callback refers to a counter local to this test, so no capture may run on past its
    // end.
    state->recording().stopCapture();
}

TEST_F(AppStateCapture, TheSourcePickerListsTheSineMicrophoneAndAClickOnItRecordsItsTone)
{
    std::optional<platform::AudioInputSource> sine;
    for (const auto& input : platform::listAudioInputSources(options_)) {
        if (input.name == "vondrel_test_microphone")
            sine = input;
    }
    ASSERT_TRUE(sine.has_value());
    auto& devices = state->recording().audioDevices();
    // Looks the device up afresh at each call and returns a copy, because the list can change
    // whenever the event loop turns.
    auto listed = [&] {
        const auto& inputs = devices.inputDevices();
        auto found = std::find_if(inputs.begin(), inputs.end(), [&](const auto& device) { return device.id == sine->index; });
        return found == inputs.end() ? std::optional<AudioInputDevice>() : *found;
    };
    ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return listed().has_value(); }));
    EXPECT_TRUE(state->recording().systemAudioAvailable()) << "the test output's monitor is there";

    // Chosen before, then system audio: a click on its row chooses it again
    // rather than returning to the default input.
    devices.setSelectedDeviceID(sine->index);
    state->recording().setCaptureMode(CaptureMode::systemAudio);
    // The stored choice is still the sine microphone, yet its row is not marked while the mode is
    // system audio.
    EXPECT_FALSE(AudioSourceRules::isMicrophoneSelected(CaptureMode::systemAudio, *listed(), devices.selectedDeviceID()));
    // Worked out before the mode changes, since the rule depends on the mode at the time of the
    // click. Here the mode is system audio and the clicked id equals the chosen one, and the
    // result is that id again.
    const auto next = AudioSourceRules::deviceAfterMicrophoneClick(state->recording().captureMode(), sine->index, devices.selectedDeviceID());
    state->recording().setCaptureMode(CaptureMode::mic);
    devices.setSelectedDeviceID(next);
    EXPECT_EQ(devices.selectedDeviceID(), sine->index);
    EXPECT_TRUE(AudioSourceRules::isMicrophoneSelected(CaptureMode::mic, *listed(), devices.selectedDeviceID()));
    // The line under the picker shows the chosen device's name in its shortened form.
    EXPECT_EQ(AudioSourceRules::deviceLine(CaptureMode::mic, devices.inputDevices(), devices.selectedDeviceID()),
        AudioSourceRules::shortDeviceName(listed()->name));

    const auto file = state->recording().startCapture("Picked", platform::parseIso8601("2024-03-14T13:00:00Z").value());
    EXPECT_EQ(state->recording().activeCapture(), &state->recording().micCapture());
    // Asks for more than the 48000 frames analysed below, so the tone check has its full second
    // even on a slow machine.
    ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return state->recording().micCapture().framesWritten() >= 60000; }, 20s));
    EXPECT_EQ(state->recording().stopCapture(), file);
    platform::AudioFile recorded(file);
    ASSERT_GE(recorded.frameCount(), 48000);
    const auto rate = recorded.format().sampleRate;
    // Exactly 48000 frames are measured, and the test microphone's tone is 440 Hz. A capture of
    // any other input would miss it.
    EXPECT_NEAR(platform::testsupport::toneFrequency(recorded.read(0, recorded.frameCount()).channel(0).subspan(0, 48000), rate), 440, 1);
}
