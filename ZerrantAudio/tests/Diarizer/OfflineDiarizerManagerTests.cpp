/*
 * Runs the whole offline diarizer on tiny models served by a loopback hub, from downloading and
 * repairing the model cache to the finished speaker timeline. Models get into a manager through
 * prepareModels() or initialize(), and process() then runs a segmentation and an embedding stage
 * at the same time before it builds segments and a speaker database. The tests watch this from
 * outside, through hub request counts, captured log lines, progress calls and a redirected
 * temporary folder. Request and log counts add up over a test, so later expectations are running
 * totals.
 */
#include "ZerrantAudio/Diarizer/Offline/OfflineDiarizationError.h"
#include "ZerrantAudio/Diarizer/Offline/OfflineDiarizerManager.h"
#include "OfflineDiarizerHubTest.h"
#include "ZerrantAudio/Models/ModelRegistry.h"
#include "ZerrantAudio/Testing/OfflineDiarizerTinyModels.h"

#include "Platform/Audio/AudioFileWriter.h"
#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Concurrency/Task.h"
#include "Platform/Files/AtomicFile.h"
#include "Platform/Hub/Testing/LoopbackHub.h"
#include "Platform/Log/Logging.h"
#include "Platform/ML/ModelThreads.h"
#include "Platform/ML/PredictionObserver.h"
#include "Platform/Net/Testing/RefuseEveryRequest.h"
#include "Platform/Net/Testing/ScopedRequestHook.h"
#include "Platform/Testing/ScopedEnvironment.h"
#include "Platform/Testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <mutex>
#include <pthread.h>

using namespace zerrant;
namespace fs = std::filesystem;
namespace diarizerTiny = zerrant::testsupport::OfflineDiarizerTinyModels;
using platform::testsupport::ScopedEnvironment;

namespace {

const std::string kRepo = diarizerTiny::repositoryId;
const char* const kFiles[] = {"Segmentation.mlmodelc/model.pt", "FBank.mlmodelc/model.pt", "Embedding.mlmodelc/model.pt",
    "PldaRho.mlmodelc/model.pt", "plda-parameters.json"};

// Alternating voices of 20 s each with 5 s of silence between, 16 kHz mono.
std::vector<float> alternatingVoices(double seconds)
{
    // The buffer starts silent and a tone is added only where its full 20 s fit. For 60 s that
    // gives 300 Hz at 0-20 s and 3000 Hz at 25-45 s; a third would end at 70 s, so the remainder
    // stays silent.
    std::vector<float> samples(static_cast<size_t>(seconds * 16000), 0.0F);
    for (double t = 0; t + 20 <= seconds; t += 25)
        diarizerTiny::addTone(samples, static_cast<int64_t>(t / 25) % 2 == 0 ? 300.0 : 3000.0, t, t + 20);
    return samples;
}

// Adds a folder for input audio and a private TMPDIR to the hub fixture. Keeping the two apart
// lets a test demand that the temporary folder is empty after a run.
class OfflineDiarizerManagerTest : public testsupport::OfflineDiarizerHubTest {
protected:
    // A manager holding the tiny models of a private folder.
    OfflineDiarizerManager preparedManager(const OfflineDiarizerConfig& config = {})
    {
        // The first call in a test downloads into the models folder; a further manager made in the
        // same test finds the cache already filled.
        OfflineDiarizerManager manager(config);
        manager.prepareModels(models.path());
        return manager;
    }
    fs::path writeWav(const std::string& name, const std::vector<float>& samples)
    {
        const auto path = audio.path() / name;
        platform::writeAudioFile(path, platform::AudioBuffer::mono(16000, samples), {"pcm_s16le", 0, "wav"});
        return path;
    }

    platform::testsupport::TemporaryFolder audio;
    // Must be declared before tmpdir, whose initializer reads this path. Members are destroyed in
    // reverse order, so the environment guard also goes before the folder it points to.
    platform::testsupport::TemporaryFolder temporary;
    ScopedEnvironment tmpdir{"TMPDIR", temporary.path().string()};
};

} // namespace

