/*
 * Drives the program's diarizer adapter end to end against the tiny repository of a loopback hub,
 * and checks its conversions on their own without any models. The fixture gives a test its own
 * data, audio and temporary folders and gathers log messages, so downloads, model loads and
 * leftovers can be counted after a call. Most cases go the same way: write a two-speaker
 * recording, diarize it, and compare the result with one known timeline of three turns. The
 * failure cases pass the call through a helper that checks the error's kind and hands back its
 * text. The last two tests run calls in tasks of their own, to see that they queue for the adapter
 * and can be cancelled.
 */
#include "VondrelMac/Diarization/ZerrantDiarizer.h"
#include "VondrelMac/tests/Diarization/TinyDiarizerHub.h"

#include "VondrelCore/Engines/DiarizationError.h"
#include "VondrelMac/Keys/ApiKeyStore.h"
#include "ZerrantAudio/Diarizer/Offline/OfflineDiarizerCheckpoints.h"
#include "ZerrantAudio/Diarizer/TimedSpeakerSegment.h"
#include "ZerrantAudio/Downloads/DownloadUtils.h"
#include "ZerrantAudio/Testing/OfflineDiarizerTinyModels.h"

#include "Platform/Audio/AudioFileWriter.h"
#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Concurrency/Task.h"
#include "Platform/Hub/HubClient.h"
#include "Platform/Hub/Testing/LoopbackHub.h"
#include "Platform/Log/Logging.h"
#include "Platform/ML/Diarizer/DiarizerCheckpoint.h"
#include "Platform/ML/Testing/DiarizerCheckpointFiles.h"
#include "Platform/Net/Testing/RefuseEveryRequest.h"
#include "Platform/Net/Testing/ScopedRequestHook.h"
#include "Platform/Secrets/InMemoryKeyStore.h"
#include "Platform/Testing/ScopedEnvironment.h"
#include "Platform/Testing/TemporaryFolder.h"
#include "Platform/Hub/Testing/ScopedTokenSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>

using namespace vondrel;
namespace fs = std::filesystem;
namespace tiny = zerrant::testsupport::OfflineDiarizerTinyModels;
using platform::testsupport::ScopedEnvironment;

namespace {

// Runs the call and returns the text of the DiarizationError it throws, after checking the error's
// kind. A call that throws nothing yields "no error" without an expectation failing, which a
// caller sees by comparing the text. Exceptions of other types pass through to the test.
std::string failure(const std::function<void()>& call, DiarizationErrorKind kind)
{
    try {
        call();
    } catch (const DiarizationError& error) {
        EXPECT_EQ(error.kind(), kind) << error.what();
        return error.what();
    }
    return "no error";
}

// The program's own adapter against the tiny diarizer repository on a
// loopback hub, with private data and temporary folders.
class ZerrantDiarizerTest : public ::testing::Test {
protected:
    fs::path modelsFolder() const { return models.modelsFolder(); }
    // Counts messages by how they begin, so a test may give the whole line or just its fixed
    // start. The lock is the one the log sink takes, since messages can arrive while a diarizer is
    // working in another task.
    size_t logged(const std::string& prefix) const
    {
        std::lock_guard lock(mutex);
        return static_cast<size_t>(
            std::count_if(lines.begin(), lines.end(), [&](const std::string& line) { return line.starts_with(prefix); }));
    }
    fs::path writeWav(const std::string& name, const std::vector<float>& samples)
    {
        const auto path = audio.path() / name;
        platform::writeAudioFile(path, platform::AudioBuffer::mono(16000, samples), {"pcm_s16le", 0, "wav"});
        return path;
    }
    // Compares with the recording's three turns: 0 to 6 s and 12 to 16 s by speaker 0, 6 to 12 s
    // by speaker 1. Speaker numbers must match exactly, while times may be off by 20/589, about
    // 0.034 s. The size check returns from this helper only, before the loop could index past a
    // short result; the calling test goes on.
    static void expectTwoSpeakerTimeline(const std::vector<DiarizationSegment>& segments)
    {
        const double twoFrames = 2 * 10.0 / 589;
        const DiarizationSegment expected[] = {{0, 6, 0}, {6, 12, 1}, {12, 16, 0}};
        ASSERT_EQ(segments.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_NEAR(segments[i].startSec, expected[i].startSec, twoFrames) << i;
            EXPECT_NEAR(segments[i].endSec, expected[i].endSec, twoFrames) << i;
            EXPECT_EQ(segments[i].speakerLocalID, expected[i].speakerLocalID) << i;
        }
    }

