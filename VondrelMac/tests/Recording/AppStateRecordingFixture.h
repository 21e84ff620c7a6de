#pragma once

#include "VondrelMac/tests/State/AppStateFixture.h"

#include "Platform/Audio/AudioCaptureStream.h"
#include "Platform/Audio/Testing/SoundServerTest.h"
#include "Platform/Testing/SanitizerSlowdown.h"

#include <QCoreApplication>

#include <atomic>
#include <memory>
#include <optional>
#include <QLocale>

#include <cstdlib>
#include <ctime>
#include <functional>

namespace vondrel::test {

// The private sound server's lock, taken by a test that is not one.
class SoundServerLock : public platform::testsupport::SoundServerTest {
public:
    using SoundServerTest::Module;
    void TestBody() override {}
    void acquire() { SetUp(); }
    void release() { TearDown(); }
    const platform::SoundServerOptions& options() const { return options_; }
};

// Recordings through the application state on the test sound server's sine
// microphone, with a scripted recogniser and the basic diarizer.
class AppStateRecording : public AppStateTest {
protected:
    void SetUp() override
    {
        // Clock times read the same everywhere.
        setenv("TZ", "UTC", 1);
        tzset();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        AppStateTest::SetUp();
        lock.acquire();
        if (IsSkipped() || HasFatalFailure())
            return;
        soundServer = lock.options();
        whisper = engine;
        state = makeState();
        state->processing().setZerrantDiarizerFailed(true);
    }

    void TearDown() override
    {
        state.reset();
        lock.release();
        AppStateTest::TearDown();
    }

    bool settled() const { return !state->recording().isStartingOrStopping(); }

    void start(std::optional<CalendarEvent> calendarEvent = std::nullopt)
    {
        state->recording().beginRecording(std::move(calendarEvent));
        ASSERT_TRUE(vondrel::testsupport::turnEventLoopUntil([&] { return settled(); }));
        ASSERT_TRUE(state->recording().isRecording()) << state->sheets().alertMessage().value_or("");
    }

    void stop()
    {
        state->recording().stopRecording();
        ASSERT_TRUE(vondrel::testsupport::turnEventLoopUntil([&] { return settled() && !state->recording().isRecording(); }));
        drain();
    }

    // What the engine was asked to transcribe from the recordings folder:
    // the finished files, not the live path's windows (which a slow start or
    // stop can give it as well).
    std::vector<TranscribingWhisper::Request> processedFiles() const
    {
        std::vector<TranscribingWhisper::Request> files;
        for (auto& request : engine->requestsSoFar())
            if (request.file.parent_path() == recordingsFolder())
                files.push_back(std::move(request));
        return files;
    }

    // Waits for the background work, moving the test clock for the work
    // that waits on it (the live model's status, the title's highlight).
    // About 20 s, longer under a sanitizer.
    void drain()
    {
        for (int round = 0; round < 400 * platform::testsupport::sanitizerSlowdown; ++round) {
            if (state->waitForBackgroundWork(std::chrono::milliseconds(50)))
                return;
            clock->advance(std::chrono::milliseconds(500));
        }
        FAIL() << "background work did not end";
    }

    // Follows the real clock until the time shown, which is what the file
    // holds, reaches `target` seconds.
    void tickUntil(int64_t target)
    {
        ASSERT_TRUE(followTheRealClock([&] { return state->recording().recordingElapsedSeconds() >= target; }))
            << "stuck at " << state->recording().recordingElapsedSeconds();
    }

    // Turns the event loop and moves the test clock with the real one until
    // `done` holds or `limit` has passed; whether it held. The time shown
    // then follows the sound the server sends.
    bool followTheRealClock(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20))
    {
        using RealClock = std::chrono::steady_clock;
        auto last = RealClock::now();
        return vondrel::testsupport::turnEventLoopUntil([&] {
            const auto now = RealClock::now();
            clock->advance(now - last);
            last = now;
            return done();
        }, limit * platform::testsupport::sanitizerSlowdown);
    }

    // Another program recording the microphone in `format` (the server's
    // own when none), counting the frames it hears into `heard`; returns
    // once its first block came, so a recording started now joins it
    // between two blocks.
    std::unique_ptr<platform::AudioCaptureStream> anotherProgramRecording(
        std::atomic<int64_t>& heard, std::optional<platform::AudioFormat> format = std::nullopt)
    {
        platform::CaptureOptions options;
        options.server = lock.options();
        options.format = format;
        auto stream = std::make_unique<platform::AudioCaptureStream>(
            options, [&heard](const platform::AudioBuffer& buffer) { heard += buffer.frameCount(); });
        EXPECT_TRUE(vondrel::testsupport::turnEventLoopUntil([&] { return heard > 0; }, std::chrono::seconds(20)));
        return stream;
    }

    SoundServerLock lock;
    std::shared_ptr<TranscribingWhisper> engine = std::make_shared<TranscribingWhisper>();
    std::unique_ptr<AppState> state;
};

} // namespace vondrel::test
