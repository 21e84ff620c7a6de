/*
 * Runs the transcription of long audio, from samples or a file to text and timings, on tiny
 * scripted models whose output is known beforehand. A frame's level picks a row of the joint
 * network, and that row emits a known token. Expected text and times come from the same list of
 * frames, so a token lost or doubled where windows overlap shows up. An observer counts
 * predictions and runs a hook set by the test, which places failures and cancellations at a chosen
 * moment. These globals are shared by tests and workers, so the fixture resets them around each
 * test.
 */
#include "ZerrantAudio/ASR/Parakeet/AsrManager.h"
#include "ZerrantAudio/ASR/Parakeet/ChunkProcessor.h"
#include "ZerrantAudio/Models/ModelNames.h"
#include "ZerrantAudio/Shared/ASRError.h"
#include "ZerrantAudio/Testing/ParakeetDecoderTinyModels.h"
#include "ZerrantAudio/Testing/ParakeetModelSetTinyModels.h"

#include "Platform/Audio/AudioFileWriter.h"
#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Concurrency/CancellationToken.h"
#include "Platform/Files/TemporaryFolder.h"
#include "Platform/Log/Logging.h"
#include "Platform/ML/PredictionObserver.h"
#include "Platform/Testing/ScopedEnvironment.h"
#include "Platform/Testing/ThrownError.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <latch>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