    // The order of these members matters. The hub reference binds into models, TMPDIR is set from
    // a folder that must exist by then, and the sink comes last so that it is destroyed before the
    // mutex and the lines it writes to.
    test::TinyDiarizerHub models;
    platform::testsupport::LoopbackHub& hub = models.hub;
    platform::testsupport::TemporaryFolder audio;
    platform::testsupport::TemporaryFolder temporary;
    ScopedEnvironment tmpdir{"TMPDIR", temporary.path().string()};
    mutable std::mutex mutex;
    std::vector<std::string> lines;
    platform::ScopedLogSink sink{[this](const platform::LogRecord& record) {
        std::lock_guard lock(mutex);
        lines.push_back(record.message);
    }};
};

} // namespace

TEST(ZerrantDiarizerSegments, SortedByStartWithLocalSpeakerNumbers)
{
    using zerrant::TimedSpeakerSegment;
    // Covers the label forms: "S10" becomes 9 and "S2" becomes 1, one less than the number. "S0",
    // a bare "S", another letter and a non-number all become 0, so no label gives a negative
    // speaker.
    const std::vector<TimedSpeakerSegment> timed = {
        TimedSpeakerSegment("S10", {}, 12.5F, 13.1F, 1.0F),
        TimedSpeakerSegment("S1", {}, 3.0F, 4.3F, 1.0F),
        TimedSpeakerSegment("S2", {}, 7.25F, 9.7F, 1.0F),
        TimedSpeakerSegment("S0", {}, 3.0F, 3.5F, 1.0F),
        TimedSpeakerSegment("S", {}, 20.0F, 21.0F, 1.0F),
        TimedSpeakerSegment("A3", {}, 22.0F, 23.0F, 1.0F),
        TimedSpeakerSegment("Sx", {}, 24.0F, 25.0F, 1.0F),
    };
    // The ends are widened from float, because 4.3F as a double is not the double 4.3 and the
    // comparison is exact. Values such as 3.5 and 7.25 are the same in both types and can be
    // written plainly.
    const std::vector<DiarizationSegment> expected = {
        {3.0, static_cast<double>(4.3F), 0},
        {3.0, 3.5, 0}, // equal starts keep their order
        {7.25, static_cast<double>(9.7F), 1},
        {12.5, static_cast<double>(13.1F), 9},
        {20.0, 21.0, 0},
        {22.0, 23.0, 0},
        {24.0, 25.0, 0},
    };
    EXPECT_EQ(ZerrantDiarizer::segments(timed), expected);
    EXPECT_TRUE(ZerrantDiarizer::segments({}).empty());
}

TEST(ZerrantDiarizerConfiguration, BoundsWithoutAFixedCount)
{
    struct Case {
        std::optional<int64_t> min, max;
    };
    // A minimum alone, a maximum alone, and both: a bound left out must stay unset rather than
    // take a value.
    const Case cases[] = {{2, std::nullopt}, {std::nullopt, 4}, {2, 4}};
    for (const auto& [min, max] : cases) {
        const auto config = ZerrantDiarizer::configuration(min, max);
        EXPECT_EQ(config.clustering.minSpeakers, min);
        EXPECT_EQ(config.clustering.maxSpeakers, max);
        EXPECT_FALSE(config.clustering.numSpeakers);
        // With the clustering part put back to its default, the whole must equal the default
        // configuration, which shows that the bounds change nothing outside clustering.
        auto rest = config;
        rest.clustering = zerrant::OfflineDiarizerConfig::defaultConfig().clustering;
        EXPECT_EQ(rest, zerrant::OfflineDiarizerConfig::defaultConfig());
    }
}

