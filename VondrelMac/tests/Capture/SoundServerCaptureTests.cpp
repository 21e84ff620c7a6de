/*
 * Runs the microphone and system audio captures, the device list and the permission probes against
 * a real test sound server. A capture passes each buffer to a record that counts and stores it,
 * and the tests wait on that record instead of sleeping for a guessed time. After the stop they
 * open the file and compare it with what the record got: same frame count, expected format, right
 * tone. The remaining tests provoke trouble, such as a server that isn't there, a name already
 * taken, an input that vanishes or a write that is refused.
 */
#include "Platform/Audio/AudioCaptureStream.h"
#include "Platform/Audio/AudioFile.h"
#include "Platform/Audio/AudioFileWriter.h"
#include "Platform/Audio/AudioSourceWatcher.h"
#include "Platform/Audio/SoundServerError.h"
#include "Platform/Audio/Testing/AudioSignals.h"
#include "Platform/Audio/Testing/SoundServerTest.h"
#include "Platform/Testing/TemporaryFolder.h"
#include "VondrelCore/Capture/AudioCaptureError.h"
#include "VondrelCore/Testing/TestApplication.h"
#include "VondrelMac/Capture/AudioDeviceManager.h"
#include "VondrelMac/Capture/MacMicCapture.h"
#include "VondrelMac/Capture/MacPermissionResolver.h"
#include "VondrelMac/Capture/MacSystemAudioCapture.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <csignal>
#include <sys/resource.h>

using namespace vondrel;
using namespace std::chrono_literals;
namespace tones = platform::testsupport;
namespace fs = std::filesystem;

namespace {

const std::string microphone = "vondrel_test_microphone";
const std::string output = "vondrel_test_output";

// What reached a capture's live consumer and failure report.
class LiveRecord {
public:
    // The returned handler keeps a pointer to this record, so a capture must have stopped before
    // its record goes away.
    SoundServerCapture::LiveSamplesHandler handler()
    {
        return [this](const platform::AudioBuffer& buffer) {
            std::lock_guard lock(mutex_);
            // The first buffer sets the format; later ones are appended to it.
            if (audio_.channelCount() == 0)
                audio_ = platform::AudioBuffer(buffer.format());
            audio_.append(buffer);
            ++buffers_;
            changed_.notify_all();
        };
    }
    SoundServerCapture::FailureHandler failureHandler()
    {
        // Keeps every message instead of a flag, so a test can tell a failure reported once from
        // one reported twice.
        return [this](const std::string& message) {
            std::lock_guard lock(mutex_);
            failures_.push_back(message);
            changed_.notify_all();
        };
    }
    // The condition runs with the mutex held, so it must read the members directly; calling
    // frames() or another locking accessor from it would lock the same mutex twice. Returns false
    // when the limit passes first.
    bool waitFor(const std::function<bool()>& condition, std::chrono::seconds limit = 10s)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, condition);
    }
    bool waitForFrames(int64_t frames)
    {
        return waitFor([&] { return audio_.frameCount() >= frames; });
    }
    bool waitForFailure()
    {
        return waitFor([&] { return !failures_.empty(); });
    }

    int64_t frames() const
    {
        std::lock_guard lock(mutex_);
        return audio_.frameCount();
    }
    int64_t buffers() const
    {
        std::lock_guard lock(mutex_);
        return buffers_;
    }
    // Returns a copy, so the caller can read it while buffers are still coming in.
    platform::AudioBuffer audio() const
    {
        std::lock_guard lock(mutex_);
        return audio_;
    }
    std::vector<std::string> failures() const
    {
        std::lock_guard lock(mutex_);
        return failures_;
    }

private:
    // Guards everything below it. Handlers write from the capture's side while the test reads, and
    // mutable lets the const accessors lock it.
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    platform::AudioBuffer audio_;
    int64_t buffers_ = 0;
    std::vector<std::string> failures_;
};

} // namespace

// The underscore keeps the fixture's name apart from the SoundServerCapture whose handler types
// are used above.
class SoundServerCapture_ : public platform::testsupport::SoundServerTest {
protected:
    // The device id (server index) of a source, by its server name.
    std::optional<uint32_t> deviceID(const std::string& sourceName) const
    {
        for (const auto& source : platform::listAudioInputSources(options_)) {
            if (source.name == sourceName)
                return source.index;
        }
        return std::nullopt;
    }

    platform::testsupport::TemporaryFolder folder_;
};