namespace zerrant::chunk_end_to_end_tests {
namespace {

namespace fs = std::filesystem;
namespace decoders = testsupport::ParakeetDecoderTinyModels;
namespace frontEnds = testsupport::ParakeetModelSetTinyModels;

constexpr int64_t frame = 1280;
constexpr int64_t longSamples = 640000; // 40 s, 500 frames
// A frame's mean times this picks its script row; the codes fit an audio file's range.
constexpr float levelGain = 32;

// Token i (id 31 + i) at frame scriptedFrames[i]: some only in one window,
// some in both windows of an overlap, the last in the last 80 ms.
const std::vector<int64_t> scriptedFrames{3, 25, 50, 75, 100, 125, 150, 165, 170, 178, 184, 200, 250, 300, 325, 335, 340,
    380, 450, 499};
constexpr int64_t firstTokenId = 31;

std::string pieceOf(size_t i) { return "▁w" + std::to_string(i); }

std::string scriptVocabulary()
{
    // The object is opened here and closed in the return. Ids are quoted because JSON keys are
    // strings, as in "31": "▁w0".
    std::string json = R"({"0": "<unk>")";
    for (size_t i = 0; i < scriptedFrames.size(); ++i)
        json += ", \"" + std::to_string(firstTokenId + static_cast<int64_t>(i)) + "\": \"" + pieceOf(i) + "\"";
    return json + "}";
}

// The text expected from the first `frames` frames. For 37 frames the tokens at 3 and 25 count,
// giving "w0 w1"; for 187 it runs up to w10, whose frame is 184.
std::string scriptText(int64_t frames)
{
    std::string text;
    for (size_t i = 0; i < scriptedFrames.size(); ++i)
        if (scriptedFrames[i] < frames)
            text += (text.empty() ? "w" : " w") + std::to_string(i);
    return text;
}

// Row 0 is blank; row i + 1 emits token i.
std::vector<decoders::ScriptedFrame> scriptRows()
{
    std::vector<decoders::ScriptedFrame> rows(1);
    for (size_t i = 0; i < scriptedFrames.size(); ++i)
        rows.push_back({{{firstTokenId + static_cast<int64_t>(i)}}, 1});
    return rows;
}

// Silence with each scripted frame of the first `samples` at its token's level.
std::vector<float> scriptAudio(int64_t samples)
{
    std::vector<float> audio(static_cast<size_t>(samples), 0.0f);
    for (size_t i = 0; i < scriptedFrames.size(); ++i) {
        // Token 0 fills samples 3840 to 5119 with 1/32; times the gain of 32 that is 1, the row
        // that emits token 0. A scripted frame that the end would cut off is left silent.
        const int64_t begin = scriptedFrames[i] * frame;
        if (begin + frame <= samples)
            std::fill(audio.begin() + begin, audio.begin() + begin + frame, static_cast<float>(i + 1) / levelGain);
    }
    return audio;
}

// Takes the defaults but for concurrency, streaming, mel context and the last flag. Streaming and
// mel context stand in the other order in ASRConfig's constructor; as both are bool, a mix-up
// would compile.
ASRConfig configWith(int concurrency, bool melContext = true, bool streaming = true)
{
    const auto& d = ASRConfig::defaultConfig();
    return ASRConfig(d.sampleRate, d.tdtConfig, d.encoderHiddenSize, concurrency, streaming, d.streamingThreshold, melContext,
        false);
}

std::atomic<int> predictions{0};
std::mutex hookMutex;
std::function<void()> hook;

void countPrediction(std::chrono::steady_clock::time_point, std::chrono::steady_clock::time_point)
{
    // Counted before the hook runs, so a hook that reads the counter finds its own prediction
    // included.
    ++predictions;
    std::function<void()> current;
    {
        // The hook is copied under the lock but called without it, because hooks may block. With
        // the lock held, a first worker waiting for cancellation would keep the second from
        // reaching the hook that cancels.
        std::lock_guard lock(hookMutex);
        current = hook;
    }
    if (current)
        current();
}

// Blocks a worker after its prediction until its window is cancelled.
void holdUntilCancelled() { platform::currentCancellationToken().waitFor(std::chrono::seconds(60)); }

// The threads that ran predictions, and how many of them still exist.
std::mutex predictingMutex;
std::set<pid_t> predictingThreads;
void notePredictingThread()
{
    std::lock_guard lock(predictingMutex);
    // The kernel's thread id, since the entries under /proc/self/task are named after it.
    predictingThreads.insert(gettid());
}
// A joined thread's /proc entry goes only when the kernel reaps it, a moment
// after the join returned: give it that moment (at most a second).
int livingPredictingThreads()
{
    // The lock is held through the whole wait, so call this after the run has returned: a worker
    // noting itself meanwhile would be stuck.
    std::lock_guard lock(predictingMutex);
    const auto living = [] {
        return static_cast<int>(std::count_if(predictingThreads.begin(), predictingThreads.end(),
            [](pid_t tid) { return fs::exists("/proc/self/task/" + std::to_string(tid)); }));
    };
    for (int attempt = 0; attempt < 200 && living() > 0; ++attempt)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return living();
}

// Drains a progress stream; the error it ended with, if any, goes to `error`.
std::vector<double> drained(ProgressEmitter::Stream stream, std::exception_ptr* error = nullptr)
{
    std::vector<double> values;
    try {
        while (auto value = stream->receive())
            values.push_back(*value);
    } catch (...) {
        // Without an `error` pointer the exception passes on, so a stream that ends badly can't
        // pass for a short one. With one, the values received before the error are still returned.
        if (!error)
            throw;
        *error = std::current_exception();
    }
    return values;
}

// Reads of a sample source, and an optional failure from an offset on.
class WatchedSource : public AudioSampleSource {
public:
    explicit WatchedSource(std::vector<float> samples)
        : inner_(std::move(samples))
    {
    }
    int64_t sampleCount() const override { return inner_.sampleCount(); }
    // A read is noted before it may fail, so reads() lists the failing one too. The lock is
    // dropped before beforeFailing_ runs, as that may block.
    void copySamples(float* destination, int64_t offset, int64_t count) const override
    {
        {
            std::lock_guard lock(mutex_);
            reads_.push_back({offset, count});
        }
        if (failFrom_ && offset >= *failFrom_) {
            if (beforeFailing_)
                beforeFailing_();
            throw std::runtime_error("the recording's disk went away");
        }
        inner_.copySamples(destination, offset, count);
    }
    // Call this before the source is handed to the processor, since copySamples looks at both
    // fields without the lock. What counts is where a read starts, not where it ends.
    void failFrom(int64_t offset, std::function<void()> beforeFailing)
    {
        failFrom_ = offset;
        beforeFailing_ = std::move(beforeFailing);
    }
    std::vector<std::pair<int64_t, int64_t>> reads() const
    {
        std::lock_guard lock(mutex_);
        return reads_;
    }

private:
    ArrayAudioSampleSource inner_;
    std::optional<int64_t> failFrom_;
    std::function<void()> beforeFailing_;
    mutable std::mutex mutex_;
    mutable std::vector<std::pair<int64_t, int64_t>> reads_;
};

// The tiny v3 set scripted above; every prediction counted, every log line
// kept, temporary files in a folder of the test's own.
class LongAudioTranscription : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Built once for the suite, before any fixture object exists and so before TMPDIR is
        // redirected: these shared files don't show up in leftInTemporaryFolder.
        folder_ = new platform::TemporaryFolder;
        const fs::path parts = folder_->path() / "parts";
        frontEnds::Repository repository{scriptVocabulary()};
        repository.decoder = decoders::writePredictionNetwork(parts, 2);
        repository.joint = decoders::writeJoint(parts, scriptRows(), decoders::Joint::standard, 1024,
            blankId(AsrModelVersion::v3));
        const fs::path set = folder_->path() / folderName(AsrModelVersion::v3);
        frontEnds::writeRepository(AsrModelVersion::v3, set, repository);
        // The preprocessor written with the repository is swapped for one that understands the
        // coded levels. This has to happen before the models are loaded from the folder.
        fs::remove_all(set / std::string(ModelNames::ASR::preprocessorFile));
        frontEnds::writeCodedPreprocessor(set, levelGain);
        models_ = new AsrModels(AsrModels::load(set, std::nullopt, AsrModelVersion::v3));
        wav_ = new fs::path(folder_->path() / "long.wav");
        platform::writeAudioFile(*wav_, platform::AudioBuffer::mono(16000, scriptAudio(longSamples)), {"pcm_s16le", 0, "wav"});
    }
    static void TearDownTestSuite()
    {
        delete wav_;
        delete models_;
        delete folder_;
    }
    void SetUp() override
    {
        predictions = 0;
        {
            std::lock_guard lock(predictingMutex);
            predictingThreads.clear();
        }
        platform::setPredictionObserver(&countPrediction);
    }
    void TearDown() override
    {
        // The observer goes first, then the hook, which may refer to locals of a test body that
        // has ended.
        platform::setPredictionObserver(nullptr);
        std::lock_guard lock(hookMutex);
        hook = nullptr;
    }

