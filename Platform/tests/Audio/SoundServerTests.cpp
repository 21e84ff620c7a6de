/*
 * Runs audio capture and the watching of inputs against a real sound server with known devices: a
 * 440 Hz sine as microphone and a silent output. Tests play tones or load and unload server
 * modules, collect what the capture thread delivers in a `Recording`, and then examine its
 * frequencies, buffer sizes, threads and final error. Waiting is done on conditions with a time
 * limit, so a missing event fails a test instead of hanging it. The server is shared between
 * tests, so one that changes a default device sets it back at the end.
 */
#include "Platform/Audio/AudioCaptureStream.h"
#include "Platform/Audio/AudioFileWriter.h"
#include "Platform/Audio/AudioSourceWatcher.h"
#include "Platform/Audio/Testing/AudioSignals.h"
#include "Platform/Audio/Testing/SoundServerTest.h"

#include "Platform/Testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <future>
#include <mutex>
#include <set>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves it to the program to declare this; the environment of the second daemon is built
// from it.
extern char** environ;

using namespace platform;
using namespace std::chrono_literals;
namespace signals = platform::testsupport;

namespace {

// The devices of the daemon that tools/test starts.
const std::string microphone = "vondrel_test_microphone";
// The server names an output's monitor by adding ".monitor" to this, which the tests use to tell
// system audio from the microphone.
const std::string output = "vondrel_test_output";

// Everything a capture delivered, and on which threads.
class Recording {
public:
    // The handler keeps a pointer to this object, so a `Recording` must outlive its stream.
    // Declaring it before the stream does that, as locals are destroyed in reverse order.
    AudioCaptureStream::BufferHandler onBuffer()
    {
        return [this](const AudioBuffer& buffer) {
            std::lock_guard lock(mutex_);
            // The format is not known before the first buffer, which replaces the placeholder
            // without channels; all later ones are appended to it.
            if (audio_.channelCount() == 0)
                audio_ = AudioBuffer(buffer.format());
            audio_.append(buffer);
            sizes_.push_back(buffer.frameCount());
            threads_.insert(std::this_thread::get_id());
            changed_.notify_all();
        };
    }

    // Ends are counted, not just flagged, so that a test can see a second one. A null error means
    // that the capture ended normally.
    AudioCaptureStream::EndHandler onEnd()
    {
        return [this](std::exception_ptr error) {
            std::lock_guard lock(mutex_);
            ++ends_;
            error_ = error;
            changed_.notify_all();
        };
    }

    // `frames` counts from the start of the recording, not from this call; to wait for more,
    // callers add to `frames()`. Frames that are already there satisfy it at once, and false means
    // the time ran out.
    bool waitForFrames(int64_t frames, std::chrono::seconds limit = 10s)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, [&] { return audio_.frameCount() >= frames; });
    }

    bool waitForEnd(std::chrono::seconds limit = 10s)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, [&] { return ends_ > 0; });
    }

    // Returns a copy made under the lock, so a test can study it while the capture thread goes on
    // appending.
    AudioBuffer audio() const
    {
        std::lock_guard lock(mutex_);
        return audio_;
    }
    int64_t frames() const
    {
        std::lock_guard lock(mutex_);
        return audio_.frameCount();
    }
    std::vector<int64_t> sizes() const
    {
        std::lock_guard lock(mutex_);
        return sizes_;
    }
    std::set<std::thread::id> threads() const
    {
        std::lock_guard lock(mutex_);
        return threads_;
    }
    int ends() const
    {
        std::lock_guard lock(mutex_);
        return ends_;
    }
    std::exception_ptr error() const
    {
        std::lock_guard lock(mutex_);
        return error_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    AudioBuffer audio_;
    std::vector<int64_t> sizes_;
    std::set<std::thread::id> threads_;
    int ends_ = 0;
    std::exception_ptr error_;
};

// The strongest level of a tone in any half second of `samples`.
double strongestTone(std::span<const float> samples, double sampleRate, double frequency)
{
    // Windows overlap by half: at 48000 Hz they are 24000 samples long and start every 12000. A
    // tone of a second or so therefore fills at least one window completely, wherever it begins,
    // and silence around it does not dilute the result. Fewer samples than one window give 0.
    const auto window = static_cast<size_t>(sampleRate / 2);
    double strongest = 0;
    for (size_t start = 0; start + window <= samples.size(); start += window / 2)
        strongest = std::max(strongest, signals::toneAmplitude(samples.subspan(start, window), sampleRate, frequency));
    return strongest;
}

