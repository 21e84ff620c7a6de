/*
 * Exercises the live speaker detection adapter, from loading its model to working through queued
 * audio. The fixture serves a tiny model from a loopback hub and points the loader at temporary
 * folders, so the default loader can run for real. Loading goes on in the background after
 * prepare, and tests that need slots wait for it first. Audio then goes in directly through
 * process, or through submit, which leaves it to a worker and reports slots to a callback. The
 * queue tests hold that worker at a gate to decide when the backlog drains.
 */
#include "VondrelMac/Diarization/StreamingDiarizer.h"

#include "ZerrantAudio/Diarizer/Streaming/DiarizerTimelineUpdate.h"
#include "ZerrantAudio/Diarizer/Streaming/SortformerDiarizer.h"
#include "ZerrantAudio/Diarizer/Streaming/SortformerModels.h"
#include "ZerrantAudio/Testing/SortformerTestSupport.h"

#include "Platform/Hub/Testing/LoopbackHub.h"
#include "Platform/Log/Logging.h"
#include "Platform/Testing/ScopedEnvironment.h"
#include "Platform/Testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <mutex>

using namespace vondrel;
using platform::testsupport::ScopedEnvironment;
namespace fs = std::filesystem;
namespace sortformer = zerrant::testsupport;
using Progress = zerrant::DownloadUtils::DownloadProgress;
using Phase = zerrant::DownloadUtils::DownloadPhase;

namespace {

// The loader asks for these names by itself, so the hub must serve the bundle under exactly them.
constexpr const char* kRepository = "ZerrantInference/diar-streaming-sortformer-coreml";
constexpr const char* kBundle = "Sortformer_v2.1.mlmodelc";

// The program's own adapter (default loader) against the tiny Sortformer on a
// loopback hub, with a private models folder.
class StreamingDiarizerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::testsupport::TemporaryFolder build;
        sortformer::TinySortformer{}.write(build.path() / kBundle);
        hub.addFolder(kRepository, build.path() / kBundle, kBundle);
    }

    // Waits (on the real clock) until the load has ended.
    static void waitForLoad(const StreamingDiarizer& diarizer)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // Loading ends both on success and on failure, so this does not tell which it was. A
        // failed assertion also leaves only this helper, not the test, so tests that need the
        // model check isAvailable afterwards.
        while (diarizer.isDownloading() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_FALSE(diarizer.isDownloading());
    }

    bool logged(const std::string& line) const
    {
        // The sink may add lines from the loading thread while a test searches them.
        std::lock_guard lock(mutex);
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    platform::testsupport::LoopbackHub hub;
    platform::testsupport::TemporaryFolder data;
    // The hub and the data folder are declared above because their address and path are read here,
    // and members are built from top to bottom.
    ScopedEnvironment registry{"REGISTRY_URL", hub.baseUrl()};
    ScopedEnvironment modelRegistry{"MODEL_REGISTRY_URL", std::nullopt};
    ScopedEnvironment dataHome{"XDG_DATA_HOME", data.path().string()};
    ScopedEnvironment token{"HF_TOKEN", std::nullopt};
    mutable std::mutex mutex;
    std::vector<std::string> lines;
    // Declared last so that it is destroyed first: a late log record must not reach a mutex or a
    // list that is already gone.
    platform::ScopedLogSink sink{[this](const platform::LogRecord& record) {
        std::lock_guard lock(mutex);
        lines.push_back(record.message);
    }};
};

// Blocks in process() until the test lets the first buffer through, and
// records what it was given.
class GatedDiarizer : public StreamingDiarizer {
public:
    GatedDiarizer()
        : gate(opened.get_future().share())
    {
    }
    // The worker calls the process override and uses the members below. It has to be finished
    // here, before they are destroyed; the base destructor would come too late.
    ~GatedDiarizer() override { endLiveWork(); }

    std::optional<int64_t> process(std::span<const float> samples, double) override
    {
        // Waits before taking the lock. Once the gate is open it stays open, so later buffers pass
        // straight through.
        gate.wait();
        std::lock_guard lock(mutex);
        // The tests fill each buffer with its own number, so the first sample names the buffer,
        // and the slot returned names it again. Buffers must not be empty.
        firstSamples.push_back(samples.front());
        return static_cast<int64_t>(samples.front());
    }

    // Must stay above gate, whose initializer takes the future from it.
    std::promise<void> opened;
    std::shared_future<void> gate;
    std::mutex mutex;
    std::vector<float> firstSamples;
};

// All segments share the same frames and scores, so only the slot, the list and the place in it
// can decide the outcome.
zerrant::DiarizerSegment slotSegment(int64_t slot, bool finalized)
{
    return zerrant::DiarizerSegment(slot, 0, 4, finalized, 0.08F, 0.9F);
}

} // namespace