TEST_F(ZerrantDiarizerTest, DownloadsOnceThenDiarizesFromTheCache)
{
    const auto files = tiny::writeTwoSpeakerFiles(audio.path());
    ZerrantDiarizer diarizer;
    DiarizationEngine& engine = diarizer;
    // Called through the base interface, as the program's engines are, and with nothing prepared:
    // the first call has to fetch the models itself.
    expectTwoSpeakerTimeline(engine.diarize(files.wav, std::nullopt, std::nullopt));
    EXPECT_TRUE(fs::exists(modelsFolder() / "speaker-diarization" / "Embedding.mlmodelc" / "model.pt"));
    EXPECT_EQ(hub.fileRequests(tiny::repositoryId, "Segmentation.mlmodelc/model.pt"), 1u);
    EXPECT_TRUE(diarizer.modelsReady());

    // The count is taken after the first run, so an equal count later proves that neither the
    // second call nor the bounded diarizer went to the hub.
    const auto requests = hub.requestCount();
    std::vector<int64_t> chunks;
    expectTwoSpeakerTimeline(diarizer.diarize(files.m4a, std::nullopt, std::nullopt, [&](int64_t done, int64_t) { chunks.push_back(done); }));
    EXPECT_EQ(hub.requestCount(), requests);
    EXPECT_GE(chunks.size(), 9u);
    // One load for two calls: the second call reused the models in memory and did not even read
    // them again from disk.
    EXPECT_EQ(logged("Offline diarizer models loaded from " + modelsFolder().string()), 1u);
    // TMPDIR points to this folder, so a converted copy of the m4a left behind would show here.
    EXPECT_TRUE(fs::is_empty(temporary.path()));

    // Bounds: a manager of the call's own, prepared from the cache; the shared one is untouched.
    ZerrantDiarizer bounded;
    expectTwoSpeakerTimeline(bounded.diarize(files.wav, 2, std::nullopt));
    // Still not ready after a successful run, because the bounded call did not fill the diarizer's
    // shared models.
    EXPECT_FALSE(bounded.modelsReady());
    EXPECT_EQ(hub.requestCount(), requests);
    EXPECT_THROW(bounded.startStreaming(std::nullopt, std::nullopt), DiarizationError);
}

TEST_F(ZerrantDiarizerTest, PreparingThroughTheEngineReportsTheDownloadInHundredths)
{
    ZerrantDiarizer diarizer;
    DiarizationEngine& engine = diarizer;
    // Guards the reports should progress arrive from another thread. It hides the fixture's mutex
    // of the same name, which belongs to the log lines.
    std::mutex mutex;
    std::vector<std::pair<int64_t, int64_t>> reports;
    engine.prepare([&](int64_t done, int64_t total) {
        std::lock_guard lock(mutex);
        reports.emplace_back(done, total);
    });
    EXPECT_TRUE(diarizer.modelsReady());
    EXPECT_EQ(hub.fileRequests(tiny::repositoryId, "Segmentation.mlmodelc/model.pt"), 1u);
    ASSERT_FALSE(reports.empty());
    // The order of the reports is not checked, just that each lies within 0 to 100 and that the
    // highest reaches 100.
    int64_t most = 0;
    for (const auto& [done, total] : reports) {
        EXPECT_EQ(total, 100);
        EXPECT_GE(done, 0);
        EXPECT_LE(done, 100);
        most = std::max(most, done);
    }
    EXPECT_EQ(most, 100);

    // Prepared: a second preparation fetches and reports nothing.
    const auto requests = hub.requestCount();
    // Emptied first, so that anything found afterwards can only come from the second preparation.
    reports.clear();
    engine.prepare([&](int64_t done, int64_t total) { reports.emplace_back(done, total); });
    EXPECT_EQ(hub.requestCount(), requests);
    EXPECT_TRUE(reports.empty());
}