TEST_F(SoundServerCapture_, RecordsTheMicrophoneAndDropsWhatArrivesWhilePaused)
{
    // The test's sine source hands out audio in blocks of two seconds, so a
    // second recording of the same source tells what the capture was offered.
    std::atomic<int64_t> offered{0};
    platform::CaptureOptions reference;
    reference.source = platform::CaptureSource::named(microphone);
    reference.server = options_;
    // Opened before the capture and stopped after it, so its count covers the capture's whole
    // life.
    platform::AudioCaptureStream offer(reference, [&](const platform::AudioBuffer& buffer) { offered += buffer.frameCount(); });

    MacMicCapture mic(options_);
    // Before a start there is no source to ask, so a default is reported; the source's own rate
    // replaces it once recording begins.
    EXPECT_EQ(mic.sampleRate(), 44100);
    LiveRecord live;
    mic.setOnLiveSamples(live.handler());
    mic.setPreferredDeviceID(999999); // gone: the default input instead

    // Neither folder exists yet, so the start has to create them.
    auto requested = folder_ / "new/folder/take.wav";
    mic.start(requested);
    EXPECT_TRUE(mic.isCapturing());
    EXPECT_EQ(mic.sampleRate(), 48000); // the sine source's own rate
    EXPECT_EQ(mic.channelCount(), 1);
    EXPECT_EQ(mic.currentURL(), requested);
    EXPECT_THROW(mic.start(requested), AudioCaptureError);

    ASSERT_TRUE(live.waitForFrames(48000));
    mic.setPaused(true);
    std::this_thread::sleep_for(300ms); // a buffer in flight may still land
    // Taken after the short wait. A buffer that was in flight when the pause began is then already
    // counted and can't be mistaken for a leak.
    auto buffersAtPause = live.buffers();
    auto offeredAtPause = offered.load();
    // Wait for a second of audio offered while paused, however slow the
    // machine is, then check none of it reached the consumer.
    const auto pauseDeadline = std::chrono::steady_clock::now() + 15s;
    // Waits for audio to be offered instead of for time to pass, because a source that delivers in
    // two second blocks may stay quiet for long stretches. The deadline keeps a silent server from
    // hanging the test.
    while (offered.load() - offeredAtPause < 48000 && std::chrono::steady_clock::now() < pauseDeadline)
        std::this_thread::sleep_for(50ms);
    const auto offeredWhilePaused = offered.load() - offeredAtPause;
    ASSERT_GE(offeredWhilePaused, 48000) << "no audio came while paused";
    EXPECT_EQ(live.buffers(), buffersAtPause) << "a buffer reached the consumer while paused";
    mic.setPaused(false);
    // Asks for frames beyond those already there, so it passes only when audio flows again after
    // the pause.
    ASSERT_TRUE(live.waitForFrames(live.frames() + 4096));

    auto stopping = std::chrono::steady_clock::now();
    mic.stop();
    // A stop takes at least a tenth of a second before it returns, so callers have to reckon with
    // a blocking call.
    EXPECT_GE(std::chrono::steady_clock::now() - stopping, 100ms);
    offer.stop();
    EXPECT_FALSE(mic.isCapturing());
    // A second stop is an error, but the address of the last file stays readable afterwards.
    EXPECT_THROW(mic.stop(), AudioCaptureError);
    EXPECT_EQ(mic.currentURL(), requested);

    platform::AudioFile file(requested);
    EXPECT_EQ(file.codecName(), "pcm_f32le");
    EXPECT_EQ(file.format(), (platform::AudioFormat{48000, 1}));
    // The file holds exactly what the consumer got, without the paused stretch.
    EXPECT_EQ(file.frameCount(), live.frames());
    EXPECT_EQ(mic.framesWritten(), live.frames()) << "the live path's clock is the file's";
    // The frames offered during the pause are taken off the total, so a file that held them too
    // could exceed this bound.
    EXPECT_LE(file.frameCount(), offered.load() - offeredWhilePaused);
    auto audio = file.read(0, file.frameCount());
    // Skips the first tenth of a second, 4800 frames, and measures exactly one second after it.
    EXPECT_NEAR(tones::toneFrequency(audio.channel(0).subspan(4800, 48000), 48000), 440, 1);
}

