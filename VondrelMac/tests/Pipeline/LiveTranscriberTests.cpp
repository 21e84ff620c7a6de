/*
 * Tests the transcriber that cuts incoming samples into windows, hands them to an engine one after
 * another and reports the segments in recording time. The fixture supplies a fake engine with a
 * replaceable reply, a folder for the window files and a list of reports guarded by a mutex, since
 * windows run on a worker thread. Promises and futures hold a window in flight, so that finish(),
 * cancel() and destruction can be checked at a known moment. Most checks end with an empty window
 * folder, as window files must not outlive their window.
 */
#include "VondrelMac/Pipeline/LiveTranscriber.h"
#include "VondrelMac/tests/State/AppStateFixture.h"

#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Concurrency/CancellationToken.h"
#include "Platform/Log/Logging.h"

#include <future>
#include <thread>

using namespace vondrel;
using namespace vondrel::test;
namespace fs = std::filesystem;

namespace {

// A low rate keeps the window files small; the transcriber does not care.
constexpr double kRate = 1000;

std::vector<float> seconds(double length, float value = 0.25F)
{
    // Rounds instead of truncating, so that 4.9 s gives 4900 samples even if the product comes out
    // a hair lower.
    return std::vector<float>(static_cast<size_t>(std::lround(length * kRate)), value);
}

class LiveTranscriberTest : public ::testing::Test {
protected:
    // The transcriber gets the engine and folder that are set at the time of the call, so a test
    // that swaps either has to do it before calling this. The callback appends under the mutex,
    // and a report is one entry even when it holds no segments.
    std::unique_ptr<LiveTranscriber> make(std::optional<std::string> language = std::nullopt)
    {
        return std::make_unique<LiveTranscriber>(engine, kRate, 5.0, std::move(language),
            [this](std::vector<TranscribedSegment> segments) {
                std::lock_guard lock(mutex);
                reported.push_back(std::move(segments));
            },
            LiveTranscriber::Options{windowFolder});
    }

    std::vector<double> windowSeconds() const
    {
        std::vector<double> lengths;
        for (const auto& window : engine->seen())
            lengths.push_back(static_cast<double>(window.samples.size()) / window.sampleRate);
        return lengths;
    }

    std::vector<std::vector<TranscribedSegment>> reports()
    {
        std::lock_guard lock(mutex);
        return reported;
    }

    bool windowFolderEmpty() const { return fs::is_empty(windowFolder); }

    // Windows start on the worker: a test that wants some started before
    // finish() waits for the engine to have seen them.
    void waitForWindows(size_t count) const
    {
        // Polls with a generous limit, so a slow machine delays the test without failing it. More
        // windows than asked for are accepted too.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (engine->seen().size() < count && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_GE(engine->seen().size(), count);
    }

    std::vector<double> reportedStarts()
    {
        std::vector<double> starts;
        for (const auto& window : reports())
            for (const auto& segment : window)
                starts.push_back(segment.startSec);
        return starts;
    }

    // The first window waits until released; the others answer at once.
    void holdFirstWindow()
    {
        // Reads released through the fixture when the window runs, so a test can install new
        // promises first. The token is stored before firstStarted is set, which makes it readable
        // for a test that has waited on that promise. The start is signalled for window 0 alone,
        // since a promise can be set only once.
        engine->reply = [this](size_t index, const WindowEngine::Window&) {
            if (index == 0) {
                firstToken = platform::currentCancellationToken();
                firstStarted.set_value();
                // Deaf to cancellation, like an engine deep in a prediction.
                released.wait();
            }
            return std::vector<TranscribedSegment>{{1.0, 2.0, "window " + std::to_string(index), 0.9}};
        };
    }

    std::promise<void> firstStarted;
    platform::CancellationToken firstToken;
    std::promise<void> release;
    // Taken from release, which therefore has to be declared before it. It is shared because a
    // plain future could be waited on and read by one holder alone.
    std::shared_future<void> released = release.get_future().share();

    // Every window answers with one segment 1 s into it, named by its number.
    void answerOneSecondIn()
    {
        // The times count from the start of the window, which lets a test see the offset the
        // transcriber adds: a window that begins at 10 s is reported as starting at 11 s.
        engine->reply = [](size_t index, const WindowEngine::Window&) {
            return std::vector<TranscribedSegment>{{1.0, 2.0, "window " + std::to_string(index), 0.9}};
        };
    }

    platform::testsupport::TemporaryFolder folder;
    fs::path windowFolder = folder.path();
    std::shared_ptr<WindowEngine> engine = std::make_shared<WindowEngine>();
    std::mutex mutex;
    std::vector<std::vector<TranscribedSegment>> reported;
};

} // namespace