    static void setHook(std::function<void()> f)
    {
        std::lock_guard lock(hookMutex);
        hook = std::move(f);
    }

    size_t logged(const std::string& line) const
    {
        std::lock_guard lock(logMutex);
        return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
    }

    // Counts the direct entries of the folder TMPDIR points to. A test that puts its own files
    // there must remove them before it expects 0.
    size_t leftInTemporaryFolder() const
    {
        return static_cast<size_t>(std::distance(fs::directory_iterator(temporary.path()), fs::directory_iterator()));
    }

    // `next` walks the timings in step with the script, so a missing or swapped token fails at its
    // place. The size check at the end catches extra ones, such as a token kept from both windows
    // of an overlap. Token 1 at frame 25 must span 2.00 to 2.08 s.
    static void expectScript(const ASRResult& result, int64_t frames)
    {
        EXPECT_EQ(result.text, scriptText(frames));
        EXPECT_FLOAT_EQ(result.confidence, 0.9f);
        ASSERT_TRUE(result.tokenTimings);
        size_t next = 0;
        for (size_t i = 0; i < scriptedFrames.size() && scriptedFrames[i] < frames; ++i, ++next) {
            ASSERT_LT(next, result.tokenTimings->size());
            const auto& timing = (*result.tokenTimings)[next];
            EXPECT_EQ(timing.tokenId, firstTokenId + static_cast<int64_t>(i));
            EXPECT_NEAR(timing.startTime, static_cast<double>(scriptedFrames[i]) * 0.08, 1e-9) << "token " << i;
            EXPECT_NEAR(timing.endTime, static_cast<double>(scriptedFrames[i] + 1) * 0.08, 1e-9) << "token " << i;
        }
        EXPECT_EQ(result.tokenTimings->size(), next);
    }

