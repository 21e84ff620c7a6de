/*
 * Drives playback through the application state with fake audio players and a test clock. A test
 * selects a recording in the library, then toggles or seeks; the state opens the recording's file
 * through the fakes, which count opens, plays, pauses and stops. A test plays the part of the
 * audio by setting the fake's position, and the state publishes that position once the clock moves
 * one tick and the event loop turns. Expectations therefore look at both sides: what the player
 * was told to do, and what the playback area shows.
 */
#include "VondrelMac/tests/Playback/FakeAudioPlayer.h"
#include "VondrelMac/tests/State/AppStateFixture.h"
#include "VondrelMac/Playback/PlaybackController.h"

using namespace vondrel;
using namespace vondrel::test;
using platform::Uuid;

namespace {

class AppStatePlayback : public AppStateTest {
protected:
    void SetUp() override
    {
        AppStateTest::SetUp();
        // Sends opens to `players`, so no audio file has to be written for the paths the library
        // is given below.
        makeAudioPlayer = [this](const std::filesystem::path& file) { return players.open(file); };
        state = makeState();
        std::vector<RecordingDisplay> recordings;
        for (const auto& id : {first, second, sample})
            recordings.push_back({id, "Sync", RecordingSource::iosMic, "9:05 AM", "1m 30s", std::nullopt, {"A"},
                platform::dateFromSecondsSinceReferenceDate(100)});
        state->library().setAllRecordings(std::move(recordings));
        // `sample` is left out of this map, and that alone sets it apart from the two playable
        // recordings.
        state->library().setRecordingURLByDisplay({{first, firstFile()}, {second, secondFile()}});
        state->library().setActiveRecordingID(first);
    }

    void TearDown() override
    {
        // The state is a member of this class and would otherwise outlive the base fixture's
        // teardown, which has to run after it is gone.
        state.reset();
        AppStateTest::TearDown();
    }

    std::filesystem::path firstFile() const { return recordingsFolder() / "first.m4a"; }
    std::filesystem::path secondFile() const { return recordingsFolder() / "second.m4a"; }

    bool tickerRunning() const { return state->playback().isTickerRunning(); }

    // Lets one tenth of a second pass once the ticker waits, and waits for
    // what its tick publishes.
    bool tick(const std::function<bool()>& published)
    {
        // Advancing the clock before the ticker sleeps on it would wake nobody: the sleep would
        // then start from the later time, and the awaited tick would not come.
        if (!waitForSleepers(1))
            return false;
        clock->advance(PlaybackController::tickInterval);
        return testsupport::turnEventLoopUntil(published);
    }