TEST_F(SoundServerCapture_, RecordsWhatTheDefaultOutputPlaysAsMono48k)
{
    // Written at 44100 Hz in two channels on purpose: the recording has to come out as 48000 Hz
    // mono.
    platform::writeAudioFile(folder_ / "chime.wav", tones::tone(660, 1.5, 44100, 0.4f, 2), {"pcm_f32le"});
    MacSystemAudioCapture system(options_);
    LiveRecord live;
    system.setOnLiveSamples(live.handler());
    system.start(folder_ / "system.wav");
    EXPECT_EQ(system.sampleRate(), 48000);

    waitFor(play(output, folder_ / "chime.wav"));
    // A quarter of a second more than was there when the player finished, so the end of the chime
    // is in the file.
    ASSERT_TRUE(live.waitForFrames(live.frames() + 12000));
    system.stop();

    platform::AudioFile file(folder_ / "system.wav");
    EXPECT_EQ(file.codecName(), "pcm_f32le");
    EXPECT_EQ(file.format(), (platform::AudioFormat{48000, 1}));
    EXPECT_EQ(live.audio().format(), (platform::AudioFormat{48000, 1}));
    auto audio = file.read(0, file.frameCount());
    double strongest = 0;
    // Half second windows that overlap by half, because the moment when the chime begins in the
    // file isn't known. If it begins at frame 5000, the window from 12000 to 36000 lies fully
    // inside its 1.5 seconds and shows the full amplitude.
    for (int64_t start = 0; start + 24000 <= audio.frameCount(); start += 12000)
        strongest = std::max(strongest, tones::toneAmplitude(audio.channel(0).subspan(static_cast<size_t>(start), 24000), 48000, 660));
    EXPECT_NEAR(strongest, 0.4, 0.05);
}

TEST_F(SoundServerCapture_, AFailedStartLeavesNothingBehind)
{
    platform::SoundServerOptions nowhere;
    // A socket path with nothing behind it, in a folder of the test's own; the timeout limits how
    // long a start may try.
    nowhere.server = "unix:" + (folder_ / "no-server").string();
    nowhere.timeout = 1000ms;

    MacMicCapture mic(nowhere);
    EXPECT_THROW(mic.start(folder_ / "mic.wav"), platform::SoundServerError);
    MacSystemAudioCapture system(nowhere);
    EXPECT_THROW(system.start(folder_ / "system.wav"), platform::SoundServerError);
    EXPECT_FALSE(mic.isCapturing());
    EXPECT_FALSE(system.isCapturing());
    // The file must not be left empty under the requested name, where it would look like a
    // recording and push the next one to another name.
    EXPECT_FALSE(fs::exists(folder_ / "mic.wav"));
    EXPECT_FALSE(fs::exists(folder_ / "system.wav"));
    EXPECT_EQ(system.currentURL(), std::nullopt);
}

TEST_F(SoundServerCapture_, NeverOverwritesAnEarlierRecording)
{
    MacSystemAudioCapture system(options_);
    system.start(folder_ / "take.wav");
    system.stop();
    system.start(folder_ / "take.wav");
    // The address tells the name really used, so callers must read it after the start instead of
    // keeping the one they asked for.
    EXPECT_EQ(system.currentURL(), folder_ / "take-2.wav");
    system.stop();
    EXPECT_TRUE(fs::exists(folder_ / "take.wav"));
}

TEST_F(SoundServerCapture_, AnInputThatGoesAwayIsReportedAndTheFileCompleted)
{
    Module source(*this, {"module-sine-source", "source_name=vondrel_capture_gone", "frequency=1000"});
    auto gone = deviceID("vondrel_capture_gone");
    ASSERT_TRUE(gone.has_value());

    MacMicCapture mic(options_);
    LiveRecord live;
    mic.setOnLiveSamples(live.handler());
    mic.setOnFailure(live.failureHandler());
    // The new source isn't the default, so the capture has to be told its id.
    mic.setPreferredDeviceID(gone);
    mic.start(folder_ / "gone.wav");
    ASSERT_TRUE(live.waitForFrames(4096));
    source.unload();
    ASSERT_TRUE(live.waitForFailure());
    // Losing the input is reported a single time, however many buffers were still due.
    EXPECT_EQ(live.failures().size(), 1u);
    // The capture still has to be stopped after a failure, and unlike a stop without a start this
    // doesn't throw.
    mic.stop();
    platform::AudioFile file(folder_ / "gone.wav");
    EXPECT_EQ(file.frameCount(), live.frames());
    // The tone of the removed source shows that its own audio is in the file, read at whatever
    // rate it had.
    EXPECT_NEAR(tones::toneFrequency(file.read(0, file.frameCount()).channel(0), file.format().sampleRate), 1000, 2);
}

