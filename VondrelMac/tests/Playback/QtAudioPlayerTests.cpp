/*
 * Plays real files from a temporary folder through the Qt player into a test sound server, and
 * checks length, position, end and failure to open. The tests turn the event loop while they wait,
 * so the player can go on working and report its state. Values that come from real playback are
 * compared with a tolerance or a lower bound.
 */
#include "VondrelCore/Testing/TestApplication.h"
#include "VondrelMac/Playback/QtAudioPlayer.h"

#include "Platform/Audio/AudioCaptureStream.h"
#include "Platform/Audio/AudioFileWriter.h"
#include "Platform/Audio/Testing/AudioSignals.h"
#include "Platform/Audio/Testing/SoundServerTest.h"
#include "Platform/Testing/TemporaryFolder.h"

#include <QGuiApplication>

#include <fstream>
#include <mutex>

using namespace vondrel;
namespace sound = platform::testsupport;

namespace {

class QtAudioPlayerTest : public platform::testsupport::SoundServerTest {
protected:
    void SetUp() override
    {
        SoundServerTest::SetUp();
        // A fatal failure or a skip in the base set-up only returns from that function, so it has
        // to be checked here before going on.
        if (HasFatalFailure() || IsSkipped())
            return;
        // The backend is chosen before the application is asked for and any player is opened; keep
        // that order.
        QtAudioPlayer::chooseBackend();
        testsupport::application<QGuiApplication>();
    }

    platform::testsupport::TemporaryFolder folder;
};

// The real player into the test daemon: what it plays is heard on the
// output's monitor, its position moves on, and the end of the file stops it.
TEST_F(QtAudioPlayerTest, PlaysAFileToTheOutputAndStopsAtItsEnd)
{
    const auto file = folder.path() / "tone.wav";
    platform::writeAudioFile(file, sound::tone(1000, 1.5, 48000, 0.5F), {"pcm_s16le", 0, "wav"});

    // Guards `heard`, which the capture callback fills while the test goes on.
    std::mutex mutex;
    std::vector<float> heard;
    platform::CaptureOptions options;
    options.source = platform::CaptureSource::systemAudio();
    options.format = platform::AudioFormat{48000, 1};
    options.server = options_;
    // Capturing is set up before the player starts, so the beginning of the tone is not missed.
    platform::AudioCaptureStream monitor(options, [&](const platform::AudioBuffer& buffer) {
        std::lock_guard lock(mutex);
        heard.insert(heard.end(), buffer.channel(0).begin(), buffer.channel(0).end());
    });

    QtAudioPlayer player(file);
    EXPECT_EQ(player.url(), file);
    EXPECT_NEAR(player.duration(), 1.5, 0.05);
    EXPECT_FALSE(player.isPlaying());
    player.play();
    EXPECT_TRUE(player.isPlaying());
    // The highest position seen is kept, so the check does not depend on where the position stands
    // after the player has stopped.
    double furthest = 0;
    EXPECT_TRUE(testsupport::turnEventLoopUntil([&] {
        furthest = std::max(furthest, player.currentTime());
        return !player.isPlaying();
    }));
    EXPECT_GT(furthest, 0.5);
    monitor.stop();

    std::lock_guard lock(mutex);
    // At 48000 samples a second this asks for more than one second of the 1.5 played. Silence
    // would satisfy the count as well, so the tone itself is measured next, against a bar well
    // below the 0.5 it was written with.
    ASSERT_GT(heard.size(), 48000U);
    EXPECT_GT(sound::toneAmplitude(heard, 48000, 1000), 0.1);
}

TEST_F(QtAudioPlayerTest, PausesKeepsItsPlaceAndSeeks)
{
    const auto file = folder.path() / "tone.wav";
    platform::writeAudioFile(file, sound::tone(440, 3, 16000, 0.2F), {"pcm_s16le", 0, "wav"});
    QtAudioPlayer player(file);
    player.setCurrentTime(2.0);
    EXPECT_NEAR(player.currentTime(), 2.0, 0.01);
    player.play();
    ASSERT_TRUE(testsupport::turnEventLoopUntil([&] { return player.currentTime() > 2.2; }));
    player.pause();
    EXPECT_FALSE(player.isPlaying());
    const double paused = player.currentTime();
    // The condition is never true, so the loop turns for the full 300 milliseconds; a player still
    // running would move on by about 0.3, far beyond the 0.01 allowed.
    testsupport::turnEventLoopUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_NEAR(player.currentTime(), paused, 0.01);
    player.stop();
    EXPECT_FALSE(player.isPlaying());
    EXPECT_EQ(player.currentTime(), 0);
}

TEST_F(QtAudioPlayerTest, AFileItCannotPlayFailsAtOpenWithTheReason)
{
    const auto notAudio = folder.path() / "notes.wav";
    std::ofstream(notAudio) << "these are not samples";
    for (const auto& file : {notAudio, folder.path() / "missing.wav"}) {
        try {
            QtAudioPlayer player(file);
            ADD_FAILURE() << file << " opened";
        } catch (const std::runtime_error& error) {
            const std::string text = error.what();
            EXPECT_NE(text.find("The file \"" + file.filename().string() + "\" couldn't be opened: "), std::string::npos) << text;
            // The separator takes two characters, so a size above its place plus 3 means a reason
            // of at least two characters follows it.
            EXPECT_GT(text.size(), text.find(": ") + 3) << text;
        }
    }
}

} // namespace