TEST_F(OfflineDiarizerManagerTest, BothFixturesGiveTheTwoSpeakerTimeline)
{
    auto manager = preparedManager();
    const auto files = diarizerTiny::writeTwoSpeakerFiles(audio.path());
    // One manager handles both files in turn, so this also shows that speaker numbering starts
    // again at S1 for each call.
    for (const auto& file : {files.wav, files.m4a}) {
        SCOPED_TRACE(file.filename().string());
        std::vector<std::pair<int64_t, int64_t>> progress;
        const auto result = manager.process(file, [&](int64_t done, int64_t estimate) { progress.emplace_back(done, estimate); });

        // A 10 s window has 589 frames, so one frame is about 17 ms and the allowed error about 34
        // ms.
        const double twoFrames = 2 * 10.0 / 589;
        struct Expected {
            const char* speaker;
            double start, end;
        };
        const Expected expected[] = {{"S1", 0, 6}, {"S2", 6, 12}, {"S1", 12, 16}};
        // Asserted, not just expected, because the loop below indexes three segments.
        ASSERT_EQ(result.segments.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            const auto& segment = result.segments[i];
            EXPECT_EQ(segment.speakerId, expected[i].speaker) << i;
            EXPECT_NEAR(segment.startTimeSeconds, expected[i].start, twoFrames) << i;
            EXPECT_NEAR(segment.endTimeSeconds, expected[i].end, twoFrames) << i;
            EXPECT_GE(segment.endTimeSeconds - segment.startTimeSeconds, 1.0F);
            if (i > 0) {
                // Segments may touch but not overlap or run backwards.
                EXPECT_GE(segment.startTimeSeconds, result.segments[i - 1].endTimeSeconds);
            }
        }
        ASSERT_TRUE(result.speakerDatabase);
        EXPECT_EQ(result.speakerDatabase->size(), 2u);
        EXPECT_TRUE(result.speakerDatabase->contains("S1") && result.speakerDatabase->contains("S2"));

        // 18 s in windows of 10 s every 2 s: 9 chunks (the AAC file's padding
        // may add one), announced in order against the estimate.
        const int64_t chunks = file == files.wav ? 9 : static_cast<int64_t>(progress.size());
        // For the WAV file the count is fixed at 9, from 288000 samples in steps of 32000. For the
        // other file it is taken from the calls themselves, so this lower bound and the loop's
        // match between estimate and final count do the checking.
        ASSERT_GE(chunks, 9);
        ASSERT_EQ(static_cast<int64_t>(progress.size()), chunks);
        for (size_t i = 0; i < progress.size(); ++i)
            EXPECT_EQ(progress[i], std::make_pair(static_cast<int64_t>(i + 1), chunks));
        ASSERT_TRUE(result.timings);
        EXPECT_GT(result.timings->audioLoadingSeconds, 0.0);
        EXPECT_GE(result.timings->postProcessingSeconds, 0.0);
        // TMPDIR points here, so anything process() leaves behind after either file shows up.
        EXPECT_TRUE(fs::is_empty(temporary.path()));
    }
}