    FakeAudioPlayers players;
    Uuid first = Uuid::random();
    Uuid second = Uuid::random();
    // Sample data: listed, with no audio file.
    Uuid sample = Uuid::random();
    std::unique_ptr<AppState> state;
};

TEST_F(AppStatePlayback, PlaysPausesAndResumesTheSameOpenFile)
{
    state->playback().togglePlayback();
    EXPECT_TRUE(state->playback().isPlaying());
    EXPECT_EQ(state->playback().playbackDuration(), 90);
    EXPECT_TRUE(tickerRunning());
    auto& player = players.last();
    EXPECT_EQ(player.file, firstFile());
    EXPECT_EQ(player.plays, 1);

    // 3.25 has an exact binary value, so the comparisons with == below hold.
    player.position = 3.25;
    ASSERT_TRUE(tick([&] { return state->playback().currentPlaybackTime() == 3.25; }));

    state->playback().togglePlayback();
    EXPECT_FALSE(state->playback().isPlaying());
    EXPECT_FALSE(tickerRunning());
    EXPECT_EQ(player.pauses, 1);
    EXPECT_FALSE(player.playing);
    EXPECT_EQ(state->playback().currentPlaybackTime(), 3.25);
    EXPECT_EQ(state->playback().playbackDuration(), 90);

    state->playback().togglePlayback();
    EXPECT_TRUE(state->playback().isPlaying());
    EXPECT_EQ(players.attempts, 1) << "a resume does not reopen the file";
    EXPECT_EQ(player.prepares, 1);
    EXPECT_EQ(player.plays, 2);
    EXPECT_EQ(player.position, 3.25);
    EXPECT_FALSE(state->sheets().alertMessage());
}

TEST_F(AppStatePlayback, SeekPlaysFromThePositionOnTheSamePlayer)
{
    // From idle, a seek opens the file; the position shows with the next tick.
    state->playback().seek(25);
    EXPECT_TRUE(state->playback().isPlaying());
    EXPECT_EQ(state->playback().playbackDuration(), 90);
    // The player already stands at 25, but the shown time changes only with a tick, so it is still
    // 0 here.
    EXPECT_EQ(state->playback().currentPlaybackTime(), 0);
    auto& player = players.last();
    EXPECT_EQ(player.position, 25);
    ASSERT_TRUE(tick([&] { return state->playback().currentPlaybackTime() == 25; }));

    state->playback().togglePlayback();
    ASSERT_FALSE(state->playback().isPlaying());
    state->playback().seek(40);
    EXPECT_TRUE(state->playback().isPlaying());
    EXPECT_TRUE(tickerRunning());
    EXPECT_TRUE(player.playing);
    EXPECT_EQ(player.position, 40);
    EXPECT_EQ(players.attempts, 1);
    EXPECT_EQ(player.prepares, 1) << "the loaded player is not prepared again";
    ASSERT_TRUE(tick([&] { return state->playback().currentPlaybackTime() == 40; }));
}

TEST_F(AppStatePlayback, AFileThatCannotBeOpenedKeepsTheEarlierPlayer)
{
    state->playback().togglePlayback();
    players.last().position = 12;
    ASSERT_TRUE(tick([&] { return state->playback().currentPlaybackTime() == 12; }));
    // Paused, so that the toggle in the first case below tries to start playback instead of
    // pausing it.
    state->playback().togglePlayback();
    // This reference is read after later opens and after the player's release, so the fake's
    // record has to outlive both.
    auto& firstPlayer = players.last();

    players.unplayable = {secondFile()};
    // Differs from the first player's 90, so the checks below can tell whose duration is shown: 90
    // while opening fails, 30 once the second file plays.
    players.duration = 30;
    state->library().setActiveRecordingID(second);
    const std::string reason = "The file \"second.m4a\" couldn't be opened: unsupported format";
    struct Case {
        std::function<void()> operation;
        std::string alert;
    };
    for (const auto& [operation, alert] : {Case{[&] { state->playback().togglePlayback(); }, "Couldn't play back: " + reason},
             Case{[&] { state->playback().seek(5); }, "Couldn't seek: " + reason}}) {
        // Cleared so that the alert checked below comes from this case and not from the one
        // before.
        state->sheets().setAlertMessage(std::nullopt);
        const int attempts = players.attempts;
        operation();
        EXPECT_EQ(state->sheets().alertMessage(), alert);
        EXPECT_EQ(players.attempts, attempts + 1) << "every try opens the selected file again";
        EXPECT_FALSE(state->playback().isPlaying());
        EXPECT_FALSE(tickerRunning());
        EXPECT_EQ(state->playback().playbackDuration(), 90);
        // Still the paused position of the first file: the failed seek to 5 does not move the
        // shown time.
        EXPECT_EQ(state->playback().currentPlaybackTime(), 12);
        EXPECT_FALSE(firstPlayer.released);
        EXPECT_EQ(state->playback().controller().player()->url(), firstFile());
    }

    // Once the file plays, its player replaces the old one.
    players.unplayable.clear();
    state->playback().togglePlayback();
    EXPECT_TRUE(firstPlayer.released);
    EXPECT_EQ(players.last().file, secondFile());
    // The recording's listed length is "1m 30s", so 30 can only have come from the opened player.
    EXPECT_EQ(state->playback().playbackDuration(), 30);
}

TEST_F(AppStatePlayback, TheEndOfTheFileIsFoundAtTheNextTick)
{
    state->playback().togglePlayback();
    auto& player = players.last();
    player.position = 89.5;
    player.playToEnd();
    ASSERT_TRUE(tick([&] { return !state->playback().isPlaying(); }));
    // The shown time ends on the full duration, not on the 89.5 set above.
    EXPECT_EQ(state->playback().currentPlaybackTime(), 90);
    EXPECT_FALSE(tickerRunning());
    EXPECT_TRUE(state->waitForBackgroundWork(std::chrono::seconds(5)));
    // Read after the background work has ended: with no sleeper left, the ticker has really
    // stopped and no further tick is pending.
    EXPECT_EQ(clock->sleepers(), 0);

    // Played again from the end: the same player, no new open.
    state->playback().togglePlayback();
    EXPECT_TRUE(state->playback().isPlaying());
    EXPECT_EQ(players.attempts, 1);
    EXPECT_EQ(player.plays, 2);
}

TEST_F(AppStatePlayback, AnotherSelectionPlaysOnlyFromTheNextToggleOrSeek)
{
    state->playback().togglePlayback();
    auto& firstPlayer = players.last();
    state->library().setActiveRecordingID(second);
    // Moved after the selection changed, to show that the ticker still follows the player that is
    // playing and not the selected recording.
    firstPlayer.position = 7;
    ASSERT_TRUE(tick([&] { return state->playback().currentPlaybackTime() == 7; }));
    EXPECT_TRUE(state->playback().isPlaying());
    EXPECT_TRUE(firstPlayer.playing);

    // The toggle pauses the old audio; the next one opens the selection.
    state->playback().togglePlayback();
    EXPECT_FALSE(firstPlayer.playing);
    EXPECT_EQ(players.attempts, 1);
    state->playback().togglePlayback();
    EXPECT_TRUE(firstPlayer.released);
    EXPECT_EQ(players.last().file, secondFile());
    EXPECT_TRUE(players.last().playing);

    // A seek opens the selection at once, even while something plays.
    state->library().setActiveRecordingID(first);
    state->playback().seek(11);
    // The first player of this file was released when the second file opened, so this is a newly
    // opened one.
    EXPECT_EQ(players.last().file, firstFile());
    EXPECT_EQ(players.last().position, 11);
    EXPECT_TRUE(state->playback().isPlaying());
}

TEST_F(AppStatePlayback, RecordingsWithoutAFileGiveTheSampleDataAlert)
{
    const std::string toggleAlert = "This recording is sample data — no on-disk file. Tap Record to capture a real one.";
    const std::string seekAlert = "This recording is sample data — no on-disk file to seek into.";
    // An entry without a file and no selection at all give the same two alerts.
    for (const auto& selection : {std::optional(sample), std::optional<Uuid>()}) {
        state->library().setActiveRecordingID(selection);
        state->playback().togglePlayback();
        EXPECT_EQ(state->sheets().alertMessage(), toggleAlert);
        // The seek's text differs from the toggle's, so the check below also shows that the newer
        // alert replaces the one still standing.
        state->playback().seek(3);
        EXPECT_EQ(state->sheets().alertMessage(), seekAlert);
        EXPECT_FALSE(state->playback().isPlaying());
        EXPECT_FALSE(tickerRunning());
    }
    // The missing file is noticed before any player is asked for.
    EXPECT_EQ(players.attempts, 0);
}

TEST_F(AppStatePlayback, DeletingTheActiveRecordingStopsAndReleasesThePlayer)
{
    state->playback().togglePlayback();
    auto& player = players.last();
    player.position = 30;
    ASSERT_TRUE(tick([&] { return state->playback().currentPlaybackTime() == 30; }));

    // Another recording's deletion leaves playback alone.
    state->library().deleteRecording(second);
    EXPECT_TRUE(state->playback().isPlaying());
    EXPECT_TRUE(player.playing);

    state->library().deleteRecording(first);
    EXPECT_EQ(player.stops, 1);
    EXPECT_TRUE(player.released);
    EXPECT_EQ(state->playback().controller().player(), nullptr);
    EXPECT_FALSE(state->playback().isPlaying());
    EXPECT_FALSE(tickerRunning());
    EXPECT_EQ(state->playback().currentPlaybackTime(), 0);
    // The position goes back to zero, while the duration keeps its last value.
    EXPECT_EQ(state->playback().playbackDuration(), 90);
    // The sample recording is still listed, yet nothing is selected in place of the deleted one.
    EXPECT_FALSE(state->library().activeRecordingID());
    // A tick already on its way finds no player and publishes nothing.
    EXPECT_TRUE(state->waitForBackgroundWork(std::chrono::seconds(5)));
    EXPECT_EQ(state->playback().currentPlaybackTime(), 0);
}

} // namespace
