/*
 * Exercises AudioProcessor in two ways: with buffers handed straight to processBuffer, and with
 * live recordings from the sound server that the base fixture offers through options_. Apart from
 * the streaming test, a live test starts a recording, polls the stored sample count with
 * waitForSamples, and stops or pauses before it compares samples, energy records and callback
 * counts. Log output is collected in a vector of lines, which has to outlive the capture object
 * writing to it. Sizes are in samples at 16000 a second, so a buffer of 1600 lasts a tenth of a
 * second.
 */
#include "Quarlek/Audio/AudioProcessor.h"
#include "Quarlek/Support/Logging.h"
#include "Quarlek/Testing/QuarlekLogLines.h"

#include "Platform/Audio/Testing/AudioSignals.h"
#include "Platform/Audio/Testing/SoundServerTest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace quarlek;
using namespace std::chrono_literals;
namespace signals = platform::testsupport;

namespace {

// Waits (up to a generous limit) until the processor holds `count` samples.
bool waitForSamples(const AudioProcessor& processor, std::size_t count)
{
    // At most 200 sleeps of 50 ms, about 10 seconds in all, and fewer once enough samples are
    // there.
    for (int i = 0; i < 200 && processor.audioSamples().size() < count; ++i)
        std::this_thread::sleep_for(50ms);
    // Asks again instead of reporting a timeout, so samples that arrive during the last sleep
    // still count.
    return processor.audioSamples().size() >= count;
}

} // namespace

TEST(AudioProcessorEnergy, EachBufferGetsItsLevelsAgainstTheQuietestRecentBuffer)
{
    AudioProcessor processor;
    // A buffer of one repeated value has that value as both its average level and its peak, which
    // is why 0.5 and 1.0 can be expected directly below.
    processor.processBuffer(std::vector<float>(1600, 0.5f));
    processor.processBuffer(std::vector<float>(1600, 0.001f));
    processor.processBuffer(std::vector<float>(1600, 1.0f));
    processor.processBuffer(std::vector<float>(1600, 0.001f));
    const auto records = processor.audioEnergy();
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0].rel, 0.0f) << "the first buffer has no reference";
    EXPECT_FLOAT_EQ(records[0].avg, 0.5f);
    EXPECT_NEAR(records[2].rel, 1.0f, 1e-5) << "0 dB against a -60 dB quietest buffer";
    EXPECT_NEAR(records[3].rel, 0.0f, 1e-5) << "as loud as the quietest";
    EXPECT_FLOAT_EQ(records[2].max, 1.0f);
    EXPECT_EQ(processor.relativeEnergy().size(), 4u);
    EXPECT_EQ(processor.audioSamples().size(), 6400u);

    // The argument is the number of samples to keep, not to drop. Asking for more than is held, or
    // for a negative number, changes nothing.
    processor.purgeAudioSamples(1000);
    EXPECT_EQ(processor.audioSamples().size(), 1000u);
    processor.purgeAudioSamples(60000);
    processor.purgeAudioSamples(-1);
    EXPECT_EQ(processor.audioSamples().size(), 1000u);
    EXPECT_EQ(processor.audioEnergy().size(), 4u) << "purging keeps the energy records";
}

TEST(AudioProcessorEnergy, ProgressLineAtEveryMultipleOfTheWindow)
{
    std::vector<std::string> lines;
    testsupport::QuarlekLogLines capture(lines);
    AudioProcessor processor;
    // The 40 buffers reach a multiple of the default window twice, at 20 and at 40, so the first
    // line reports 20 * 1600 = 32000 samples.
    for (int i = 0; i < 40; ++i)
        processor.processBuffer(std::vector<float>(1600, 0.1f));
    ASSERT_EQ(lines.size(), 2u);
    // Searching backwards from position 0 is a starts-with test; the energy figures after the
    // prefix are not compared.
    EXPECT_EQ(lines[0].rfind("Current audio size: 32000 samples, most recent buffer: 1600 samples, most recent energy: "
                             "(rel: ",
                  0),
        0u)
        << lines[0];
    lines.clear();
    // A window of 0 has no multiples to report at; the next buffer must still be processed,
    // without a line.
    processor.setRelativeEnergyWindow(0);
    processor.processBuffer(std::vector<float>(1600, 0.1f));
    EXPECT_TRUE(lines.empty());
}

class LiveCapture : public signals::SoundServerTest {
protected:
    // Declared before capture because members are destroyed in reverse order: the capture must go
    // first, while the vector still exists.
    std::vector<std::string> lines;
    std::unique_ptr<testsupport::QuarlekLogLines> capture;

    void SetUp() override
    {
        // The base fixture comes first, so what is logged during its set-up does not end up in
        // lines.
        SoundServerTest::SetUp();
        capture = std::make_unique<testsupport::QuarlekLogLines>(lines);
    }
};