// Polls every 20 ms for states that nothing signals. The predicate runs at least once, and the
// limit is looked at only between calls, so a slow predicate can overrun it.
template <typename Predicate>
bool eventually(Predicate predicate, std::chrono::milliseconds limit = 10s)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!predicate()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// `error` must not be null, since rethrowing a null pointer is undefined. An exception of another
// type passes through to the caller and fails the test there.
SoundServerError::Kind kindOf(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const SoundServerError& e) {
        return e.kind();
    }
}

} // namespace

class SoundServer : public platform::testsupport::SoundServerTest {
protected:
    // Points the capture at the test server through the fixture's options. The default of 1600
    // frames is a tenth of a second at 16000 Hz and a thirtieth at 48000 Hz.
    CaptureOptions capture(CaptureSource source, int64_t framesPerBuffer = 1600) const
    {
        CaptureOptions options;
        options.source = std::move(source);
        options.framesPerBuffer = framesPerBuffer;
        options.server = options_;
        return options;
    }
};

// Without a `requested` format the stream is expected to take that of the source.
struct MicrophoneCase {
    CaptureSource source;
    std::optional<AudioFormat> requested;
    AudioFormat expected;
};

TEST_F(SoundServer, RecordsTheMicrophoneInOrderedBuffersOnOneThread)
{
    const MicrophoneCase cases[] = {
        {CaptureSource::defaultInput(), std::nullopt, {48000, 1}}, // the sine source's own format
        {CaptureSource::named(microphone), AudioFormat{16000, 1}, {16000, 1}},
        {CaptureSource::named(microphone), AudioFormat{44100, 2}, {44100, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source.name() + " at " + std::to_string(c.expected.sampleRate));
        Recording recording;
        auto options = capture(c.source, 1600);
        options.format = c.requested;
        AudioCaptureStream stream(options, recording.onBuffer(), recording.onEnd());
        EXPECT_EQ(stream.format(), c.expected);
        EXPECT_EQ(stream.sourceName(), microphone);
        EXPECT_TRUE(stream.isRunning());
        // 1.2 seconds is enough for many whole buffers: at 16000 Hz it is 19200 frames, or 12
        // buffers of 1600.
        ASSERT_TRUE(recording.waitForFrames(static_cast<int64_t>(c.expected.sampleRate * 1.2)));
        stream.stop();
        EXPECT_FALSE(stream.isRunning());

        // stop() returned after the last buffer and the end.
        EXPECT_EQ(recording.ends(), 1);
        EXPECT_FALSE(recording.error());
        // The count is taken right after stop() and compared 200 ms later. A stream still running
        // at 16000 Hz would have added two buffers by then.
        const auto sizes = recording.sizes();
        std::this_thread::sleep_for(200ms);
        EXPECT_EQ(recording.sizes().size(), sizes.size()) << "a buffer arrived after stop()";
        // Every buffer but the last must be full; stop() may hand over a shorter one at the end.
        for (size_t i = 0; i + 1 < sizes.size(); ++i)
            ASSERT_EQ(sizes[i], 1600) << "buffer " << i;
        EXPECT_LE(sizes.back(), 1600);
        const auto threads = recording.threads();
        // One thread makes all the calls, and it is not the thread that created the stream.
        EXPECT_EQ(threads.size(), 1u);
        EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);

        // The 440 Hz sine of peak 0.5, whole: a gap or a reordered buffer
        // would break its zero crossings.
        const AudioBuffer audio = recording.audio();
        for (int ch = 0; ch < audio.channelCount(); ++ch) {
            // Measuring starts a tenth of a second in, at frame 1600 for 16000 Hz, so the very
            // beginning of the capture does not count.
            const auto samples = audio.channel(ch).subspan(static_cast<size_t>(c.expected.sampleRate / 10));
            EXPECT_NEAR(signals::toneFrequency(samples, c.expected.sampleRate), 440, 0.5);
            // A sine of peak 0.5 has an RMS of 0.5 / √2, about 0.354. Lost or silent stretches
            // would pull it down.
            EXPECT_NEAR(signals::rms(samples), 0.5 / std::sqrt(2.0), 0.02);
        }
    }
}