TEST_F(ZerrantDiarizerTest, FailuresAreTheEnginesErrors)
{
    // 18 s at 16 kHz, 288,000 zero samples: a valid file that gets through loading and fails only
    // for want of speech.
    const auto silence = writeWav("silence.wav", std::vector<float>(18 * 16000, 0.0F));
    ZerrantDiarizer diarizer;
    {
        // The hook lives to the end of this block. The diarize call after it needs the hub again,
        // and uses the same diarizer to show that a failed preparation can be tried anew.
        auto refuse = std::make_shared<platform::testsupport::RefuseEveryRequest>();
        platform::testsupport::ScopedRequestHook scope(refuse);
        failure([&] { diarizer.prepare({}); }, DiarizationErrorKind::modelLoadFailed);
        EXPECT_FALSE(diarizer.modelsReady());
    }
    EXPECT_EQ(failure([&] { diarizer.diarize(silence, std::nullopt, std::nullopt); }, DiarizationErrorKind::inferenceFailed),
        "No speech detected in audio");
    // The models were loaded before the silence was rejected, and a failed inference does not
    // throw them away.
    EXPECT_TRUE(diarizer.modelsReady());
    EXPECT_NE(failure([&] { diarizer.diarize(audio.path() / "missing.wav", std::nullopt, std::nullopt); },
                  DiarizationErrorKind::inferenceFailed),
        "no error");
}

TEST_F(ZerrantDiarizerTest, DiarizesWithThePublicCheckpointsWhereTheRegistryHasNoRunnableModels)
{
    const std::string publicRepository = zerrant::OfflineDiarizerCheckpoints::repository;
    // Taking the tiny repository away leaves the public checkpoints as the one source that can
    // serve the models.
    hub.remove(tiny::repositoryId);
    hub.addFolder(publicRepository, platform::testsupport::DiarizerCheckpointFiles::repository());
    const auto files = tiny::writeTwoSpeakerFiles(audio.path());
    ZerrantDiarizer diarizer;
    const auto segments = diarizer.diarize(files.wav, std::nullopt, std::nullopt);
    EXPECT_FALSE(segments.empty());
    EXPECT_TRUE(diarizer.modelsReady());
    for (const auto& path : platform::DiarizerCheckpoint::Files::repositoryPaths())
        EXPECT_EQ(hub.fileRequests(publicRepository, path), 1u) << path;
    // The checks above are expectations, not assertions, so a mismatch among them still lets this
    // removal run.
    fs::remove_all(zerrant::OfflineDiarizerCheckpoints::localFolder());
}

TEST_F(ZerrantDiarizerTest, AGatedSpeakerModelRepositoryIsALoadFailureThatSaysWhatToDo)
{
    // The registry has no runnable folders, and the Hub serves the public
    // models only to an account that accepted their conditions.
    hub.remove(tiny::repositoryId);
    hub.setListingStatus(403);
    // The loopback server plays the Hub itself, where the token may go.
    const platform::testsupport::ScopedEnvironment endpoint("HF_ENDPOINT", hub.baseUrl());
    // The fixture has unset the token variables of the environment, so the key stored here is the
    // token the requests are expected to carry.
    auto keys = std::make_shared<platform::InMemoryKeyStore>();
    keys->save("hf_stored", ApiKeyStore::defaultService, ApiKeyStore::hubTokenAccount);
    const platform::testsupport::ScopedTokenSource noTokenLeft;
    ApiKeyStore(keys).serveHubToken();
    ZerrantDiarizer diarizer;
    const auto text = failure([&] { diarizer.prepare({}); }, DiarizationErrorKind::modelLoadFailed);
    EXPECT_NE(text.find("accept the conditions of the repository"), std::string::npos) << text;
    EXPECT_NE(text.find("the Hub refused the access token given"), std::string::npos) << text;
    // The message may say that a token was refused but must not contain the token itself, since
    // such text can end up on screen or in a log.
    EXPECT_EQ(text.find("hf_stored"), std::string::npos) << text;
    EXPECT_FALSE(diarizer.modelsReady());
    // The stored token went to the Hub as a bearer token.
    const auto requests = hub.requests();
    EXPECT_TRUE(std::any_of(requests.begin(), requests.end(), [](const auto& request) {
        return request.headers.value("Authorization") == std::optional<std::string>("Bearer hf_stored");
    }));
}

