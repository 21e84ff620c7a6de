/*
 * Drives the playback controller against fake players that the tests move by hand, and its ticker
 * against a manual clock, so nothing is heard and no real interval has to pass. The controller
 * gets its players through an opening function. A test acts through the controller and then reads
 * the record the fake shares with it, which stays readable after the player is destroyed. The
 * ticker runs on a task of its own and meets the test at two points: the sleepers of the clock and
 * the count of ticks.
 */
#include "VondrelMac/Playback/PlaybackController.h"
#include "VondrelMac/tests/Playback/FakeAudioPlayer.h"

#include "Platform/Concurrency/ManualClock.h"
#include "Platform/Concurrency/Task.h"
#include "Platform/Testing/TemporaryFolder.h"
#include "VondrelCore/Testing/TestApplication.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <functional>

using namespace vondrel;
using namespace vondrel::test;

namespace {

class PlaybackControllerTest : public ::testing::Test {
protected:
    // Declared before the controller, whose opening function calls into it: members are destroyed
    // in reverse order, so the factory is there for as long as the controller is.
    FakeAudioPlayers players;
    PlaybackController controller{[this](const std::filesystem::path& file) { return players.open(file); }};
};

TEST_F(PlaybackControllerTest, KeepsThePlayerOfTheSameFileWithoutPreparingItAgain)
{
    EXPECT_EQ(controller.play("/r/a.m4a"), 90);
    // The reference stays good when more players are opened, since the vector holds shared
    // pointers and growing it does not move the records.
    auto& a = players.last();
    EXPECT_EQ(a.prepares, 1);
    EXPECT_TRUE(a.playing);
    a.position = 12.5;
    controller.pause();
    EXPECT_FALSE(a.playing);

    // A resume goes on from the paused place; a seek moves the same player.
    controller.play("/r/a.m4a");
    EXPECT_EQ(a.position, 12.5);
    EXPECT_TRUE(a.playing);
    controller.pause();
    EXPECT_EQ(controller.playFrom("/r/a.m4a", 40), 90);
    EXPECT_EQ(a.position, 40);
    EXPECT_TRUE(a.playing);
    // Three requests for the file led to a single open; failed opens would be counted here too.
    EXPECT_EQ(players.attempts, 1);
    EXPECT_EQ(a.prepares, 1);
    EXPECT_EQ(controller.position(), 40);
}

TEST_F(PlaybackControllerTest, AnotherFileReplacesThePlayerOnlyOnceItOpens)
{
    controller.play("/r/a.m4a");
    auto& a = players.last();
    players.unplayable = {"/r/broken.wav"};
    EXPECT_THROW(controller.play("/r/broken.wav"), std::runtime_error);
    EXPECT_THROW(controller.playFrom("/r/broken.wav", 3), std::runtime_error);
    EXPECT_EQ(controller.player()->url(), "/r/a.m4a");
    EXPECT_FALSE(a.released);
    EXPECT_TRUE(a.playing) << "the failed open leaves the old player alone";
    // The failed call asked for second 3; that seek must not reach the old player.
    EXPECT_EQ(a.position, 0);

    // The length is copied into a record as it opens, so `a` keeps 90 and the 30 returned below
    // can only come from the new player.
    players.duration = 30;
    EXPECT_EQ(controller.playFrom("/r/b.wav", 7), 30);
    auto& b = players.last();
    EXPECT_TRUE(a.released);
    EXPECT_EQ(b.prepares, 1);
    EXPECT_EQ(b.position, 7);
    EXPECT_TRUE(b.playing);
}

// A player keeps the length it read when it opened; a file that changed
// since (a recording still written then) is opened again on every path that
// uses the player, where it stood, so the new length is read. An unchanged
// file keeps its player.
TEST_F(PlaybackControllerTest, AFileThatChangedSinceItsPlayerOpenedIsOpenedAgainWhereItStood)
{
    // One way of using the player once its file may have changed: `playing` is the state before
    // the use, `playsAfter` the state after it, and `use` returns the length it got.
    struct Case {
        const char* name;
        bool grows;
        bool playing;
        std::function<double()> use;
        double position;
        bool playsAfter;
    };
    platform::testsupport::TemporaryFolder folder;
    const auto file = folder.path() / "recording.wav";
    // The stream is a temporary, closed at the end of the statement, so the bytes are written out
    // before the controller looks at the file.
    const auto write = [&](size_t bytes) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << std::string(bytes, 'x');
    };
    const std::vector<Case> cases{
        {"a play of the unchanged file", false, false, [&] { return controller.play(file); }, 12, true},
        {"a play", true, false, [&] { return controller.play(file); }, 12, true},
        {"a seek", true, false, [&] { return controller.playFrom(file, 20); }, 20, true},
        {"the length read again while paused", true, false, [&] {
             EXPECT_TRUE(controller.reopenIfChanged());
             return controller.player()->duration();
         }, 12, false},
        {"the length read again while playing", true, true, [&] {
             EXPECT_TRUE(controller.reopenIfChanged());
             return controller.player()->duration();
         }, 12, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the player of the previous case would still be held, and the play below
        // would not have to start from a fresh one.
        controller.release();
        write(100);
        players.duration = 5;
        controller.play(file);
        // The fake does not clamp, so 12 stands although the file is 5 seconds long; it lies
        // within the 40 of the grown file.
        players.last().position = 12;
        if (!c.playing)
            controller.pause();
        // The list keeps growing over the cases, so opens are counted from here.
        const size_t opened = players.opened.size();
        if (c.grows) {
            write(400);
            players.duration = 40;
        }
        EXPECT_EQ(c.use(), c.grows ? 40 : 5);
        EXPECT_EQ(players.opened.size(), opened + (c.grows ? 1 : 0));
        EXPECT_EQ(controller.position(), c.position);
        EXPECT_EQ(controller.player()->isPlaying(), c.playsAfter);
        EXPECT_FALSE(controller.reopenIfChanged()) << "read once";
    }
}

TEST_F(PlaybackControllerTest, ReleaseStopsAndLetsThePlayerGo)
{
    // Nothing has been opened yet, and both calls must cope with having no player.
    controller.pause();
    controller.release();
    EXPECT_EQ(controller.position(), std::nullopt);

    controller.play("/r/a.m4a");
    auto& a = players.last();
    a.position = 5;
    controller.release();
    EXPECT_EQ(a.stops, 1);
    EXPECT_TRUE(a.released);
    EXPECT_EQ(controller.player(), nullptr);
    EXPECT_EQ(controller.position(), std::nullopt);
    // Shown as playing, but without a player there is no end to tell.
    EXPECT_FALSE(controller.playedToEnd(true));

    // The next play opens the file afresh.
    controller.play("/r/a.m4a");
    EXPECT_EQ(players.attempts, 2);
}

TEST_F(PlaybackControllerTest, TheEndIsAPlayerThatStoppedWhileShownAsPlaying)
{
    controller.play("/r/a.m4a");
    auto& a = players.last();
    struct Case {
        bool playerPlaying;
        bool shownAsPlaying;
        bool ended;
    };
    // The rows cover all four combinations; a silent player that is not shown as playing is merely
    // paused.
    for (const auto& [playerPlaying, shownAsPlaying, ended] : {Case{true, true, false}, Case{false, true, true},
             Case{false, false, false}, Case{true, false, false}}) {
        a.playing = playerPlaying;
        EXPECT_EQ(controller.playedToEnd(shownAsPlaying), ended) << playerPlaying << shownAsPlaying;
    }
    a.playToEnd();
    EXPECT_EQ(controller.position(), 90);
}

class PlaybackTickerTest : public ::testing::Test {
protected:
    void SetUp() override { testsupport::application<QGuiApplication>(); }