// The two stages predict at the same time: together they take the process's
// model threads, not a full pool each.
TEST_F(OfflineDiarizerManagerTest, TheStagesShareTheModelThreads)
{
    // The observer lambda captures nothing, so what it writes to has static storage. That storage
    // outlives one run of the test, hence the clear() before use.
    static std::mutex mutex;
    static std::map<std::string, std::vector<int>> threadsByStage;
    threadsByStage.clear();
    // The thread count is a process-wide setting, so it is saved here and put back at the end for
    // the tests that follow. Six splits evenly into three per stage.
    const int processThreads = platform::modelThreadCount();
    platform::setModelThreadCount(6);
    auto manager = preparedManager();
    platform::setPredictionObserver([](auto, auto) {
        // Linux thread names hold at most 15 characters plus the terminator. That is why the
        // buffer has 16 bytes and the keys looked up below are cut off in the middle of a word.
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        // Read on the predicting thread, so it yields the share that applies to that stage, not
        // the process total.
        const int threads = platform::modelThreadCount();
        // Both stages predict concurrently and call the observer from their own threads.
        std::lock_guard lock(mutex);
        threadsByStage[name].push_back(threads);
    });
    manager.process(writeWav("voices.wav", alternatingVoices(60)));
    // Removed as soon as the run is over, so later predictions do not add to the map while it is
    // read without the lock.
    platform::setPredictionObserver(nullptr);
    const int afterwards = platform::modelThreadCount();
    platform::setModelThreadCount(processThreads);

    // operator[] creates an empty list for an unknown name, so the two emptiness checks are what
    // catch a renamed stage thread; without them the loops would pass with nothing to test.
    const auto& segmentation = threadsByStage["OfflineSegmenta"];
    const auto& embedding = threadsByStage["OfflineEmbeddin"];
    ASSERT_FALSE(segmentation.empty());
    ASSERT_FALSE(embedding.empty());
    // The embedding stage outlives the segmentation and then takes all six.
    for (const int threads : segmentation)
        EXPECT_EQ(threads, 3);
    for (const int threads : embedding)
        EXPECT_TRUE(threads == 3 || threads == 6) << threads;
    // process() must leave the process-wide count as it found it.
    EXPECT_EQ(afterwards, 6);
}

TEST_F(OfflineDiarizerManagerTest, PreparationDownloadsOnlyWhatTheCacheLacks)
{
    OfflineDiarizerManager first;
    first.prepareModels(models.path());
    for (const char* file : kFiles)
        EXPECT_EQ(hub.fileRequests(kRepo, file), 1u) << file;
    EXPECT_EQ(logged("Offline diarizer models loaded from " + models.path().string()), 1u);
    EXPECT_EQ(logged("Embedding stack prewarmed in "), 1u);
    // The same manager already holds its models, so this call ends before it even looks at the
    // cache.
    first.prepareModels(models.path());
    EXPECT_EQ(logged("Offline diarizer models already prepared; skipping load"), 1u);

    {
        // A complete cache: nothing is asked, whatever the network would say;
        // a relative spelling of the folder reaches the same cache.
        auto refuse = std::make_shared<platform::testsupport::RefuseEveryRequest>();
        // The hook lasts only for this block; the repair further down needs to reach the hub
        // again.
        platform::testsupport::ScopedRequestHook scope(refuse);
        OfflineDiarizerManager warm;
        // The folder "x" is never created, so the path has to be normalised as text; the file
        // system could not resolve it.
        warm.prepareModels(models.path() / "x" / "..");
        EXPECT_TRUE(warm.models());
        EXPECT_EQ(refuse->asked, 0);
    }

    // A damaged model is fetched exactly once more, by one repair in all.
    platform::writeFileAtomically(repoFolder() / "Embedding.mlmodelc" / "model.pt", std::string("not a module"));
    // A new manager is needed, since the first one would skip loading and never notice the damage.
    OfflineDiarizerManager repaired;
    repaired.prepareModels(models.path());
    EXPECT_TRUE(repaired.models());
    EXPECT_EQ(hub.fileRequests(kRepo, "Embedding.mlmodelc/model.pt"), 2u);
    // The undamaged segmentation model is fetched again as well, because a repair replaces the
    // whole repository folder and not just the broken file.
    EXPECT_EQ(hub.fileRequests(kRepo, "Segmentation.mlmodelc/model.pt"), 2u);

    // A forced reload fetches the repository again.
    repaired.prepareModels(models.path(), true);
    // Force overrides both the models already held and the intact cache, giving the third request.
    EXPECT_EQ(hub.fileRequests(kRepo, "Embedding.mlmodelc/model.pt"), 3u);
}

