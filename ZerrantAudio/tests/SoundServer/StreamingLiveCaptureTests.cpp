#include "ZerrantAudio/ASR/Streaming/StreamingEouAsrManager.h"
#include "ZerrantAudio/Testing/StreamingTinyModels.h"

#include "Platform/Audio/AudioCaptureStream.h"
#include "Platform/Audio/Testing/SoundServerTest.h"
#include "Platform/Testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace zerrant::StreamingLiveCaptureTesting {
namespace {

class StreamingLiveCapture : public platform::testsupport::SoundServerTest {
};

// The test server's 48 kHz sine microphone, appended from the capture's
// delivery thread while this thread recognises: every captured sample ends
// up in exactly the windows its count predicts.
TEST_F(StreamingLiveCapture, SineMicrophoneGivesTheWindowsItsLengthPredicts)
{
    platform::testsupport::TemporaryFolder folder;
    testsupport::StreamingTinyModels::EouModelSet set;
    StreamingEouAsrManager engine;
    engine.loadModels(set.write(folder.path() / "eou"));

    std::mutex mutex;
    std::condition_variable arrived;
    int64_t frames = 0;
    platform::CaptureOptions capture;
    capture.source = platform::CaptureSource::named("vondrel_test_microphone");
    capture.server = options_;
    capture.framesPerBuffer = 4096;
    platform::AudioCaptureStream stream(capture, [&](const platform::AudioBuffer& buffer) {
        engine.appendAudio(buffer);
        std::lock_guard lock(mutex);
        frames += buffer.frameCount();
        arrived.notify_all();
    });
    ASSERT_EQ(stream.format().sampleRate, 48000);
    const auto captured = [&] {
        std::lock_guard lock(mutex);
        return frames;
    };
    while (captured() < 48000) {
        engine.processBufferedAudio();
        std::unique_lock lock(mutex);
        arrived.wait_for(lock, std::chrono::milliseconds(50));
    }
    stream.stop();
    engine.finish();

    // Every window of 2560 samples advancing by 1280, then the padded rest;
    // the resampler may round the stream's length by a few samples.
    const auto windowsOf = [](int64_t samples) { return (samples - 2560) / 1280 + 2; };
    const int64_t samples = captured() / 3;
    EXPECT_GE(engine.processedChunks(), windowsOf(samples - 16)) << samples << " samples";
    EXPECT_LE(engine.processedChunks(), windowsOf(samples + 16)) << samples << " samples";
    EXPECT_EQ(engine.totalSamplesProcessed(), engine.processedChunks() * 1280);
}

} // namespace
} // namespace zerrant::StreamingLiveCaptureTesting