TEST_F(SoundServer, SystemAudioRecordsWhatTheDefaultOutputPlays)
{
    platform::testsupport::TemporaryFolder scratch;
    // Stereo like the output, so that the server does not remix it.
    writeAudioFile(scratch / "chime.wav", signals::tone(660, 1.5, 44100, 0.4f, 2), {"pcm_f32le"});

    Recording recording;
    // The capture starts before the player, so the whole chime falls within the recording.
    AudioCaptureStream stream(capture(CaptureSource::systemAudio()), recording.onBuffer(), recording.onEnd());
    EXPECT_EQ(stream.sourceName(), output + ".monitor");
    waitFor(play(output, scratch / "chime.wav"));
    // The player has ended, but its last sound may still be on the way. A further quarter second,
    // counted from the frames received so far, lets it arrive before the stop.
    ASSERT_TRUE(recording.waitForFrames(recording.frames() + static_cast<int64_t>(stream.format().sampleRate / 4)));
    stream.stop();

    const AudioBuffer audio = recording.audio();
    ASSERT_GT(audio.duration(), 1.5);
    for (int ch = 0; ch < audio.channelCount(); ++ch) {
        // The chime is played at 0.4, so 0.3 leaves some room for loss. 440 Hz is the microphone's
        // tone and must be all but absent.
        EXPECT_GT(strongestTone(audio.channel(ch), audio.sampleRate(), 660), 0.3);
        EXPECT_LT(strongestTone(audio.channel(ch), audio.sampleRate(), 440), 0.02) << "the microphone leaked in";
    }
}

TEST_F(SoundServer, SystemAudioFollowsTheDefaultOutput)
{
    platform::testsupport::TemporaryFolder scratch;
    writeAudioFile(scratch / "high.wav", signals::tone(880, 1.2, 44100, 0.4f, 2), {"pcm_f32le"});
    writeAudioFile(scratch / "low.wav", signals::tone(330, 1.2, 44100, 0.4f, 2), {"pcm_f32le"});
    const std::string second = "vondrel_test_second_output";
    // A second output for this test alone; unloading it later is what takes the followed output
    // away.
    Module secondOutput(*this, {"module-null-sink", "sink_name=" + second});

    Recording recording;
    AudioCaptureStream stream(capture(CaptureSource::systemAudio()), recording.onBuffer(), recording.onEnd());
    const AudioFormat format = stream.format();
    ASSERT_EQ(stream.sourceName(), output + ".monitor");

    pactl({"set-default-sink", second});
    // The stream follows on its own some time after the default changes, so the new name is polled
    // for before anything is played.
    ASSERT_TRUE(eventually([&] { return stream.sourceName() == second + ".monitor"; }));
    // Marks the frame from which only the second output should be heard; the analysis below begins
    // there.
    const int64_t switched = recording.frames();
    // Now only the new default output is heard.
    const pid_t high = play(second, scratch / "high.wav");
    // Both outputs play at the same time, with different tones: 880 Hz must be in the recording
    // and 330 Hz must not.
    const pid_t low = play(output, scratch / "low.wav");
    waitFor(high);
    waitFor(low);
    ASSERT_TRUE(recording.waitForFrames(recording.frames() + static_cast<int64_t>(format.sampleRate / 4)));

    // The followed output goes away: back to the one that is the default then.
    secondOutput.unload();
    EXPECT_TRUE(eventually([&] { return stream.sourceName() == output + ".monitor"; }));
    EXPECT_TRUE(stream.isRunning());
    stream.stop();
    // Later tests expect the first output to be the default.
    pactl({"set-default-sink", output});

    EXPECT_EQ(recording.ends(), 1);
    EXPECT_FALSE(recording.error());
    const AudioBuffer audio = recording.audio();
    EXPECT_EQ(audio.format(), format) << "a capture keeps its format when it follows";
    // A frame index taken during the capture still fits here because the format stayed the same
    // across both switches.
    const auto after = audio.channel(0).subspan(static_cast<size_t>(switched));
    EXPECT_GT(strongestTone(after, format.sampleRate, 880), 0.3);
    EXPECT_LT(strongestTone(after, format.sampleRate, 330), 0.02);
}

