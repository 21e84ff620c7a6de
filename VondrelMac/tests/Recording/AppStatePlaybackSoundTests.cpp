#include "VondrelMac/tests/Recording/AppStateRecordingFixture.h"

#include "Platform/Audio/AudioCaptureStream.h"
#include "Platform/Audio/AudioFileWriter.h"
#include "Platform/Audio/Testing/AudioSignals.h"
#include "VondrelCore/Records/RecordingDisplay.h"
#include "VondrelMac/Playback/QtAudioPlayer.h"

#include <algorithm>
#include <mutex>

using namespace vondrel;
using test::AppStateRecording;
namespace sound = platform::testsupport;

namespace {

// The program's own player through the state: a recording's file goes to the
// test daemon's output, where its monitor hears it; the ticker publishes the
// position as it moves and notices the end of the file.
TEST_F(AppStateRecording, PlaysARecordingThroughTheOutputUntilItsEnd)
{
    QtAudioPlayer::chooseBackend();
    const auto id = platform::Uuid::random();
    const auto file = recordingsFolder() / "tone.wav";
    std::filesystem::create_directories(recordingsFolder());
    platform::writeAudioFile(file, sound::tone(1000, 1.5, 48000, 0.5F), {"pcm_s16le", 0, "wav"});
    state->setAllRecordings({{id, "Tone", RecordingSource::macSystem, "9:05 AM", "0m 1s", std::nullopt, {"T"},
        platform::dateFromSecondsSinceReferenceDate(100)}});
    state->setRecordingURLByDisplay({{id, file}});
    state->setActiveRecordingID(id);

    std::mutex mutex;
    std::vector<float> heard;
    platform::CaptureOptions options;
    options.source = platform::CaptureSource::systemAudio();
    options.format = platform::AudioFormat{48000, 1};
    options.server = lock.options();
    platform::AudioCaptureStream monitor(options, [&](const platform::AudioBuffer& buffer) {
        std::lock_guard guard(mutex);
        heard.insert(heard.end(), buffer.channel(0).begin(), buffer.channel(0).end());
    });

    state->togglePlayback();
    ASSERT_TRUE(state->isPlaying()) << state->alertMessage().value_or("");
    EXPECT_NEAR(state->playbackDuration(), 1.5, 0.05);
    // The ticker waits on the test clock: each wait passes as soon as the
    // ticker is in it, so the position is published as the sound goes on.
    std::vector<double> published;
    EXPECT_TRUE(vondrel::testsupport::turnEventLoopUntil([&] {
        if (clock->sleepers() >= 1)
            clock->advance(PlaybackController::tickInterval);
        if (published.empty() || published.back() != state->currentPlaybackTime())
            published.push_back(state->currentPlaybackTime());
        return !state->isPlaying();
    }));
    monitor.stop();
    EXPECT_FALSE(state->playback().playbackTimer.isValid());
    ASSERT_GE(published.size(), 3U);
    EXPECT_TRUE(std::is_sorted(published.begin(), published.end() - 1));
    EXPECT_GT(*std::max_element(published.begin(), published.end()), 1.0);

    std::lock_guard guard(mutex);
    ASSERT_GT(heard.size(), 48000U);
    EXPECT_GT(sound::toneAmplitude(heard, 48000, 1000), 0.1);
}

} // namespace