TEST_F(ZerrantDiarizerTest, OverlappingCallsTakeTurns)
{
    const auto files = tiny::writeTwoSpeakerFiles(audio.path());
    ZerrantDiarizer diarizer;
    std::vector<DiarizationSegment> first;
    std::vector<DiarizationSegment> second;
    {
        // Neither call finds the models prepared, so they also compete for the first load. The
        // results are read only after both waits, which also pass on an exception thrown in a
        // task.
        platform::Task a([&] { first = diarizer.diarize(files.wav, std::nullopt, std::nullopt); });
        platform::Task b([&] { second = diarizer.diarize(files.m4a, std::nullopt, std::nullopt); });
        a.wait();
        b.wait();
    }
    expectTwoSpeakerTimeline(first);
    expectTwoSpeakerTimeline(second);
    // A single load line means the later call used the models the earlier one had loaded.
    EXPECT_EQ(logged("Offline diarizer models loaded from "), 1u);
}

TEST_F(ZerrantDiarizerTest, CancellationStopsARunAndAWaitingCall)
{
    // Ten minutes with 20 s tones starting every 25 s: 300 Hz from 0 to 20 s, 3000 Hz from 25 to
    // 45 s, and so on. The last of the 24 starts at 575 s, as one at 600 s would run past the end.
    std::vector<float> long_(600 * 16000, 0.0F);
    for (double t = 0; t + 20 <= 600; t += 25)
        tiny::addTone(long_, static_cast<int64_t>(t / 25) % 2 == 0 ? 300.0 : 3000.0, t, t + 20);
    const auto tenMinutes = writeWav("ten-minutes.wav", long_);
    const auto files = tiny::writeTwoSpeakerFiles(audio.path());
    ZerrantDiarizer diarizer;
    // Prepared beforehand, so that the second call waits for the adapter and not for a download.
    diarizer.prepare({});

    // While the long run holds the adapter, a second call waits; cancelling
    // that wait ends it, and then the run itself is cancelled at chunk 3.
    std::atomic<bool> running{false};
    std::atomic<bool> release{false};
    std::atomic<int64_t> lastChunk{0};
    // The callback needs its own task to cancel it, yet the task does not exist while its lambda
    // is being written. The pointer is set right after construction, and the callback reads it
    // only once release is true, which comes later still.
    std::atomic<platform::Task*> longTask{nullptr};
    platform::Task run([&] {
        diarizer.diarize(tenMinutes, std::nullopt, std::nullopt, [&](int64_t done, int64_t) {
            lastChunk = done;
            if (done == 3) {
                running = true;
                // Spinning inside the progress callback keeps the run in the middle of its work,
                // and so the adapter taken, until the test has finished with the waiting call.
                while (!release)
                    std::this_thread::yield();
                longTask.load()->cancel();
            }
        });
    });
    longTask = &run;
    while (!running)
        std::this_thread::yield();
    platform::Task waiting([&] { diarizer.diarize(files.wav, std::nullopt, std::nullopt); });
    waiting.cancel();
    EXPECT_THROW(waiting.wait(), platform::CancellationError);
    release = true;
    EXPECT_THROW(run.wait(), platform::CancellationError);
    // Work already under way may report a few more chunks after the cancel at chunk 3, so the
    // limit leaves room while still ruling out a run to the end.
    EXPECT_LE(lastChunk.load(), 32);
    EXPECT_TRUE(fs::is_empty(temporary.path()));

    // The adapter is free again.
    expectTwoSpeakerTimeline(diarizer.diarize(files.wav, std::nullopt, std::nullopt));
}