TEST_F(LiveTranscriberTest, WindowsAreFiveSecondsAndFinishTakesTheRest)
{
    struct Case {
        std::vector<double> appends;
        size_t startedBeforeFinish;
        std::vector<double> windows;
    };
    // With {3, 3, 3}, the second append reaches 6 s and starts a window of 5; the 1 s left over
    // and the third append make 4 s for finish(). With {12}, one window leaves 7 s, of which
    // finish() takes the newest 5. With {5, 0.3}, the rest is too short for a window.
    const Case cases[] = {
        {{12}, 1, {5, 5}}, // one window per append; finish takes the newest window
        {{0.4}, 0, {}}, // half a second or less is not worth a window
        {{4.9}, 0, {4.9}},
        {{5, 0.3}, 1, {5}},
        {{3, 3, 3}, 1, {5, 4}},
        {{5, 5, 5}, 3, {5, 5, 5}},
    };
    for (const auto& c : cases) {
        // A new engine counts its windows from zero. The previous transcriber is gone by now, so
        // clearing the reports needs no lock.
        engine = std::make_shared<WindowEngine>();
        reported.clear();
        auto transcriber = make();
        for (double length : c.appends)
            transcriber->append(seconds(length));
        // finish() transcribes one last window and not a whole backlog, so without this wait the
        // case {5, 5, 5} could end with fewer windows.
        waitForWindows(c.startedBeforeFinish);
        transcriber->finish();
        const auto lengths = windowSeconds();
        ASSERT_EQ(lengths.size(), c.windows.size()) << c.appends.size() << " appends, first " << c.appends.front();
        for (size_t i = 0; i < lengths.size(); ++i)
            EXPECT_NEAR(lengths[i], c.windows[i], 1e-9);
        // Also a window without segments is reported.
        EXPECT_EQ(reports().size(), c.windows.size());
        EXPECT_TRUE(windowFolderEmpty());
    }
}

TEST_F(LiveTranscriberTest, SegmentsCarryRecordingTimes)
{
    answerOneSecondIn();
    auto transcriber = make("de");
    for (int i = 0; i < 3; ++i)
        transcriber->append(seconds(5, static_cast<float>(i) / 10));
    waitForWindows(3);
    transcriber->finish();

    const auto got = reports();
    ASSERT_EQ(got.size(), 3u);
    // Window 2 begins at 10 s, and its segment from 1 to 2 s is therefore reported as 11 to 12 s.
    EXPECT_EQ(got[2][0].startSec, 11.0);
    EXPECT_EQ(got[2][0].endSec, 12.0);
    EXPECT_EQ(got[2][0].text, "window 2");
    // Each window holds its own samples, written as they came.
    const auto windows = engine->seen();
    EXPECT_FLOAT_EQ(windows[1].samples.front(), 0.1F);
    EXPECT_FLOAT_EQ(windows[2].samples.back(), 0.2F);
    EXPECT_EQ(windows[0].sampleRate, kRate);
    EXPECT_EQ(windows[0].language, "de");

    // A transcriber that starts later in the recording counts from there.
    engine = std::make_shared<WindowEngine>();
    answerOneSecondIn();
    reported.clear();
    auto late = make();
    late->append(seconds(5), 30.0);
    late->append(seconds(5), 99.0); // only the first append sets the origin
    waitForWindows(2);
    late->finish();
    ASSERT_EQ(reports().size(), 2u);
    EXPECT_EQ(reports()[0][0].startSec, 31.0);
    EXPECT_EQ(reports()[1][0].startSec, 36.0);
    EXPECT_EQ(engine->seen()[0].language, std::nullopt);
}

TEST_F(LiveTranscriberTest, AFailedWindowShiftsNothingAndLeavesNoFile)
{
    answerOneSecondIn();
    // Kept as a copy because the new reply calls it; going through engine->reply there would make
    // the reply call itself.
    auto answer = engine->reply;
    engine->reply = [answer](size_t index, const WindowEngine::Window& window) {
        if (index == 0)
            throw std::runtime_error("decoder failed");
        return answer(index, window);
    };
    auto transcriber = make();
    transcriber->append(seconds(5));
    transcriber->append(seconds(5));
    waitForWindows(2);
    transcriber->finish();
    ASSERT_EQ(reports().size(), 1u);
    // The second window still starts at 5 s: the failed one produced no report but keeps its place
    // in the recording.
    EXPECT_EQ(reports()[0][0].startSec, 6.0);
    EXPECT_TRUE(windowFolderEmpty());

    // A window file that cannot be written drops the window alone.
    engine = std::make_shared<WindowEngine>();
    reported.clear();
    // The folder does not exist and must not be created. The six seconds are enough for a window
    // and for a rest that finish() would take, and neither gets as far as the engine.
    windowFolder = folder.path() / "missing";
    auto unwritable = make();
    unwritable->append(seconds(6));
    unwritable->finish();
    EXPECT_TRUE(engine->seen().empty());
    EXPECT_TRUE(reports().empty());
    EXPECT_FALSE(fs::exists(windowFolder));
}

