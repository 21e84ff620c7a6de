// The recogniser fed from a live capture: the test sound server's sine
// microphone, pushed from the capture's delivery thread.
#include "../ASR/Streaming/SlidingWindowTestSupport.h"

#include "Platform/Audio/AudioCaptureStream.h"
#include "Platform/Audio/Testing/SoundServerTest.h"

#include <atomic>
#include <cmath>

namespace zerrant {
namespace {

using namespace slidingtest;

class SlidingWindowLiveInput : public platform::testsupport::SoundServerTest {};

TEST_F(SlidingWindowLiveInput, WindowsArriveAtTheCapturedDurationsTheScheduleSets)
{
    const platform::TemporaryFolder folder;
    const auto models = writeTinySet(folder.path());
    // Windows of 1-s chunks: the k-th (from 0) needs k + 1 s and 2 s after.
    SlidingWindowAsrManager recogniser(SlidingWindowAsrConfig::withChunkSeconds(1.0, 0.85));
    recogniser.loadModels(models);
    recogniser.setModelPass([](AsrManager&, std::span<const float>, int64_t, TdtDecoderState&, bool) {
        TdtHypothesis hypothesis;
        hypothesis.ySequence = {wordToken(0)};
        hypothesis.timestamps = {1};
        hypothesis.tokenDurations = {1};
        hypothesis.tokenConfidences = {0.9f};
        return hypothesis;
    });
    auto updates = recogniser.transcriptionUpdates();
    recogniser.start(AudioSource::microphone);

    // Written by the delivery thread only, before the buffer is pushed.
    std::atomic<double> capturedSeconds{0};
    std::atomic<int64_t> samplesAt16k{0};
    platform::CaptureOptions options;
    options.server = options_;
    options.framesPerBuffer = 4800;
    std::vector<double> arrivals;
    {
        platform::AudioCaptureStream capture(options, [&](const platform::AudioBuffer& buffer) {
            capturedSeconds = capturedSeconds + buffer.duration();
            samplesAt16k += static_cast<int64_t>(std::llround(static_cast<double>(buffer.frameCount()) * 16000 / buffer.sampleRate()));
            recogniser.streamAudio(buffer);
        });
        for (int k = 0; k < 3; ++k) {
            const auto update = updates.receive();
            ASSERT_TRUE(update);
            arrivals.push_back(capturedSeconds);
        }
        capture.stop();
    }
    for (size_t k = 0; k < arrivals.size(); ++k)
        EXPECT_GE(arrivals[k], static_cast<double>(k) + 3.0 - 1e-9) << k;

    // With the flush, the chunks tile the whole capture.
    recogniser.finish();
    const auto rest = drained(updates).size();
    const auto expected = static_cast<size_t>((samplesAt16k + 15999) / 16000);
    EXPECT_EQ(arrivals.size() + rest, expected);
}

} // namespace
} // namespace zerrant