TEST(StreamingDiarizerSlots, LastFinalizedSegmentElseLastTentativeOne)
{
    struct Case {
        std::vector<zerrant::DiarizerSegment> finalized;
        std::vector<zerrant::DiarizerSegment> tentative;
        std::optional<int64_t> slot;
    };
    // In the first case slot 2 wins as the last finalized one, although a tentative slot 1 exists.
    // In the third, 3 and then 0 gives 0: the last in the list counts, not the highest number.
    const Case cases[] = {
        {{slotSegment(0, true), slotSegment(2, true)}, {slotSegment(1, false)}, 2},
        {{}, {slotSegment(1, false)}, 1},
        {{}, {slotSegment(3, false), slotSegment(0, false)}, 0},
        {{}, {}, std::nullopt},
    };
    for (const auto& c : cases) {
        zerrant::DiarizerTimelineUpdate update;
        update.finalizedSegments = c.finalized;
        update.tentativeSegments = c.tentative;
        EXPECT_EQ(StreamingDiarizer::speakerSlot(update), c.slot);
    }
}

TEST_F(StreamingDiarizerTest, LoadsOnceFromTheHubAndFollowsTheVoices)
{
    StreamingDiarizer diarizer;
    // Two seconds would be enough for a first model step, so the missing result is due to the
    // missing model and not to a short buffer.
    EXPECT_EQ(diarizer.process(sortformer::tone(300, 2, 16000), 16000), std::nullopt) << "nothing before the model";
    EXPECT_FALSE(diarizer.isAvailable());
    EXPECT_EQ(diarizer.statusMessage(), std::nullopt);

    diarizer.prepare();
    diarizer.prepare(); // already loading
    // The load runs in the background and may already be over, so either state is right.
    EXPECT_TRUE(diarizer.isDownloading() || diarizer.isAvailable());
    waitForLoad(diarizer);
    ASSERT_TRUE(diarizer.isAvailable());
    EXPECT_EQ(diarizer.statusMessage(), std::nullopt);
    ASSERT_NE(diarizer.diarizer(), nullptr);
    EXPECT_EQ(hub.fileRequests(kRepository, std::string(kBundle) + "/model.pt"), 1u);
    EXPECT_TRUE(fs::exists(data.path() / "ZerrantAudio" / "Models" / "sortformer" / kBundle / "coremldata.bin"));

    // 48 kHz capture: 0.5 s is short of the first model step (1.055 s at
    // 16 kHz) and stays buffered, 0.7 s more completes it.
    EXPECT_EQ(diarizer.process(sortformer::tone(300, 0.5, 48000), 48000), std::nullopt);
    // The last argument continues the tone where the first piece ended, 0.5 s at 48 kHz being
    // 24000 samples. The next tones start at 57600, which is 1.2 s.
    EXPECT_EQ(diarizer.process(sortformer::tone(300, 0.7, 48000, 24000), 48000), 0);
    // A buffer that completes no step gives no slot, and the first steps may still hear the low
    // voice, so only the last slot found is compared.
    std::optional<int64_t> last;
    for (int i = 0; i < 8; ++i)
        if (auto slot = diarizer.process(sortformer::tone(3000, 0.5, 48000, 57600 + 24000 * i), 48000))
            last = slot;
    EXPECT_EQ(last, 1);

    diarizer.prepare(); // ready: nothing more to load
    EXPECT_FALSE(diarizer.isDownloading());
    EXPECT_EQ(hub.fileRequests(kRepository, std::string(kBundle) + "/model.pt"), 1u);
}

TEST_F(StreamingDiarizerTest, StatusFollowsTheLoadAndAFailureLeavesItIdle)
{
    const std::vector<Progress> reports = {{0.1, Phase::listing()}, {0.2, Phase::downloading(0, 2)},
        {0.427, Phase::downloading(1, 2)}, {0.75, Phase::compiling("Sortformer_v2.1")}};
    std::promise<void> go;
    std::shared_future<void> started = go.get_future().share();
    // Counted on the loading thread and read by the test.
    std::atomic<int> calls{0};
    std::vector<std::optional<std::string>> seen;
    // The loader needs the adapter it is being passed to, so the pointer is set after construction
    // and before prepare can start a load.
    StreamingDiarizer* adapter = nullptr;
    StreamingDiarizer diarizer([&](const zerrant::DownloadUtils::ProgressHandler& progress) -> zerrant::SortformerModels {
        ++calls;
        // Holds the first load until the test has looked at the initial status. The second attempt
        // passes at once, as the future stays ready.
        started.wait();
        for (const auto& report : reports) {
            progress(report);
            // Read right after each report, so the status must have changed by the time the
            // progress call returns.
            seen.push_back(adapter->statusMessage());
        }
        throw std::runtime_error("no such model");
    });
    adapter = &diarizer;

    diarizer.prepare();
    diarizer.prepare();
    EXPECT_TRUE(diarizer.isDownloading());
    EXPECT_EQ(diarizer.statusMessage(), "Preparing live speaker detection…");
    EXPECT_EQ(diarizer.process(sortformer::tone(300, 2, 16000), 16000), std::nullopt);
    go.set_value();
    waitForLoad(diarizer);
    EXPECT_EQ(calls, 1);
    // The percentage comes from the overall fraction, not from the file count, and is cut rather
    // than rounded: 0.427 reads 42%.
    const std::vector<std::optional<std::string>> expected = {
        "Preparing live speaker detection…", // a listing changes nothing
        "Downloading live speaker model… 20%",
        "Downloading live speaker model… 42%",
        "Compiling live speaker model…",
    };
    EXPECT_EQ(seen, expected);
    EXPECT_FALSE(diarizer.isAvailable());
    // A failure leaves no message behind in the status; it shows only in the log.
    EXPECT_EQ(diarizer.statusMessage(), std::nullopt);
    EXPECT_EQ(diarizer.diarizer(), nullptr);
    EXPECT_TRUE(logged("Vondrel: Sortformer model download failed: no such model"));

    // Idle again: the next preparation is a new attempt.
    diarizer.prepare();
    waitForLoad(diarizer);
    EXPECT_EQ(calls, 2);
}

