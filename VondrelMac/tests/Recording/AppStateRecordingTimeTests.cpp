// What a recording in progress shows of its length, and what a player
// reads of it once it stops.
#include "VondrelMac/tests/Recording/AppStateRecordingFixture.h"

#include "Platform/Audio/AudioSourceWatcher.h"
#include "VondrelCore/Records/RecordingDisplay.h"
#include "VondrelCore/Records/TranscriptTurn.h"
#include "VondrelMac/Capture/AudioDeviceManager.h"
#include "VondrelMac/Capture/MacMicCapture.h"
#include "VondrelMac/Capture/MacSystemAudioCapture.h"
#include "VondrelMac/Environment/AudioPlayer.h"
#include "VondrelMac/MeetingPage/TranscriptPanelModel.h"
#include "VondrelMac/Playback/PlaybackArea.h"
#include "VondrelMac/Import/AudioImportRules.h"
#include "VondrelMac/Library/LibraryFile.h"
#include "Platform/Audio/AudioCaptureStream.h"
#include "Platform/Audio/AudioFile.h"

#include <atomic>
#include <functional>
#include <thread>

using namespace vondrel;
using namespace std::chrono_literals;
using test::AppStateRecording;
namespace fs = std::filesystem;


// The time shown is what the file holds, and nothing is written while
// paused: the server goes on delivering sound (another stream hears it)
// while the time stands still, and the file keeps none of it.
TEST_F(AppStateRecording, PausedTimeIsLeftOutOfTheElapsedTime)
{
    state->recording().togglePause();
    EXPECT_FALSE(state->recording().isPaused()) << "nothing to pause while idle";
    start();
    const auto id = *state->recording().liveRecordingID();
    const auto elapsed = [&] { return state->recording().recordingElapsedSeconds(); };
    tickUntil(2);
    double pausedFor = 0;
    for (int pause = 0; pause < 2; ++pause) {
        state->recording().togglePause();
        EXPECT_TRUE(state->recording().micCapture().isPaused());
        const auto frozen = elapsed();
        std::atomic<int64_t> heardElsewhere{0};
        {
            const double rate = state->recording().micCapture().sampleRate();
            const auto other = anotherProgramRecording(heardElsewhere, platform::AudioFormat{rate, 1});
            ASSERT_TRUE(followTheRealClock([&] { return static_cast<double>(heardElsewhere.load()) >= 4 * rate; }));
            pausedFor += static_cast<double>(heardElsewhere.load()) / rate;
        }
        EXPECT_EQ(elapsed(), frozen) << "the time stands while paused";
        state->recording().togglePause();
        tickUntil(frozen + 2);
    }
    const auto shown = elapsed();
    state->recording().togglePause();
    stop();
    EXPECT_FALSE(state->recording().isPaused());
    EXPECT_FALSE(state->recording().micCapture().isPaused());
    EXPECT_FALSE(state->recording().systemCapture().isPaused());
    EXPECT_EQ(elapsed(), shown) << "the last value stays";
    EXPECT_FALSE(state->recording().isElapsedTimerRunning());
    const double recorded = platform::AudioFile(state->library().recordingURLByDisplay().at(id)).duration();
    EXPECT_GE(recorded, static_cast<double>(shown));
    EXPECT_LT(recorded, static_cast<double>(shown) + pausedFor / 2) << "the paused time is not in the file";
}

// The time shown never runs ahead of what the file holds, whenever the
// sound comes: alone on the microphone (its first block at once), after a
// slow start, and while another program records it, so that the
// recording's first block comes a block's time late. Checked at every
// change of the time shown.
TEST_F(AppStateRecording, TheTimeShownNeverRunsAheadOfWhatTheFileHolds)
{
    struct Case {
        std::string name;
        std::chrono::seconds startTook;
        bool shared;
    };
    const std::vector<Case> cases{
        {"alone", 0s, false},
        {"after a slow start", 5s, false},
        {"a first block that comes late", 0s, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<int64_t> heardElsewhere{0};
        const auto otherProgram = c.shared ? anotherProgramRecording(heardElsewhere) : nullptr;
        state->recording().beginRecording(std::nullopt);
        clock->advance(c.startTook);
        ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return settled(); }));
        ASSERT_TRUE(state->recording().isRecording()) << state->sheets().alertMessage().value_or("");
        const SoundServerCapture& capture = *state->recording().activeCapture();
        int changes = 0;
        const auto connection = QObject::connect(&state->recording(), &RecordingArea::recordingElapsedSecondsChanged, [&] {
            ++changes;
            const double held = static_cast<double>(capture.framesWritten()) / capture.sampleRate();
            EXPECT_LE(static_cast<double>(state->recording().recordingElapsedSeconds()), held)
                << "shown at change " << changes;
        });
        tickUntil(3);
        QObject::disconnect(connection);
        EXPECT_GT(changes, 0);
        stop();
    }
}

