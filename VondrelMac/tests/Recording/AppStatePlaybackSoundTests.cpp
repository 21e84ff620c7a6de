#include "VondrelMac/tests/Recording/AppStateRecordingFixture.h"

#include "Platform/Audio/AudioCaptureStream.h"
#include "Platform/Audio/AudioFile.h"
#include "Platform/Audio/AudioFileWriter.h"
#include "Platform/Audio/Testing/AudioSignals.h"
#include "VondrelCore/Records/RecordingDisplay.h"
#include "VondrelMac/Pipeline/NoWordsHeard.h"
#include "VondrelMac/Playback/QtAudioPlayer.h"
#include "VondrelMac/Playback/PlaybackController.h"

#include <algorithm>
#include <mutex>

using namespace vondrel;
using namespace std::chrono_literals;
namespace sound = platform::testsupport;

namespace {

// The tone's strongest amplitude in a tenth of a second of `samples`: a
// whole-span measure would let gaps and phase jumps of a loaded machine
// cancel it out.
double strongestTone(const std::vector<float>& samples, double sampleRate, double frequency)
{
    const auto window = static_cast<size_t>(sampleRate / 10);
    double strongest = 0;
    for (size_t start = 0; start + window <= samples.size(); start += window / 2)
        strongest = std::max(strongest, sound::toneAmplitude(std::span(samples).subspan(start, window), sampleRate, frequency));
    return strongest;
}

// The program's own player through the state: the selected recording's file
// goes to the test daemon's output, where its monitor hears it; the ticker
// publishes the position as it moves and notices the end of the file.
class AppStatePlaybackSound : public test::AppStateRecording {
protected:
    void SetUp() override
    {
        QtAudioPlayer::chooseBackend();
        AppStateRecording::SetUp();
    }

    // Plays the selected recording to its end and returns what the output's
    // monitor heard from the start of the play until `seconds` and a margin
    // later; the positions the ticker published land in `published`.
    std::vector<float> playToEnd(double seconds)
    {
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
        const auto heardSoFar = [&] {
            std::lock_guard guard(mutex);
            return heard.size();
        };

        const size_t start = heardSoFar();
        state->playback().togglePlayback();
        EXPECT_TRUE(state->playback().isPlaying()) << state->sheets().alertMessage().value_or("");
        // The ticker waits on the test clock: each wait passes as soon as the
        // ticker is in it, so positions are published as the sound goes on.
        EXPECT_TRUE(vondrel::testsupport::turnEventLoopUntil([&] {
            if (clock->sleepers() >= 1)
                clock->advance(PlaybackController::tickInterval);
            if (published.empty() || published.back() != state->playback().currentPlaybackTime())
                published.push_back(state->playback().currentPlaybackTime());
            return !state->playback().isPlaying();
        }, 30s)) << "the player did not reach the end; last position " << state->playback().currentPlaybackTime();
        EXPECT_FALSE(state->playback().isTickerRunning());
        // What the output still buffers reaches the monitor after the end.
        const auto wanted = start + static_cast<size_t>((seconds + 1.0) * 48000);
        EXPECT_TRUE(vondrel::testsupport::turnEventLoopUntil([&] { return heardSoFar() >= wanted; }));
        monitor.stop();
        std::lock_guard guard(mutex);
        return {heard.begin() + static_cast<ptrdiff_t>(std::min(start, heard.size())), heard.end()};
    }

    // Positions were published while the file played, not only at its end,
    // and went on through the file (the backend's clock may step back a
    // millisecond or so, so no strict order).
    void expectPositionsThrough(double seconds) const
    {
        const auto along = std::count_if(published.begin(), published.end(),
            [&](double position) { return position > 0.1 && position < seconds - 0.1; });
        EXPECT_GE(along, 3) << published.size() << " positions";
        EXPECT_GT(*std::max_element(published.begin(), published.end()), seconds);
    }

    std::vector<double> published;
};

TEST_F(AppStatePlaybackSound, PlaysAGeneratedFileUntilItsEnd)
{
    const auto id = platform::Uuid::random();
    const auto file = recordingsFolder() / "tone.wav";
    std::filesystem::create_directories(recordingsFolder());
    platform::writeAudioFile(file, sound::tone(1000, 1.5, 48000, 0.5F), {"pcm_s16le", 0, "wav"});
    state->library().setAllRecordings({{id, "Tone", RecordingSource::macSystem, "9:05 AM", "0m 1s", std::nullopt, {"T"},
        platform::dateFromSecondsSinceReferenceDate(100)}});
    state->library().setRecordingURLByDisplay({{id, file}});
    state->library().setActiveRecordingID(id);

    const auto heard = playToEnd(1.5);
    EXPECT_NEAR(state->playback().playbackDuration(), 1.5, 0.05);
    expectPositionsThrough(1.4);
    EXPECT_GT(strongestTone(heard, 48000, 1000), 0.25);
}

// A meeting recorded from the test microphone (its 440 Hz sine) and
// processed plays back from its own file.
TEST_F(AppStatePlaybackSound, PlaysAProcessedRecording)
{
    engine->segments = {{0.0, 1.0, "Hello there.", 0.9}};
    start();
    const auto id = *state->recording().liveRecordingID();
    // Two seconds in the file, the microphone's tone among them.
    tickUntil(2);
    const auto live = state->library().recordingURLByDisplay().at(id);
    ASSERT_TRUE(vondrel::testsupport::turnEventLoopUntil([&] { return NoWordsHeard::holdsSound(live).value_or(false); }));
    stop();
    ASSERT_EQ(state->library().activeRecordingID(), id);
    ASSERT_EQ(processedFiles().size(), 1U);
    const auto file = state->library().recordingURLByDisplay().at(id);
    platform::AudioFile recorded(file);
    const auto samples = recorded.read(0, recorded.frameCount()).mixedToMono();
    const double seconds = recorded.duration();
    const double recordedAmplitude = strongestTone(samples, recorded.format().sampleRate, 440);
    ASSERT_GT(recordedAmplitude, 0.1);

    const auto heard = playToEnd(seconds);
    EXPECT_NEAR(state->playback().playbackDuration(), seconds, 0.1);
    expectPositionsThrough(seconds - 0.2);
    EXPECT_GT(strongestTone(heard, 48000, 440), recordedAmplitude / 2);
}

} // namespace