    static inline platform::TemporaryFolder* folder_ = nullptr;
    static inline AsrModels* models_ = nullptr;
    static inline fs::path* wav_ = nullptr;

    platform::TemporaryFolder temporary;
    platform::testsupport::ScopedEnvironment tmpdir{"TMPDIR", temporary.path().string()};
    mutable std::mutex logMutex;
    std::vector<std::string> lines;
    // Declared last so that it is destroyed first: the callback uses lines and logMutex, which
    // must outlive it.
    platform::ScopedLogSink sink{[this](const platform::LogRecord& record) {
        std::lock_guard lock(logMutex);
        lines.push_back(record.category + ": " + record.message);
    }};
};

TEST_F(LongAudioTranscription, FortySecondsInMemoryOrFromAFileGiveEveryScriptedTokenOnceAtItsFrame)
{
    const auto audio = scriptAudio(longSamples);
    const std::string diskBacked = "AudioSourceFactory: Streaming audio total samples=640000";
    for (const bool melContext : {true, false}) {
        SCOPED_TRACE(melContext ? "mel context" : "no mel context");
        const auto manager = AsrManager::make(configWith(4, melContext), *models_);
        TdtDecoderState state(2);
        const auto inMemory = manager->transcribe(audio, state);
        expectScript(inMemory, 500);
        EXPECT_DOUBLE_EQ(inMemory.duration, 40.0);
        // The log line tells which way the audio went: none for samples in memory, one after the
        // file was streamed, and still one after the file was read whole.
        EXPECT_EQ(logged(diskBacked), 0u);

        const auto fromFile = manager->transcribe(*wav_, state);
        EXPECT_EQ(logged(diskBacked), 1u);
        EXPECT_EQ(fromFile.text, inMemory.text);
        EXPECT_EQ(fromFile.tokenTimings, inMemory.tokenTimings);
        EXPECT_DOUBLE_EQ(fromFile.duration, 40.0);

        // With streaming off the file is read whole and goes the in-memory way.
        const auto readWhole = AsrManager::make(configWith(4, melContext, false), *models_);
        const auto whole = readWhole->transcribe(*wav_, state);
        EXPECT_EQ(logged(diskBacked), 1u);
        EXPECT_EQ(whole.tokenTimings, inMemory.tokenTimings);
        {
            // The next round counts log lines from zero again.
            std::lock_guard lock(logMutex);
            lines.clear();
        }
    }
    EXPECT_EQ(leftInTemporaryFolder(), 0u);
}

TEST_F(LongAudioTranscription, ProgressRunsFromZeroThroughEachLaunchedWindowToOne)
{
    const auto manager = AsrManager::make(configWith(4), *models_);
    TdtDecoderState state(2);
    // Three windows. The first ends at sample 238080, frame 186, and the second at 444160, frame
    // 347. The reports are therefore 0, 0.372 and 0.694, and the end of the run gives 1.
    const std::vector<double> expected{0.0, 238080.0 / 640000.0, 444160.0 / 640000.0, 1.0};

    auto stream = manager->transcriptionProgressStream();
    manager->transcribe(scriptAudio(longSamples), state);
    EXPECT_EQ(drained(stream), expected);

    stream = manager->transcriptionProgressStream();
    manager->transcribe(*wav_, state);
    EXPECT_EQ(drained(stream), expected);

    // One window's worth is no session's business.
    stream = manager->transcriptionProgressStream();
    // 240000 samples are 15 s or 187.5 frames; the half frame holds no token, so 187 whole ones
    // give the text. The stream keeps its opening 0 and is neither moved on nor ended.
    const auto oneWindow = manager->transcribe(scriptAudio(240000), state);
    EXPECT_EQ(oneWindow.text, scriptText(187));
    EXPECT_EQ(stream->tryReceive(), 0.0);
    EXPECT_EQ(stream->tryReceive(), std::nullopt);
}