TEST_F(SoundServer, AnInputThatGoesAwayEndsItsRecordingWithAnError)
{
    const std::string name = "vondrel_test_removable";
    // An input that this test owns, so it can be unloaded without disturbing the shared
    // microphone.
    Module source(*this, {"module-sine-source", "source_name=" + name, "frequency=1000"});
    Recording recording;
    AudioCaptureStream stream(capture(CaptureSource::named(name), 480), recording.onBuffer(), recording.onEnd());
    // Ten buffers of 480 show that the recording was truly under way before its input is removed.
    ASSERT_TRUE(recording.waitForFrames(4800));

    source.unload();
    ASSERT_TRUE(recording.waitForEnd());
    // The stream has stopped by itself; stop() has not been called yet.
    EXPECT_FALSE(stream.isRunning());
    ASSERT_TRUE(recording.error());
    EXPECT_EQ(kindOf(recording.error()), SoundServerError::Kind::streamFailed);
    try {
        std::rethrow_exception(recording.error());
    } catch (const SoundServerError& error) {
        // The error carries the name of the lost input, so the user can be told which one it was.
        EXPECT_EQ(error.source(), name);
    }
    stream.stop(); // nothing left to stop, and no second end
    EXPECT_EQ(recording.ends(), 1);
}

TEST_F(SoundServer, StopDeliversTheLastPartialBufferAndWorksFromAHandler)
{
    {
        Recording recording;
        // Ten-second buffers: nothing whole arrives before the stop.
        AudioCaptureStream stream(capture(CaptureSource::named(microphone), 480000), recording.onBuffer(),
            recording.onEnd());
        // A second stream on the same input, started after it, shows when
        // the server has sent the first stream more than a partial buffer's
        // worth; a fixed wait ran short on a busy machine.
        {
            Recording companion;
            AudioCaptureStream probe(capture(CaptureSource::named(microphone), 4800), companion.onBuffer(), companion.onEnd());
            // The companion started later, so once it has 9600 frames, 0.2 seconds at 48000 Hz,
            // the first stream is due more than the 4800 demanded below.
            ASSERT_TRUE(companion.waitForFrames(9600));
            probe.stop();
        }
        // The frames captured so far are held back, since a buffer of 480000 is not yet full.
        EXPECT_EQ(recording.frames(), 0);
        stream.stop();
        const auto sizes = recording.sizes();
        // stop() turns the held frames into one short buffer, delivered before the single end.
        ASSERT_EQ(sizes.size(), 1u);
        EXPECT_GT(sizes[0], 4800);
        EXPECT_LT(sizes[0], 480000);
        EXPECT_EQ(recording.ends(), 1);
    }
    {
        Recording recording;
        // Atomic because the test thread sets it while the capture thread may already be reading
        // it. It can be filled only once the constructor has returned.
        std::atomic<AudioCaptureStream*> self{nullptr};
        std::atomic<int> seen{0};
        // Buffers may still come after the first stop(), the last partial one for example; the
        // flag keeps the handler from calling it again.
        std::atomic<bool> stopped{false};
        auto record = recording.onBuffer();
        AudioCaptureStream stream(
            capture(CaptureSource::named(microphone), 480),
            [&](const AudioBuffer& buffer) {
                record(buffer);
                // The first buffers may come before `self` is set.
                if (++seen >= 3 && self.load() && !stopped.exchange(true))
                    self.load()->stop();
            },
            recording.onEnd());
        self = &stream;
        // stop() runs on the capture thread here, so the test waits for the end to be reported
        // rather than for a call of its own to return.
        ASSERT_TRUE(recording.waitForEnd());
        EXPECT_FALSE(stream.isRunning());
        EXPECT_FALSE(recording.error());
    }
}