TEST_F(LiveTranscriberTest, FinishWaitsForTheWindowInFlightAndRefusesLaterSamples)
{
    // Holds its own copy of the shared future. The index check matters because the second window
    // also comes through here, and setting firstStarted twice would throw.
    engine->reply = [&, released = released](size_t index, const WindowEngine::Window&) {
        if (index == 0) {
            firstStarted.set_value();
            released.wait();
        }
        return std::vector<TranscribedSegment>{};
    };
    auto transcriber = make();
    transcriber->append(seconds(5));
    firstStarted.get_future().wait();
    transcriber->append(seconds(2)); // queued behind the window in flight

    auto finishing = std::async(std::launch::async, [&] { transcriber->finish(); });
    // The timeout shows that finish() is blocked by the window in flight. It also gives finish()
    // the time to begin, which the next append depends on.
    EXPECT_EQ(finishing.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    transcriber->append(seconds(9)); // finish has begun: ignored
    release.set_value();
    finishing.get();

    transcriber->append(seconds(9)); // and after it
    const auto lengths = windowSeconds();
    ASSERT_EQ(lengths.size(), 2u);
    // The last window holds the 2 s queued before finish(). Had either append of 9 s been
    // accepted, it would be longer.
    EXPECT_DOUBLE_EQ(lengths[1], 2.0);
    EXPECT_TRUE(windowFolderEmpty());
}

TEST_F(LiveTranscriberTest, DroppingAnUnfinishedTranscriberCancelsItsWindow)
{
    std::promise<void> started;
    std::atomic<bool> cancelled{false};
    engine->reply = [&](size_t, const WindowEngine::Window&) -> std::vector<TranscribedSegment> {
        started.set_value();
        // Returns true as soon as the window is cancelled. Without a cancellation it gives up
        // after ten seconds and a "late" segment would be returned.
        if (platform::currentCancellationToken().waitFor(std::chrono::seconds(10))) {
            cancelled = true;
            throw platform::CancellationError();
        }
        return {{0, 1, "late", 1}};
    };
    auto transcriber = make();
    transcriber->append(seconds(5));
    transcriber->append(seconds(5));
    started.get_future().wait();
    transcriber.reset();
    // Read right after reset(), so the destructor must not return before the reply has ended; the
    // reply also refers to local variables of this test. The second window was queued and is not
    // started.
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(reports().empty());
    EXPECT_EQ(engine->seen().size(), 1u);
    EXPECT_TRUE(windowFolderEmpty());
}

// A recording thrown away while it stops: cancel() ends a finish() under
// way, or one still to come, without transcribing its last window.
TEST_F(LiveTranscriberTest, ACancelEndsTheFinishWithoutItsLastWindow)
{
    struct Case {
        const char* name;
        bool duringTheLastWindow;
    };
    for (const Case c : {Case{"cancelled while the last window is transcribed", true}, Case{"cancelled before the finish", false}}) {
        SCOPED_TRACE(c.name);
        engine = std::make_shared<WindowEngine>();
        reported.clear();
        std::promise<void> started;
        std::atomic<bool> cancelled{false};
        engine->reply = [&](size_t, const WindowEngine::Window&) -> std::vector<TranscribedSegment> {
            started.set_value();
            if (platform::currentCancellationToken().waitFor(std::chrono::seconds(30))) {
                cancelled = true;
                throw platform::CancellationError();
            }
            return {{0, 1, "late", 1}};
        };
        auto transcriber = make();
        // Less than a window: only the finish transcribes it.
        transcriber->append(seconds(2));
        if (c.duringTheLastWindow) {
            // Runs on another thread because finish() blocks until its window ends, and the cancel
            // has to arrive during that time.
            auto finishing = std::async(std::launch::async, [&] { transcriber->finish(); });
            started.get_future().wait();
            transcriber->cancel();
            finishing.get();
            EXPECT_TRUE(cancelled);
            EXPECT_EQ(engine->seen().size(), 1u);
        } else {
            // A cancel before finish() is remembered: the 2 s still waiting are long enough for a
            // window but are not transcribed.
            transcriber->cancel();
            transcriber->finish();
            EXPECT_TRUE(engine->seen().empty()) << "no window starts";
        }
        EXPECT_TRUE(reports().empty());
        EXPECT_TRUE(windowFolderEmpty());
    }
}

TEST_F(LiveTranscriberTest, BehindASlowEngineTheBacklogIsCappedAndTheStopTakesOneWindow)
{
    std::mutex logMutex;
    std::vector<std::string> lines;
    platform::ScopedLogSink sink([&](const platform::LogRecord& record) {
        // Log lines may come from the worker, so the list has a lock of its own, and lines of
        // other categories are left out.
        std::lock_guard lock(logMutex);
        if (record.category == "LiveTranscriber")
            lines.push_back(record.message);
    });
    // A minute of capture buffers arrives while the first window is held.
    const auto feed = [this](LiveTranscriber& transcriber) {
        // The first 5 s become the window that is held; the 120 buffers then add 60 s behind it,
        // which makes a recording of 65 s.
        transcriber.append(seconds(5));
        firstStarted.get_future().wait();
        for (int i = 0; i < 120; ++i)
            transcriber.append(seconds(0.5));
    };

    // Two whole windows may wait behind the one in flight: the newest 15 s
    // are kept and the transcript goes on from there.
    holdFirstWindow();
    auto transcriber = make();
    feed(*transcriber);
    release.set_value();
    // Waits for the held window and the three from the backlog, because a finish() called earlier
    // would take the newest window alone.
    waitForWindows(4);
    transcriber->finish();
    // Of the 60 s behind the first window 45 are dropped, so the transcript resumes at 50 s.
    // Windows from 50, 55 and 60 s report their segments at 51, 56 and 61 s.
    EXPECT_EQ(reportedStarts(), (std::vector<double>{1, 51, 56, 61}));
    {
        std::lock_guard lock(logMutex);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("dropped 45 s"), std::string::npos) << lines[0];
    }

    // A stop during the backlog waits for the window in flight and then one
    // window of the newest audio, not for the backlog.
    engine = std::make_shared<WindowEngine>();
    reported.clear();
    // A promise gives out its future once, and the old released is already set and would hold
    // nothing. Both promises and the shared future are therefore renewed before the engine is held
    // again.
    firstStarted = {};
    release = {};
    released = release.get_future().share();
    holdFirstWindow();
    auto stopping = make();
    feed(*stopping);
    auto finishing = std::async(std::launch::async, [&] { stopping->finish(); });
    // Gives finish() time to begin before the release; otherwise the worker could go on with the
    // backlog first.
    EXPECT_EQ(finishing.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    release.set_value();
    finishing.get();
    EXPECT_EQ(reportedStarts(), (std::vector<double>{1, 61}));
    EXPECT_TRUE(windowFolderEmpty());
}

TEST_F(LiveTranscriberTest, DroppingATranscriberStartsNoWindowEvenWhenTheEngineIgnoresCancellation)
{
    holdFirstWindow();
    LiveTranscriber::Options options{windowFolder};
    // Enough room for the four windows to come, so that they stay unstarted because of the
    // destruction and not because the cap dropped them.
    options.backlogWindows = 10;
    auto transcriber = std::make_unique<LiveTranscriber>(engine, kRate, 5.0, std::nullopt,
        [this](std::vector<TranscribedSegment> segments) {
            std::lock_guard lock(mutex);
            reported.push_back(std::move(segments));
        },
        options);
    transcriber->append(seconds(5));
    firstStarted.get_future().wait();
    for (int i = 0; i < 4; ++i)
        transcriber->append(seconds(5));

    // Destruction waits for the engine, which ignores the cancellation, so it runs on another
    // thread while the test still has to release the window.
    auto dropping = std::async(std::launch::async, [&] { transcriber.reset(); });
    // Releasing only after the token has fired makes sure that the reply returns its segment to a
    // transcriber already cancelled.
    ASSERT_TRUE(firstToken.waitFor(std::chrono::seconds(30))) << "the window in flight is cancelled";
    release.set_value();
    dropping.get();
    EXPECT_EQ(engine->seen().size(), 1u) << "the four windows behind it never start";
    EXPECT_TRUE(reports().empty()) << "what came back after the cancellation is not reported";
    EXPECT_TRUE(windowFolderEmpty());
}

TEST(RemoveItemIgnoringErrors, RemovesFilesAndIgnoresWhatIsNotThere)
{
    platform::testsupport::TemporaryFolder folder;
    const auto file = folder.path() / "window.wav";
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // it is removed.
    std::ofstream(file) << "RIFF";
    removeItemIgnoringErrors(file);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_NO_THROW(removeItemIgnoringErrors(file));
    EXPECT_NO_THROW(removeItemIgnoringErrors(folder.path() / "no" / "such.wav"));
}