TEST_F(LongAudioTranscription, AFailureEndsTheProgressStreamWithItsErrorAndLeavesNoTemporaryFile)
{
    for (const bool fromFile : {false, true}) {
        SCOPED_TRACE(fromFile ? "from a file" : "in memory");
        // With one worker the windows are decoded one after another, so the unloading in the hook
        // comes before the second one.
        const auto manager = AsrManager::make(configWith(1), *models_);
        TdtDecoderState state(2);
        // Unloaded during the first window: the second finds no models.
        setHook([&] {
            if (predictions == 1)
                manager->cleanup();
        });
        // The hook acts at count 1, so the counter has to start over in each round; otherwise the
        // models would stay loaded in the file round.
        predictions = 0;
        const auto stream = manager->transcriptionProgressStream();
        const auto error = platform::testsupport::thrownError<ASRError>([&] {
            if (fromFile)
                manager->transcribe(*wav_, state);
            else
                manager->transcribe(scriptAudio(longSamples), state);
        });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), ASRErrorKind::notInitialized);
        std::exception_ptr ended;
        // Both window reports arrive although decoding failed, because they are made at launch.
        // The closing 1 is missing.
        EXPECT_EQ(drained(stream, &ended), (std::vector<double>{0.0, 238080.0 / 640000.0, 444160.0 / 640000.0}));
        ASSERT_TRUE(ended);
        EXPECT_EQ(platform::testsupport::thrownError<ASRError>([&] { std::rethrow_exception(ended); })->kind(),
            ASRErrorKind::notInitialized);
        EXPECT_EQ(leftInTemporaryFolder(), 0u);
    }

    // Too short a file is refused after its samples were written, and they go too.
    setHook(nullptr);
    const fs::path tiny = temporary.path() / "tiny.wav";
    platform::writeAudioFile(tiny, platform::AudioBuffer::mono(16000, std::vector<float>(4000, 0.0f)), {"pcm_s16le", 0, "wav"});
    const auto manager = AsrManager::make(configWith(1), *models_);
    TdtDecoderState state(2);
    const auto error = platform::testsupport::thrownError<ASRError>([&] { manager->transcribeDiskBacked(tiny, state); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), ASRErrorKind::invalidAudioData);
    // The test's own file would otherwise count as a leftover.
    fs::remove(tiny);
    EXPECT_EQ(leftInTemporaryFolder(), 0u);
}

TEST_F(LongAudioTranscription, CancellationMidRunStopsEveryWorkerWithinOnePrediction)
{
    const auto manager = AsrManager::make(configWith(2), *models_);
    TdtDecoderState state(2);
    platform::CancellationToken caller;
    std::atomic<int> held{0};
    // Both workers inside their first window when the caller cancels.
    setHook([&] {
        notePredictingThread();
        if (++held == 2)
            caller.cancel();
        holdUntilCancelled();
    });
    predictions = 0;
    {
        // Makes `caller` the current token while transcribe runs. The hook waits on the worker's
        // own current token, so the cancellation has to be passed on to the workers.
        const platform::ScopedCancellationToken scope(caller);
        EXPECT_THROW(manager->transcribe(scriptAudio(longSamples), state), platform::CancellationError);
    }
    EXPECT_EQ(predictions, 2);
    // Every worker has been joined.
    EXPECT_EQ(livingPredictingThreads(), 0);
}