TEST_F(OfflineDiarizerManagerTest, APreparationThatCannotLoadKeepsItsModelsAndTheCache)
{
    // Refused requests are no damage: no purge, no fallback, the error passes on.
    auto refuse = std::make_shared<platform::testsupport::RefuseEveryRequest>();
    // Stays in place to the end of the test, so the cancelled preparation below cannot reach the
    // hub either.
    platform::testsupport::ScopedRequestHook scope(refuse);
    OfflineDiarizerManager manager;
    EXPECT_ANY_THROW(manager.prepareModels(models.path()));
    EXPECT_FALSE(manager.models());
    EXPECT_EQ(logged("Initial offline diarizer model load failed: "), 1u);
    EXPECT_EQ(logged("Attempting fallback download and compilation"), 0u);
    const int asked = refuse->asked;
    // Shows that the failure came from a refused request and not from something before the network
    // was tried.
    EXPECT_GT(asked, 0);

    // A cancelled preparation neither purges nor retries.
    fs::create_directories(repoFolder());
    // A marker inside the repository folder: a purge would remove it, so its survival proves that
    // none took place.
    platform::writeFileAtomically(repoFolder() / "kept", std::string("x"));
    platform::Task task([&] {
        // The task cancels its own token before preparing, so the cancellation is pending on entry
        // and the outcome does not depend on timing.
        platform::currentCancellationToken().cancel();
        manager.prepareModels(models.path());
    });
    EXPECT_THROW(task.wait(), platform::CancellationError);
    EXPECT_TRUE(fs::exists(repoFolder() / "kept"));
    EXPECT_EQ(logged("Attempting fallback download and compilation"), 0u);
}

TEST_F(OfflineDiarizerManagerTest, CancellingFromTheProgressHandlerStopsBothStages)
{
    auto manager = preparedManager();
    // 600 s in steps of 2 s make 300 chunks, so cancelling at the third leaves nearly all the work
    // undone.
    const auto tenMinutes = writeWav("ten-minutes.wav", alternatingVoices(600));
    // The task can start before its address is stored here. The handler therefore waits for a
    // non-null pointer before it cancels; without the wait it could dereference null.
    std::atomic<platform::Task*> self{nullptr};
    std::atomic<int64_t> lastChunk{0};
    std::atomic<int64_t> calls{0};
    platform::Task task([&] {
        manager.process(tenMinutes, [&](int64_t done, int64_t estimate) {
            EXPECT_EQ(estimate, 300);
            ++calls;
            lastChunk = done;
            if (done == 3) {
                while (!self.load())
                    std::this_thread::yield();
                self.load()->cancel();
            }
        });
    });
    self = &task;
    EXPECT_THROW(task.wait(), platform::CancellationError);
    // The chunks of the batch in hand may still be handed over; no later batch runs.
    const auto callsAtReturn = calls.load();
    EXPECT_LE(lastChunk.load(), 32);
    // Gives a stage that wrongly outlived wait() time to report another chunk, which the next line
    // would detect.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(calls.load(), callsAtReturn);
    EXPECT_TRUE(fs::is_empty(temporary.path()));

    // The manager is fine for the next call.
    const auto files = diarizerTiny::writeTwoSpeakerFiles(audio.path());
    EXPECT_EQ(manager.process(files.wav).segments.size(), 3u);
}

TEST_F(OfflineDiarizerManagerTest, AFailingStageStopsTheOtherAndItsErrorPassesOn)
{
    // The projection answers one row short: extraction fails on its first batch.
    auto manager = preparedManager();
    // A copy of the loaded set, so only the projection model is exchanged and the others stay as
    // prepared.
    auto loaded = *manager.models();
    loaded.pldaRhoModel = platform::CompiledModel::load(diarizerTiny::writePldaRho(audio.path() / "short", true));
    manager.initialize(loaded);
    // Atomic because the handler may run on a stage's thread while the test thread reads the value
    // afterwards.
    std::atomic<int64_t> lastChunk{0};
    try {
        manager.process(alternatingVoices(600), [&](int64_t done, int64_t) { lastChunk = done; });
        ADD_FAILURE() << "no error";
    } catch (const OfflineDiarizationError& error) {
        EXPECT_EQ(error.kind(), OfflineDiarizationError::Kind::processingFailed) << error.what();
    }
    // The full run would report 300 chunks; stopping short shows that the embedding failure also
    // ended segmentation.
    EXPECT_LT(lastChunk.load(), 300);

    // Silence: both stages run, nothing is found.
    auto silent = preparedManager();
    try {
        silent.process(std::vector<float>(18 * 16000, 0.0F));
        ADD_FAILURE() << "no error";
    } catch (const OfflineDiarizationError& error) {
        EXPECT_STREQ(error.what(), "No speech detected in audio");
    }
    // Counts cover both runs of this test. A single completion line therefore means the silent run
    // finished segmentation and the failed run never did.
    EXPECT_EQ(logged("Segmentation completed in "), 1u);
    EXPECT_EQ(logged("Embedding extraction produced 0 vectors in "), 1u);
}