TEST_F(LiveCapture, RecordsTheMicrophoneAsSixteenKilohertzBuffers)
{
    AudioProcessor processor(options_);
    // Atomic because the callback adds to it while this thread is still polling for samples.
    std::atomic<std::size_t> delivered{0};
    processor.startRecordingLive(std::nullopt, [&](const std::vector<float>& samples) { delivered += samples.size(); });
    EXPECT_TRUE(processor.isRecording());
    ASSERT_TRUE(waitForSamples(processor, 16000));
    processor.stopRecording();
    EXPECT_FALSE(processor.isRecording());

    const auto samples = processor.audioSamples();
    // Buffers of 1600 samples, the last one cut short by the stop.
    EXPECT_EQ(processor.audioEnergy().size(), (samples.size() + 1599) / 1600);
    // Equal totals mean that the short last buffer reaches the callback too, and that delivery is
    // over once stopRecording has returned.
    EXPECT_EQ(delivered.load(), samples.size());
    EXPECT_EQ(processor.relativeEnergy().front(), 0.0f);
    // The test microphone is a 440 Hz sine of peak 0.5.
    EXPECT_NEAR(signals::toneFrequency(samples, 16000), 440.0, 5.0);
    EXPECT_NEAR(signals::peak(std::span<const float>(samples).subspan(1600)), 0.5, 0.05);

    // Stopping keeps what was captured; there is nothing to resume after it.
    processor.stopRecording();
    // With no device named, resuming after a stop neither records nor touches the stored samples;
    // compare the resume after a pause further down.
    processor.resumeRecordingLive(std::nullopt, nullptr);
    EXPECT_FALSE(processor.isRecording());
    EXPECT_EQ(processor.audioSamples().size(), samples.size());

    // A new recording starts from nothing.
    processor.setInputSuppressed(true);
    // Suppressed input is stored as zeros, not dropped, so the wait can still end. A peak of
    // exactly 0 over everything stored also shows that the earlier sine was discarded.
    processor.startRecordingLive(std::nullopt, nullptr);
    ASSERT_TRUE(waitForSamples(processor, 3200));
    processor.stopRecording();
    EXPECT_EQ(signals::peak(processor.audioSamples()), 0.0);
    EXPECT_EQ(processor.audioEnergy().back().avg, 0.0f);
}

TEST_F(LiveCapture, AStoppedRecordingCallsItsCallbackNoMore)
{
    AudioProcessor processor(options_);
    std::atomic<int> calls{0};
    processor.startRecordingLive(std::nullopt, [&](const std::vector<float>&) { ++calls; });
    ASSERT_TRUE(waitForSamples(processor, 1600));
    processor.stopRecording();
    const int seen = calls.load();
    // Whoever gave the callback may be gone: a buffer handed in later, or a
    // recording resumed from another input, does not reach it.
    processor.processBuffer(std::vector<float>(1600, 0.1f));
    const auto devices = AudioProcessor::getAudioDevices(options_);
    ASSERT_FALSE(devices.empty());
    // An id different from the one used before does start a recording, even after a stop. The null
    // callback must not bring the old one back.
    processor.resumeRecordingLive(devices.back().id + 1000, nullptr);
    // The target is worked out once, before the wait, so two further buffers have to arrive.
    ASSERT_TRUE(waitForSamples(processor, processor.audioSamples().size() + 3200));
    processor.stopRecording();
    EXPECT_EQ(calls.load(), seen);
}

TEST_F(LiveCapture, PauseAndResumeKeepTheSamples)
{
    AudioProcessor processor(options_);
    processor.startRecordingLive(std::nullopt, nullptr);
    ASSERT_TRUE(waitForSamples(processor, 3200));
    processor.pauseRecording();
    EXPECT_FALSE(processor.isRecording());
    const auto paused = processor.audioSamples().size();
    // At 16000 samples a second, 300 ms would have added about 4800 samples, or three buffers, had
    // the recording gone on.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(processor.audioSamples().size(), paused) << "a paused recording stores nothing";

    std::atomic<int> calls{0};
    processor.resumeRecordingLive(std::nullopt, [&](const std::vector<float>&) { ++calls; });
    EXPECT_TRUE(processor.isRecording());
    ASSERT_TRUE(waitForSamples(processor, paused + 3200));
    processor.stopRecording();
    EXPECT_GT(calls.load(), 0) << "the callback given on resuming takes over";
}

TEST_F(LiveCapture, InputDevicesAreTheServersInputs)
{
    const auto devices = AudioProcessor::getAudioDevices(options_);
    ASSERT_FALSE(devices.empty());
    EXPECT_TRUE(AudioProcessor::requestRecordPermission(options_));

    AudioProcessor processor(options_);
    processor.startRecordingLive(devices.front().id, nullptr);
    EXPECT_EQ(processor.lastInputDevice(), devices.front().id);
    ASSERT_TRUE(waitForSamples(processor, 1600));
    processor.stopRecording();
    // The search needs a whole line to match, and other lines may stand around it.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Successfully set input device."), lines.end());

    // An unknown device is reported, and the default input records instead.
    lines.clear();
    processor.startRecordingLive(999999, nullptr);
    ASSERT_TRUE(waitForSamples(processor, 1600));
    processor.stopRecording();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Error setting input device: no input with id 999999"), lines.end());
}

TEST_F(LiveCapture, AbandoningTheStreamStopsTheRecording)
{
    AudioProcessor processor(options_);
    {
        // The inner scope matters: nobody calls stopRecording here, so the stream's destruction at
        // the closing brace is what ends the recording, and it must have ended by the check that
        // follows.
        auto stream = processor.startStreamingRecordingLive(std::nullopt);
        for (int i = 0; i < 3; ++i) {
            const auto buffer = stream.receive();
            ASSERT_TRUE(buffer);
            EXPECT_EQ(buffer->size(), 1600u);
        }
        EXPECT_TRUE(processor.isRecording());
    }
    EXPECT_FALSE(processor.isRecording());
}