TEST_F(LongAudioTranscription, ASampleSourceThatThrowsCancelsTheWindowsInFlightAndItsErrorIsRethrown)
{
    const auto manager = AsrManager::make(configWith(4), *models_);
    WatchedSource source(scriptAudio(longSamples));
    std::latch bothDecoding(2);
    std::atomic<int> held{0};
    setHook([&] {
        notePredictingThread();
        // A latch may not be counted below zero, so just the first two arrivals count down.
        if (held++ < 2)
            bothDecoding.count_down();
        holdUntilCancelled();
    });
    // The third window's read fails while the first two are being decoded.
    source.failFrom(400000, [&] { bothDecoding.wait(); });
    predictions = 0;
    try {
        ChunkProcessor(source, longSamples).process(*manager, std::chrono::steady_clock::now());
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        // The source's own error must come out, not a cancellation error from the windows it
        // stopped.
        EXPECT_STREQ(error.what(), "the recording's disk went away");
    }
    EXPECT_EQ(predictions, 2);
    // Every worker has been joined.
    EXPECT_EQ(livingPredictingThreads(), 0);
}

TEST_F(LongAudioTranscription, WindowsAreReadWhereTheGeometryPutsThemWithOneProgressReportPerLaunchBeforeTheLast)
{
    const auto manager = AsrManager::make(configWith(4), *models_);
    // With 300000 samples the first read ends at 238080 and the second starts at 204800, 26 frames
    // earlier, so the tokens at frames 165 to 184 are read twice and must come out once. The
    // second read ends at 204800 + 95200 = 300000. The last window makes no report, so a single
    // window gives an empty progress list.
    const struct {
        const char* name;
        int64_t samples;
        std::vector<std::pair<int64_t, int64_t>> reads;
        std::vector<double> progress;
    } cases[] = {
        {"300000 samples", 300000, {{0, 238080}, {204800, 95200}}, {238080.0 / 300000.0}},
        {"a few seconds", 48000, {{0, 48000}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WatchedSource source(scriptAudio(c.samples));
        std::vector<double> progress;
        const auto result = ChunkProcessor(source, c.samples).process(*manager, std::chrono::steady_clock::now(),
            [&](double fraction) { progress.push_back(fraction); });
        EXPECT_EQ(source.reads(), c.reads);
        EXPECT_EQ(progress, c.progress);
        // The division drops a part frame: 300000 samples give 234 frames and 48000 give 37.
        expectScript(result, c.samples / frame);
        EXPECT_DOUBLE_EQ(result.duration, static_cast<double>(c.samples) / 16000.0);
    }

    // A short file still goes through the chunk processor, as one last window.
    const fs::path clip = temporary.path() / "clip.wav";
    platform::writeAudioFile(clip, platform::AudioBuffer::mono(16000, scriptAudio(48000)), {"pcm_s16le", 0, "wav"});
    TdtDecoderState state(2);
    expectScript(manager->transcribeDiskBacked(clip, state), 37);
}

TEST_F(LongAudioTranscription, ThePoolLogsItsSizeOnceWhenItHasMoreThanTheManager)
{
    const std::string line = "ChunkProcessor: ChunkProcessor using worker pool of size 4";
    const auto audio = scriptAudio(longSamples);
    TdtDecoderState state(2);
    AsrManager::make(configWith(1), *models_)->transcribe(audio, state);
    EXPECT_EQ(logged("ChunkProcessor: ChunkProcessor using worker pool of size 1"), 0u);
    const auto manager = AsrManager::make(configWith(4), *models_);
    manager->transcribe(audio, state);
    EXPECT_EQ(logged(line), 1u);

    const ArrayAudioSampleSource none({});
    // Building a pool needs no audio. Its first worker is the caller's own manager; the other
    // three are separate managers with the same preprocessor location and configuration.
    const auto pool = ChunkProcessor(none, 0).makeWorkerPool(*manager, 4);
    ASSERT_TRUE(pool);
    ASSERT_EQ(pool->size(), 4u);
    EXPECT_EQ(&pool->first(), manager.get());
    for (size_t i = 1; i < pool->size(); ++i) {
        EXPECT_NE(&(*pool)[i], manager.get());
        EXPECT_EQ((*pool)[i].asrModels()->preprocessor().url(), models_->preprocessor().url());
        EXPECT_EQ((*pool)[i].config(), manager->config());
    }
}

} // namespace
} // namespace zerrant::chunk_end_to_end_tests