// What the input captured before the stop may still be in the server when
// the stop comes; it is waited for, not dropped. The test server's
// microphone hands its sound over in blocks of two seconds: a recording
// started just after one reached another program, and stopped a second
// after its own first block, has a second of sound still in the server.
TEST_F(SoundServer, StopKeepsEverythingTheInputCapturedBeforeIt)
{
    Recording other;
    AudioCaptureStream otherProgram(capture(CaptureSource::named(microphone)), other.onBuffer());
    // The first block for the other stream marks the moment just after a hand-over, when the
    // server has the longest to go until the next.
    ASSERT_TRUE(other.waitForFrames(1));

    Recording recording;
    AudioCaptureStream stream(capture(CaptureSource::named(microphone)), recording.onBuffer(), recording.onEnd());
    // The clock starts once the stream exists and is read again just before stop(), so the
    // measured time does not exceed what the input captured for it.
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(recording.waitForFrames(1));
    std::this_thread::sleep_for(1s);
    const double recorded = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    stream.stop();
    // The recording may fall short by 10 ms at most. For 3 seconds at 48000 Hz, that means at
    // least 143520 of 144000 frames.
    EXPECT_GE(static_cast<double>(recording.frames()) / stream.format().sampleRate, recorded - 0.01);
    EXPECT_EQ(recording.ends(), 1);
}

TEST_F(SoundServer, MissingInputsAndOutputsAreClearErrors)
{
    try {
        // Opening must fail in the constructor. Reaching the next line means that a stream was
        // started on an input that does not exist.
        AudioCaptureStream stream(capture(CaptureSource::named("vondrel_no_such_input")), {});
        ADD_FAILURE() << "started";
    } catch (const SoundServerError& error) {
        EXPECT_EQ(error.kind(), SoundServerError::Kind::sourceNotFound);
        // The message has to name the input that was asked for.
        EXPECT_NE(std::string(error.what()).find("vondrel_no_such_input"), std::string::npos) << error.what();
    }

    // A server whose default "input" is an output's monitor has no
    // microphone: recording it would pass the system's sound off as one.
    pactl({"set-default-source", output + ".monitor"});
    try {
        AudioCaptureStream stream(capture(CaptureSource::defaultInput()), {});
        ADD_FAILURE() << "recorded a monitor as the microphone";
    } catch (const SoundServerError& error) {
        EXPECT_EQ(error.kind(), SoundServerError::Kind::noInput);
    }
    // Puts the microphone back for the tests that follow.
    pactl({"set-default-source", microphone});
}

TEST_F(SoundServer, SystemAudioIsAvailableWhenTheDefaultOutputHasAMonitor)
{
    EXPECT_TRUE(systemAudioAvailable(options_));
    SoundServerOptions nowhere;
    // No socket exists at this path. The question must then be answered with false, not with an
    // exception.
    nowhere.server = "unix:/nonexistent/vondrel/native";
    nowhere.timeout = 1000ms;
    EXPECT_FALSE(systemAudioAvailable(nowhere));
}