    // Starts the loop on a task of its own; `tick` answers `keepGoing` until
    // the tick numbered `lastTick` (from 1), which ends it.
    platform::Task startTicker(int lastTick = 0)
    {
        // Counting starts at 1, so the default 0 is not met and the loop runs until cancelled;
        // with 2, the second tick compares 2 with 2 and answers false.
        return platform::Task([this, lastTick] {
            PlaybackController::runTicker(clock, [this, lastTick] { return ++ticks != lastTick; });
        });
    }

    // Moves the clock on by `step` once the loop waits, then waits for the
    // tick it leads to.
    bool advanceTo(int tick, std::chrono::milliseconds step = PlaybackController::tickInterval)
    {
        // The loop must be asleep before the clock moves, or the step would not count towards its
        // wait and the tick would not come.
        if (!clock.waitForSleepers(1))
            return false;
        clock.advance(step);
        return testsupport::turnEventLoopUntil([&] { return ticks >= tick; });
    }

    platform::ManualClock clock;
    std::atomic<int> ticks = 0;
};

TEST_F(PlaybackTickerTest, TicksEveryTenthOfASecondAndOnceMoreWhenCancelledDuringTheWait)
{
    auto ticker = startTicker();
    ASSERT_TRUE(advanceTo(1));
    ASSERT_TRUE(advanceTo(2));
    ASSERT_TRUE(clock.waitForSleepers(1));
    // 99 of the 100 milliseconds leave the loop asleep; the single one added below completes the
    // wait.
    clock.advance(std::chrono::milliseconds(99));
    EXPECT_TRUE(clock.waitForSleepers(1));
    EXPECT_EQ(ticks, 2) << "no tick before the tenth of a second is up";
    ASSERT_TRUE(advanceTo(3, std::chrono::milliseconds(1)));

    // The loop is asleep again and the clock stands still from here, so the fourth tick can only
    // come from the cancellation.
    ASSERT_TRUE(clock.waitForSleepers(1));
    ticker.cancel();
    ticker.join();
    EXPECT_EQ(ticks, 4);
    EXPECT_TRUE(ticker.isFinished());
}

TEST_F(PlaybackTickerTest, ATickThatAnswersFalseEndsTheLoop)
{
    auto ticker = startTicker(2);
    ASSERT_TRUE(advanceTo(1));
    ASSERT_TRUE(advanceTo(2));
    EXPECT_TRUE(testsupport::turnEventLoopUntil([&] { return ticker.isFinished(); }));
    // The loop ended without starting another wait.
    EXPECT_EQ(clock.sleepers(), 0);
    EXPECT_EQ(ticks, 2);
}

} // namespace