TEST_F(AppStateRecording, TheStopHandsTheFileToProcessing)
{
    engine->segments = {{0.0, 1.5, "Hello there.", 0.9}};
    start();
    const auto id = *state->recording().liveRecordingID();
    std::this_thread::sleep_for(500ms);
    stop();
    EXPECT_EQ(state->recording().activeCapture(), nullptr);
    EXPECT_EQ(state->recording().liveRecordingID(), std::nullopt);
    EXPECT_EQ(state->recording().currentLiveSpeakerID(), 0);
    EXPECT_TRUE(state->recording().liveSuggestions().empty());
    ASSERT_EQ(processedFiles().size(), 1u);
    EXPECT_EQ(processedFiles()[0].file, state->library().recordingURLByDisplay().at(id));
    EXPECT_EQ(state->library().allRecordings().front().preview, "Recorded just now. Open Audio tab to play.");
    ASSERT_EQ(state->library().transcriptByRecording().at(id).size(), 1u);
    EXPECT_EQ(state->library().transcriptByRecording().at(id)[0].text, "Hello there.");

    state->recording().stopRecording();
    EXPECT_FALSE(state->recording().isStartingOrStopping()) << "a stop while idle does nothing";
    EXPECT_EQ(processedFiles().size(), 1u);
}

TEST_F(AppStateRecording, TheTranscriptPanelShowsTheWholeLengthOnceTheRecordingStops)
{
    start();
    const auto id = *state->recording().liveRecordingID();
    const fs::path file = state->library().recordingURLByDisplay().at(id);
    // The page of a recording in progress shows its transcript panel.
    TranscriptPanelModel panel;
    panel.setLibrary(&state->library());
    panel.setPlayback(&state->playback());
    panel.setRecordingID(QString::fromStdString(id.toString()));
    const double whileRecording = panel.duration();
    // The capture writes on under the same name (a header caught mid-write
    // reads as nothing yet).
    const auto writtenSoFar = [&] {
        try {
            return platform::AudioFile(file).duration();
        } catch (const std::exception&) {
            return 0.0;
        }
    };
    ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return writtenSoFar() > whileRecording + 0.5; }));
    stop();
    const double recorded = platform::AudioFile(file).duration();
    EXPECT_DOUBLE_EQ(panel.duration(), recorded);
    EXPECT_DOUBLE_EQ(panel.skipForwardTarget(), recorded) << "less than 15 s recorded";
}

namespace {

// A player that reads its file's length when it opens, as a real one does;
// it makes no sound.
class LengthReadingPlayer final : public AudioPlayer {
public:
    explicit LengthReadingPlayer(fs::path file)
        : file_(std::move(file))
    {
        try {
            duration_ = platform::AudioFile(file_).duration();
        } catch (const std::exception&) {
            // A header caught mid-write reads as nothing yet.
        }
    }
    const fs::path& url() const override { return file_; }
    void prepareToPlay() override {}
    void play() override { playing_ = true; }
    void pause() override { playing_ = false; }
    void stop() override
    {
        playing_ = false;
        position_ = 0;
    }
    double currentTime() const override { return position_; }
    void setCurrentTime(double seconds) override { position_ = seconds; }
    double duration() const override { return duration_; }
    bool isPlaying() const override { return playing_; }

private:
    fs::path file_;
    double duration_ = 0;
    double position_ = 0;
    bool playing_ = false;
};

} // namespace

// A player opened on the recording while it was written knows only what
// the file held then; after the stop, whatever reads the length next (the
// bar, Skip, a play, a seek) reads the whole file.
TEST_F(AppStateRecording, APlayerOpenedDuringTheCaptureReadsTheWholeLengthAfterTheStop)
{
    struct Case {
        const char* name;
        std::function<void()> after;
    };
    const std::vector<Case> cases{
        {"the bar as it stands", [] {}},
        {"a play", [&] { state->playback().togglePlayback(); }},
        {"a seek", [&] { state->playback().seek(0.5); }},
    };
    makeAudioPlayer = [](const fs::path& file) { return std::make_unique<LengthReadingPlayer>(file); };
    state = makeState();
    state->processing().setZerrantDiarizerFailed(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start();
        const auto id = *state->recording().liveRecordingID();
        const fs::path file = state->library().recordingURLByDisplay().at(id);
        ASSERT_EQ(state->library().activeRecordingID(), id);
        const auto writtenSoFar = [&] {
            try {
                return platform::AudioFile(file).duration();
            } catch (const std::exception&) {
                return 0.0;
            }
        };
        // Played, then paused, while the capture still writes.
        ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return writtenSoFar() > 0; }));
        state->playback().togglePlayback();
        ASSERT_TRUE(state->playback().isPlaying()) << state->sheets().alertMessage().value_or("");
        state->playback().togglePlayback();
        const double heldByThePlayer = state->playback().playbackDuration();
        ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return writtenSoFar() > heldByThePlayer + 0.5; }));
        stop();

        c.after();
        const double recorded = platform::AudioFile(file).duration();
        TranscriptPanelModel panel;
        panel.setLibrary(&state->library());
        panel.setPlayback(&state->playback());
        panel.setRecordingID(QString::fromStdString(id.toString()));
        EXPECT_DOUBLE_EQ(state->playback().playbackDuration(), recorded);
        EXPECT_DOUBLE_EQ(panel.duration(), recorded) << "the bar";
        EXPECT_DOUBLE_EQ(panel.skipForwardTarget(), std::min(panel.currentTime() + 15, recorded)) << "Skip";
        EXPECT_GT(recorded, heldByThePlayer);
        if (state->playback().isPlaying())
            state->playback().togglePlayback();
    }
}