// The diarizer runs its embedding model frozen for inference; the model as
// loaded gives the same run, the short last window and every number of
// masks per prediction included.
TEST_F(OfflineDiarizerManagerTest, FrozenModelsGiveTheSameRunAsTheLoadedOnes)
{
    auto frozen = preparedManager();
    // This local name hides the fixture's models folder for the rest of the test.
    const auto& models = *frozen.models();
    EXPECT_FALSE(models.segmentationModel.configuration().optimizesForInference);
    EXPECT_TRUE(models.embeddingModel.configuration().optimizesForInference);
    auto loaded = models;
    // Loaded from the same location but with the default configuration, so the two managers differ
    // only in how the embedding model is optimised.
    loaded.embeddingModel = platform::CompiledModel::load(models.embeddingModel.url());
    OfflineDiarizerManager plain;
    plain.initialize(loaded);

    // 83.3 s is no multiple of the 2 s step: the 42nd window starts at 82 s and has only 1.3 s of
    // audio.
    auto samples = alternatingVoices(83.3);
    diarizerTiny::addTone(samples, 300.0, 30.0, 36.0); // both voices at once: windows of several masks
    const auto a = frozen.process(samples);
    const auto b = plain.process(samples);
    ASSERT_EQ(a.segments.size(), b.segments.size());
    ASSERT_GE(a.segments.size(), 4u);
    // Compares relative to the larger value, with a floor of 1e-3 so that entries near zero are
    // not held to an impossibly small difference. Near 0.5 about 5e-5 is allowed; near zero it is
    // 1e-7.
    const auto close = [](const std::vector<float>& x, const std::vector<float>& y) {
        if (x.size() != y.size())
            return false;
        for (size_t i = 0; i < x.size(); ++i)
            if (std::abs(x[i] - y[i]) > 1e-4F * std::max({std::abs(x[i]), std::abs(y[i]), 1e-3F}))
                return false;
        return true;
    };
    for (size_t i = 0; i < a.segments.size(); ++i) {
        EXPECT_EQ(a.segments[i].speakerId, b.segments[i].speakerId) << i;
        // Times must match exactly, unlike the embeddings, because both managers use the same
        // segmentation model.
        EXPECT_EQ(a.segments[i].startTimeSeconds, b.segments[i].startTimeSeconds) << i;
        EXPECT_EQ(a.segments[i].endTimeSeconds, b.segments[i].endTimeSeconds) << i;
        EXPECT_TRUE(close(a.segments[i].embedding, b.segments[i].embedding)) << i;
    }
    ASSERT_TRUE(a.speakerDatabase && b.speakerDatabase);
    ASSERT_EQ(a.speakerDatabase->size(), b.speakerDatabase->size());
    for (const auto& [speaker, embedding] : *a.speakerDatabase)
        EXPECT_TRUE(b.speakerDatabase->contains(speaker) && close(embedding, b.speakerDatabase->at(speaker))) << speaker;
}

TEST(OfflineDiarizerChunkEstimate, WindowsOfTheConfiguredStep)
{
    const OfflineDiarizerConfig config;
    // The estimate is samples divided by the 32000-sample step, rounded up, and at least 1. So
    // 32001 samples give 2, and no samples still give 1.
    const std::pair<int64_t, int64_t> cases[] = {{0, 1}, {1, 1}, {32000, 1}, {32001, 2}, {288000, 9}, {9600000, 300}};
    for (const auto& [samples, chunks] : cases)
        EXPECT_EQ(OfflineDiarizerManager::estimatedChunkCount(config, samples), chunks) << samples;
}