// The server goes away during a recording: the owner hears of it.
TEST_F(SoundServer, LosingTheServerEndsRecordingsAndWatchers)
{
    platform::testsupport::TemporaryFolder scratch;
    // The socket lies in the scratch folder, so the second daemon cannot clash with the shared
    // one, which must survive this test.
    const std::string socket = (scratch / "native").string();
    std::vector<std::string> words = {"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
        "--use-pid-file=no", "--disable-shm=yes", "--log-target=stderr",
        "--log-level=error",
        "-L", "module-native-protocol-unix socket=" + socket + " auth-anonymous=1",
        "-L", "module-sine-source source_name=doomed"};
    // The array points into the strings of `words`, which must stay unchanged until the daemon is
    // started. A null pointer ends it, as the spawn call requires.
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    // Its own runtime folder, apart from the test run's server.
    std::vector<std::string> environment = {"PULSE_RUNTIME_PATH=" + scratch.path().string()};
    // Variables beginning with PULSE_ are left out, as they would lead the daemon to the shared
    // server's settings or repeat the runtime path set above.
    for (char** variable = environ; *variable; ++variable)
        if (std::string(*variable).rfind("PULSE_", 0) != 0)
            environment.emplace_back(*variable);
    std::vector<char*> envp;
    for (auto& variable : environment)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    pid_t daemon = -1;
    // The call returns an error number instead of setting errno; 0 means that the process was
    // created, not that the server is ready.
    ASSERT_EQ(::posix_spawnp(&daemon, "pulseaudio", nullptr, nullptr, argv.data(), envp.data()), 0);

    SoundServerOptions options = options_;
    options.server = "unix:" + socket;
    options.timeout = 1s;
    // The daemon needs a moment to open its socket. Until then listing the inputs throws, which
    // counts as not started yet.
    const bool started = eventually([&] {
        try {
            listAudioInputSources(options);
            return true;
        } catch (const SoundServerError&) {
            return false;
        }
    });
    // The child is killed and waited for before the test gives up, so no daemon or zombie stays
    // behind.
    if (!started) {
        ::kill(daemon, SIGKILL);
        ::waitpid(daemon, nullptr, 0);
        FAIL() << "the second daemon did not start";
    }

    // Declared before the watcher, whose handler refers to it. The handler may run only once,
    // since setting a promise a second time throws.
    std::promise<std::exception_ptr> watcherFailed;
    AudioSourceWatcher watcher(
        {}, [&](std::exception_ptr error) { watcherFailed.set_value(error); }, options);
    Recording recording;
    CaptureOptions captureOptions = capture(CaptureSource::defaultInput(), 480);
    captureOptions.server = options;
    AudioCaptureStream stream(captureOptions, recording.onBuffer(), recording.onEnd());
    // The recording must be running before the server is ended; otherwise a failed start could be
    // taken for a lost connection.
    ASSERT_TRUE(recording.waitForFrames(4800));

    ::kill(daemon, SIGTERM);
    ::waitpid(daemon, nullptr, 0);
    ASSERT_TRUE(recording.waitForEnd());
    ASSERT_TRUE(recording.error());
    // Losing the server is told apart from losing a single input, which is reported as
    // `streamFailed`.
    EXPECT_EQ(kindOf(recording.error()), SoundServerError::Kind::connectionLost);
    EXPECT_FALSE(stream.isRunning());
    auto failure = watcherFailed.get_future();
    // A bounded wait: a watcher that never reports fails the test here, where get() alone would
    // block for good.
    ASSERT_EQ(failure.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(kindOf(failure.get()), SoundServerError::Kind::connectionLost);
}

TEST_F(SoundServer, TheInputListLeavesOutMonitorsAndReportsEachChange)
{
    // The lock, the condition and the queue come before the watcher, because its thread uses them
    // until it is destroyed.
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::vector<AudioInputSource>> reports;
    AudioSourceWatcher watcher(
        [&](const std::vector<AudioInputSource>& sources) {
            std::lock_guard lock(mutex);
            reports.push_back(sources);
            changed.notify_all();
        },
        {}, options_);
    // Hands out reports oldest first, so a change that arrives early is not missed. If none comes
    // within 10 seconds, it records a failure and returns an empty list.
    auto nextReport = [&]() -> std::vector<AudioInputSource> {
        std::unique_lock lock(mutex);
        if (!changed.wait_for(lock, 10s, [&] { return !reports.empty(); })) {
            ADD_FAILURE() << "no change reported";
            return {};
        }
        auto report = reports.front();
        reports.pop_front();
        return report;
    };
    // Returns a copy in an optional, so the result stays valid when the list searched was a
    // temporary.
    auto find = [](const std::vector<AudioInputSource>& sources, const std::string& name) {
        auto at = std::find_if(sources.begin(), sources.end(), [&](const auto& s) { return s.name == name; });
        return at == sources.end() ? std::optional<AudioInputSource>() : *at;
    };

    // The list is complete as soon as the watcher is constructed, without waiting for a first
    // report.
    const auto initial = watcher.sources();
    EXPECT_EQ(listAudioInputSources(options_), initial);
    ASSERT_TRUE(find(initial, microphone));
    EXPECT_TRUE(find(initial, microphone)->isDefault);
    EXPECT_EQ(find(initial, microphone)->format, (AudioFormat{48000, 1}));
    EXPECT_EQ(std::count_if(initial.begin(), initial.end(), [](const auto& s) { return s.isDefault; }), 1);
    EXPECT_FALSE(find(initial, output + ".monitor")) << "a monitor is listed as an input";

    const std::string headset = "vondrel_test_headset";
    {
        // A new output brings only a monitor: no report for it. The report
        // that follows is the one for the new input.
        Module sink(*this, {"module-null-sink", "sink_name=vondrel_test_speakers"});
        Module input(*this, {"module-sine-source", "source_name=" + headset});
        // Had the new output caused a report, that one would be first in the queue, without the
        // headset, and the next check would fail.
        auto added = nextReport();
        ASSERT_TRUE(find(added, headset));
        EXPECT_FALSE(find(added, headset)->isDefault);
        EXPECT_FALSE(find(added, "vondrel_test_speakers.monitor"));
        EXPECT_EQ(watcher.sources(), added);

        pactl({"set-default-source", headset});
        auto defaulted = nextReport();
        ASSERT_TRUE(find(defaulted, headset));
        EXPECT_TRUE(find(defaulted, headset)->isDefault);
        // The default must have left the microphone in the same report that gives it to the
        // headset, so no report shows two.
        EXPECT_FALSE(find(defaulted, microphone)->isDefault);

        input.unload();
        // Reads on until the headset is gone from the list. The check for failures ends the loop
        // when no report comes any more.
        std::vector<AudioInputSource> removed;
        // The default may move back in a report of its own.
        do
            removed = nextReport();
        while (!::testing::Test::HasFailure() && find(removed, headset));
        EXPECT_FALSE(find(removed, headset));
    }
    pactl({"set-default-source", microphone});
    // The watcher hears of the restored default a little later, so its list is polled; further
    // reports in the queue are not read.
    EXPECT_TRUE(eventually([&] {
        const auto now = watcher.sources();
        return find(now, microphone) && find(now, microphone)->isDefault;
    }));
}

// A watcher may go while the server is still answering one of its questions.
TEST_F(SoundServer, AWatcherCanGoWhileTheListIsBeingRebuilt)
{
    const std::string other = "vondrel_test_other_input";
    // A second input to switch to; the loop below goes back and forth between the two, beginning
    // with this one.
    Module input(*this, {"module-sine-source", "source_name=" + other});
    std::atomic<bool> done{false};
    // Default-source changes keep every watcher rebuilding its list.
    std::thread events([&] {
        for (int i = 0; !done; ++i)
            run("pactl", {"set-default-source", i % 2 ? microphone : other});
    });
    // Each pass creates a watcher and destroys it at once. A thousand passes during constant
    // changes make it likely that some go in the middle of a query.
    for (int i = 0; i < 1000; ++i)
        AudioSourceWatcher watcher({}, {}, options_);
    // The thread must be joined before it is destroyed, or the program terminates. Joining first
    // also makes the reset below the last change to the default.
    done = true;
    events.join();
    pactl({"set-default-source", microphone});
}

// No server at all, or one that never answers: a clear error, quickly.
TEST(SoundServerAbsent, IsAClearErrorNotAHang)
{
    platform::testsupport::TemporaryFolder scratch;
    // A socket that accepts connections and never says a word.
    const int silent = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // Zeroed first, so the unused rest of the path is all null bytes.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = (scratch / "silent").string();
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
    ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // The kernel completes connections to a listening socket even if nobody accepts them, so a
    // client gets through and then waits for an answer.
    ASSERT_EQ(::listen(silent, 4), 0);

    // The first address has no socket and is refused at once; the second accepts the connection
    // and is given up only after the timeout. Both must give the same kind of error.
    for (const std::string& server : {"unix:" + (scratch / "nothing-here").string(), "unix:" + socketPath}) {
        SCOPED_TRACE(server);
        SoundServerOptions options;
        options.server = server;
        options.timeout = 500ms;
        CaptureOptions captureOptions;
        captureOptions.server = options;
        captureOptions.source = CaptureSource::systemAudio();

        const auto before = std::chrono::steady_clock::now();
        try {
            AudioCaptureStream stream(captureOptions, {});
            ADD_FAILURE() << "started without a server";
        } catch (const SoundServerError& error) {
            EXPECT_EQ(error.kind(), SoundServerError::Kind::serverUnavailable);
            EXPECT_NE(std::string(error.what()).find("No sound server"), std::string::npos) << error.what();
        }
        try {
            AudioSourceWatcher watcher({}, {}, options);
            ADD_FAILURE() << "watched without a server";
        } catch (const SoundServerError& error) {
            EXPECT_EQ(error.kind(), SoundServerError::Kind::serverUnavailable);
        }
        // Two attempts of 500 ms each take about a second, so 5 seconds leaves room for a busy
        // machine and still catches a hang that ends late.
        EXPECT_LT(std::chrono::steady_clock::now() - before, 5s);
    }
    ::close(silent);
}