TEST_F(StreamingDiarizerTest, LiveBuffersKeepTheirOrderAndAResetStartsAtFrameZero)
{
    // Room for all 4 s submitted at once: here nothing may be dropped.
    StreamingDiarizer diarizer({}, 10.0);
    diarizer.prepare();
    waitForLoad(diarizer);
    ASSERT_TRUE(diarizer.isAvailable());

    std::mutex mutex;
    std::vector<int64_t> found;
    const auto collect = [&](int64_t slot) {
        // The callback runs on the worker's thread, hence the lock.
        std::lock_guard lock(mutex);
        found.push_back(slot);
    };
    // 2 s of the low voice, then 2 s of the high one, in capture-sized pieces.
    for (int i = 0; i < 40; ++i)
        diarizer.submit(sortformer::tone(i < 20 ? 300 : 3000, 0.1, 48000, 4800 * i), 48000, collect);
    // The list is read without the lock below, so the worker has to be done by then.
    diarizer.waitUntilIdle();
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found.front(), 0);
    EXPECT_EQ(found.back(), 1);
    // Shows that frames were counted at all, without which the 0 after the reset would prove
    // nothing.
    EXPECT_GT(diarizer.diarizer()->numFramesProcessed(), 0);

    diarizer.resetStream();
    // The reset takes its turn with the worker, so its effect is looked at only once that is idle.
    diarizer.waitUntilIdle();
    EXPECT_EQ(diarizer.diarizer()->numFramesProcessed(), 0);
}

TEST(StreamingDiarizerQueue, AResetDropsTheBuffersStillQueued)
{
    GatedDiarizer diarizer;
    std::mutex mutex;
    std::vector<int64_t> found;
    const auto collect = [&](int64_t slot) {
        std::lock_guard lock(mutex);
        found.push_back(slot);
    };
    for (int i = 1; i <= 3; ++i)
        diarizer.submit(std::vector<float>(10, static_cast<float>(i)), 16000, collect);
    diarizer.resetStream();
    diarizer.submit(std::vector<float>(10, 4.0F), 16000, collect);
    // Opened only after the reset and the fourth buffer are in, so the reset is sure to meet a
    // queue that could not drain.
    diarizer.opened.set_value();
    diarizer.waitUntilIdle();
    // The first was in the worker's hands (or is dropped with the rest); 2
    // and 3 belong to the stream the reset ended.
    EXPECT_TRUE(found == std::vector<int64_t>({1, 4}) || found == std::vector<int64_t>({4})) << found.size();
}

TEST(StreamingDiarizerQueue, AModelSlowerThanRealTimeKeepsTheNewestBuffers)
{
    // Eighth-second buffers: 16 of them fill the 2 s backlog exactly.
    GatedDiarizer diarizer;
    // 2000 samples at 16 kHz last 0.125 s, and the number fills the buffer so that it can be
    // recognised later.
    const auto buffer = [](int i) { return std::vector<float>(2000, static_cast<float>(i)); };
    for (int i = 1; i <= 100; ++i)
        diarizer.submit(buffer(i), 16000, nullptr);
    // All 100 buffers, 12.5 s of sound, were submitted while the worker was held, so submit must
    // not wait for it.
    diarizer.opened.set_value();
    diarizer.waitUntilIdle();

    std::vector<float> newest;
    // With room for 16 buffers, the ones left are 100 - 16 + 1 = 85 up to 100.
    for (int i = 85; i <= 100; ++i)
        newest.push_back(static_cast<float>(i));
    std::lock_guard lock(diarizer.mutex);
    // Stops the test when there are too few buffers, as the iterator arithmetic below would then
    // start before the beginning.
    ASSERT_GE(diarizer.firstSamples.size(), newest.size());
    // The first may have been in the worker's hands before the rest came.
    const std::vector<float> tail(diarizer.firstSamples.end() - static_cast<std::ptrdiff_t>(newest.size()),
        diarizer.firstSamples.end());
    EXPECT_EQ(tail, newest);
    // At most 17: the 16 from the backlog and one the worker had already taken.
    EXPECT_LE(diarizer.firstSamples.size(), newest.size() + 1);
}