TEST_F(SoundServerCapture_, AWriteFailureStopsTheRecordingAndIsReported)
{
    MacSystemAudioCapture system(options_);
    LiveRecord live;
    system.setOnLiveSamples(live.handler());
    system.setOnFailure(live.failureHandler());

    // A file size limit makes the disk refuse the recording after 64 KiB.
    auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit previous{};
    ::getrlimit(RLIMIT_FSIZE, &previous);
    // Only the soft limit is lowered; the hard one stays, so the process may raise the soft one
    // again afterwards.
    rlimit small = previous;
    small.rlim_cur = 64 * 1024;
    ::setrlimit(RLIMIT_FSIZE, &small);
    system.start(folder_ / "full.wav");
    // Kept in a variable rather than asserted here: a failed assertion would return at once and
    // leave the limit and the signal handling changed for the tests that follow. At four bytes a
    // frame, 64 KiB is reached after about a third of a second.
    bool failed = live.waitForFailure();
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);

    ASSERT_TRUE(failed);
    auto buffersAtFailure = live.buffers();
    std::this_thread::sleep_for(300ms);
    // The record may not run ahead of the file, so the live buffers have to end with the writing.
    EXPECT_EQ(live.buffers(), buffersAtFailure) << "buffers went on after the write failed";
    system.stop();
    platform::AudioFile file(folder_ / "full.wav");
    // The file can still be opened, and it holds as many frames as the consumer was given, none
    // lost or extra at the cut.
    EXPECT_EQ(file.frameCount(), live.frames());
}

TEST_F(SoundServerCapture_, TheDeviceListFollowsInputsAndTheDefault)
{
    // The device list follows the server through the event loop, which needs an application
    // object.
    testsupport::application<QApplication>();
    // Finds a device by id in the manager's present list and returns a copy. An empty id matches
    // nothing, so a source that wasn't found fails the checks below instead of passing by chance.
    auto device = [&](const AudioDeviceManager& manager, std::optional<uint32_t> id) {
        auto devices = manager.inputDevices();
        auto found = std::find_if(devices.begin(), devices.end(),
            [&](const AudioInputDevice& candidate) { return id && candidate.id == *id; });
        return found == devices.end() ? std::optional<AudioInputDevice>() : *found;
    };

    AudioDeviceManager manager(options_);
    auto sine = deviceID(microphone);
    ASSERT_TRUE(device(manager, sine).has_value());
    EXPECT_TRUE(device(manager, sine)->isDefault);
    // Nothing has been chosen yet, so the selected device is the default one.
    EXPECT_EQ(manager.selectedDevice(), device(manager, sine));
    EXPECT_EQ(manager.inputDevices().size(), platform::listAudioInputSources(options_).size());

    int listChanges = 0;
    QObject::connect(&manager, &AudioDeviceManager::inputDevicesChanged, [&] { ++listChanges; });
    Module plug(*this, {"module-sine-source", "source_name=vondrel_plugged"});
    auto pluggedID = deviceID("vondrel_plugged");
    // The server lists the source at once, but the manager learns of it by a notice that needs the
    // event loop to turn.
    ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return device(manager, pluggedID).has_value(); }));
    EXPECT_GE(listChanges, 1);
    auto plugged = *device(manager, pluggedID);
    manager.setSelectedDeviceID(plugged.id);
    EXPECT_EQ(manager.selectedDevice(), plugged);

    // Changes the default on the server itself, from outside the manager, which has to notice and
    // move the flag from one device to the other.
    pactl({"set-default-source", "vondrel_plugged"});
    EXPECT_TRUE(testsupport::turnEventLoopUntil([&] { return device(manager, pluggedID)->isDefault; }));
    EXPECT_FALSE(device(manager, sine)->isDefault);

    plug.unload();
    // The server may pick a default of its own once the source is gone, so the test names the one
    // it waits for.
    pactl({"set-default-source", microphone});
    ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return !device(manager, pluggedID) && device(manager, sine)->isDefault; }));
    // The unplugged choice stays stored and shows as nothing chosen.
    EXPECT_EQ(manager.selectedDeviceID(), plugged.id);
    EXPECT_EQ(manager.selectedDevice(), std::nullopt);
    EXPECT_TRUE(manager.selectedDeviceMap().isEmpty());
}

TEST_F(SoundServerCapture_, PermissionsFollowWhatTheServerOffers)
{
    MacPermissionResolver resolver(options_);
    EXPECT_EQ(resolver.microphoneStatus(), PermissionStatus::granted);
    EXPECT_EQ(resolver.screenRecordingStatus(), PermissionStatus::granted);

    platform::SoundServerOptions nowhere;
    nowhere.server = "unix:" + (folder_ / "no-server").string();
    nowhere.timeout = 1000ms;
    MacPermissionResolver absent(nowhere);
    EXPECT_EQ(absent.microphoneStatus(), PermissionStatus::denied);
    EXPECT_EQ(absent.screenRecordingStatus(), PermissionStatus::notDetermined);
    // Asking can't produce a monitor, so the undetermined status becomes a refusal.
    EXPECT_EQ(absent.requestScreenRecording(), PermissionStatus::denied);
}
