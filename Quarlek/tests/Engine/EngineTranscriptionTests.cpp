/*
 * Checks how the engine divides transcription into runs and puts their answers together: long
 * audio into chunks, batches into items, files into loaded samples. A subclass overrides the
 * single run, so the public transcribe calls still do their splitting, scheduling and error
 * collecting while the answers follow from the samples alone. Runs may overlap on several threads,
 * so the subclass guards its record with a mutex and lets a test wait until runs are in flight.
 * Chunk results are moved onto the timeline of the whole audio, and a failure stays with its own
 * chunk or item.
 */
#include "Quarlek/Engine/Quarlek.h"
#include "Quarlek/Support/WhisperError.h"

#include "Platform/Audio/AudioFileWriter.h"
#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Concurrency/CancellationToken.h"
#include "Platform/Concurrency/Task.h"
#include "Platform/Testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>

using namespace quarlek;
namespace fs = std::filesystem;

namespace {

// An engine whose runs need no models: each run answers one segment over its
// samples whose text is the first sample's value, and fails when the last
// sample is negative; a run of samples starting at kAwaitCancellation waits
// until its task is cancelled. What the runs were given is recorded.
constexpr float kAwaitCancellation = 9.0f;

class ScriptedRunsEngine : public Quarlek {
public:
    struct Run {
        size_t sampleCount;
        std::optional<DecodingOptions> options;
    };

    // A file's run reads its samples from disk: the same script over them.
    TranscriptionResults runTranscribeTask(const platform::AudioSampleSource& audio, const std::optional<DecodingOptions>& options,
        const TranscriptionCallback& callback, const SegmentDiscoveryCallback& segmentCallback) override
    {
        // Reads the whole source into memory before passing it on to the overload below, so both
        // kinds of run share one record.
        std::vector<float> samples(size_t(audio.sampleCount()));
        audio.copySamples(samples.data(), 0, audio.sampleCount());
        return runTranscribeTask(samples, options, callback, segmentCallback);
    }

    TranscriptionResults runTranscribeTask(const std::vector<float>& audioArray, const std::optional<DecodingOptions>& options,
        const TranscriptionCallback& callback, const SegmentDiscoveryCallback& segmentCallback) override
    {
        // The increment returns the count including this run, so two overlapping runs see 1 and 2
        // and the maximum below becomes 2.
        const int inFlight = ++running_;
        {
            const std::lock_guard lock(mutex_);
            runs_.push_back({audioArray.size(), options});
            mostAtOnce_ = std::max(mostAtOnce_, inFlight);
        }
        // Lowers the count on each way out, including the throws for cancellation and for negative
        // audio.
        struct Leave {
            std::atomic<int>& running;
            ~Leave() { --running; }
        } leave{running_};

        if (!audioArray.empty() && audioArray.front() == kAwaitCancellation) {
            {
                const std::lock_guard lock(mutex_);
                // Raised under the lock before notifying, so a waiting test cannot miss it. It is
                // not lowered again: it counts the runs that have got this far.
                ++waiting_;
            }
            waitingChanged_.notify_all();
            // A guard, not a timing: a run nobody cancels ends and succeeds.
            platform::currentCancellationToken().waitFor(std::chrono::seconds(30));
            // Turns a cancellation into a CancellationError; if the wait merely ran out, the run
            // goes on.
            platform::checkCancellation();
        }
        // No item in these tests has place 99, so a caller that sees another id shows that the
        // engine replaced it.
        if (callback)
            callback(TranscriptionProgress{.windowId = 99});
        // The text is the value cut to a whole number: 3.0 gives "3", while 0.5 and -0.5 both give
        // "0". With 1600 samples the segment ends at 0.1 seconds.
        const TranscriptionSegment segment{.seek = 0, .start = 0.5f, .end = float(audioArray.size()) / 16000.0f,
            .text = audioArray.empty() ? "" : std::to_string(int(audioArray.front()))};
        if (segmentCallback)
            segmentCallback({segment});
        if (!audioArray.empty() && audioArray.back() < 0)
            throw WhisperError::transcriptionFailed("negative audio");
        return {std::make_shared<TranscriptionResult>(segment.text, std::vector{segment}, "en", TranscriptionTimings{})};
    }

    std::vector<Run> runs() const
    {
        const std::lock_guard lock(mutex_);
        return runs_;
    }
    int mostAtOnce() const
    {
        const std::lock_guard lock(mutex_);
        return mostAtOnce_;
    }
    void awaitWaitingRuns(int count)
    {
        std::unique_lock lock(mutex_);
        waitingChanged_.wait(lock, [&] { return waiting_ >= count; });
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable waitingChanged_;
    int waiting_ = 0;
    std::vector<Run> runs_;
    std::atomic<int> running_{0};
    int mostAtOnce_ = 0;
};

DecodingOptions withStrategy(std::optional<ChunkingStrategy> strategy, std::vector<float> clips = {})
{
    return DecodingOptions{.clipTimestamps = std::move(clips), .chunkingStrategy = strategy};
}

std::vector<float> constant(size_t count, float value) { return std::vector<float>(count, value); }

std::string messageOf(const std::exception_ptr& error)
{
    // Needs a non-null error, as rethrow_exception requires one, and lets anything not derived
    // from std::exception escape.
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& caught) {
        return caught.what();
    }
}

} // namespace

TEST(EngineTranscription, OnlyLongerAudioWithVoiceActivityChunkingIsCutIntoChunks)
{
    // Without a mel model the window is 480 000 samples.
    struct Case {
        const char* name;
        size_t samples;
        std::optional<DecodingOptions> options;
        bool chunked;
    };
    // The first two cases sit on the border: 480000 samples fit one window and stay whole, 480001
    // do not. The rest show that length alone is not enough.
    const std::vector<Case> cases{
        {"exactly one window", 480000, withStrategy(ChunkingStrategy::vad), false},
        {"one sample more", 480001, withStrategy(ChunkingStrategy::vad), true},
        {"strategy none", 480001, withStrategy(ChunkingStrategy::none), false},
        {"strategy unset", 480001, withStrategy(std::nullopt), false},
        {"no options", 480001, std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedRunsEngine engine;
        const auto results = engine.transcribe(constant(c.samples, 0.0f), c.options);
        const auto runs = engine.runs();
        ASSERT_EQ(results.size(), runs.size());
        if (!c.chunked) {
            ASSERT_EQ(runs.size(), 1u);
            EXPECT_EQ(runs[0].sampleCount, c.samples);
            EXPECT_EQ(runs[0].options, c.options);
            // Audio that was not cut has no seek time, unlike a first chunk, whose seek time is 0.
            EXPECT_EQ(results[0]->seekTime.get(), std::nullopt);
            continue;
        }
        ASSERT_GE(runs.size(), 2u);
        size_t total = 0;
        for (const auto& run : runs) {
            total += run.sampleCount;
            EXPECT_LE(run.sampleCount, 480000u);
            ASSERT_TRUE(run.options);
            EXPECT_NE(run.options->chunkingStrategy, ChunkingStrategy::vad) << "a chunk is not chunked again";
        }
        // The chunk lengths add up to the input exactly, so cutting neither drops nor pads audio.
        EXPECT_EQ(total, c.samples);
        EXPECT_EQ(results[0]->seekTime.get(), 0.0f);
        EXPECT_GT(results[1]->seekTime.get(), 0.0f);
        EXPECT_EQ(engine.progress()->totalUnitCount(), int64_t(runs.size()));
    }
}

TEST(EngineTranscription, ChunksIgnoreClipTimesAndAFailedChunkLeavesAGap)
{
    // Speech, a pause the detector cuts in, then speech that fails to transcribe.
    std::vector<float> audio = constant(300000, 0.5f);
    const auto pause = constant(120000, 0.0f);
    const auto failing = constant(380000, -0.5f);
    audio.insert(audio.end(), pause.begin(), pause.end());
    audio.insert(audio.end(), failing.begin(), failing.end());

    ScriptedRunsEngine engine;
    std::vector<int64_t> heardSeeks;
    engine.setSegmentDiscoveryCallback([&](const std::vector<TranscriptionSegment>& segments) {
        for (const auto& segment : segments)
            heardSeeks.push_back(segment.seek);
    });
    const auto results = engine.transcribe(audio, withStrategy(ChunkingStrategy::vad, {1.0f}));

    const auto runs = engine.runs();
    ASSERT_EQ(runs.size(), 2u);
    // The clip time has already moved the start of the first chunk, so the chunk runs get none.
    for (const auto& run : runs)
        EXPECT_TRUE(run.options->clipTimestamps.empty());
    ASSERT_EQ(results.size(), 1u) << "the failed chunk is dropped";
    EXPECT_EQ(results[0]->seekTime.get(), 1.0f) << "the clip starts the first chunk at 1 s";
    const auto segments = results[0]->segments.get();
    ASSERT_EQ(segments.size(), 1u);
    // The run itself answers seek 0 and start 0.5; adding the chunk's offset of 1 second, or 16000
    // samples, gives these values.
    EXPECT_EQ(segments[0].seek, 16000);
    EXPECT_FLOAT_EQ(segments[0].start, 1.5f);
    // The order in which chunks report is not part of the check, so the seeks are sorted first.
    std::sort(heardSeeks.begin(), heardSeeks.end());
    // The second seek is from the failed chunk, whose segment was reported before its run threw.
    ASSERT_EQ(heardSeeks.size(), 2u);
    EXPECT_EQ(heardSeeks[0], 16000) << "the observer hears seeks on the whole audio's timeline";
    EXPECT_GT(heardSeeks[1], 300000);
}

TEST(EngineTranscription, BatchesKeepInputOrderAndReportEachFailureInItsPlace)
{
    ScriptedRunsEngine engine;
    std::vector<std::vector<float>> arrays;
    // Item 2 is all negative and so fails; each other item answers its own index as text.
    for (int i = 0; i < 5; ++i)
        arrays.push_back(constant(1600, i == 2 ? -1.0f : float(i)));
    std::mutex mutex;
    std::set<int64_t> windowIds;
    const TranscriptionCallback callback = [&](const TranscriptionProgress& progress) -> std::optional<bool> {
        // Items run on up to two workers and may call back at the same time.
        const std::lock_guard lock(mutex);
        windowIds.insert(progress.windowId);
        return std::nullopt;
    };

    const auto outcomes = engine.transcribeWithResults(arrays, DecodingOptions{.concurrentWorkerCount = 2}, callback);
    ASSERT_EQ(outcomes.size(), 5u);
    for (size_t i = 0; i < outcomes.size(); ++i) {
        SCOPED_TRACE(i);
        if (i == 2) {
            EXPECT_EQ(messageOf(outcomes[i].error), "negative audio");
            continue;
        }
        ASSERT_FALSE(outcomes[i].error) << messageOf(outcomes[i].error);
        ASSERT_EQ(outcomes[i].results.size(), 1u);
        EXPECT_EQ(outcomes[i].results[0]->text.get(), std::to_string(i));
    }
    EXPECT_EQ(windowIds, (std::set<int64_t>{0, 1, 2, 3, 4})) << "each item reports its place as window id";
    EXPECT_LE(engine.mostAtOnce(), 2);

    // A worker count of 0 still handles all five items. This form returns no errors: a failed item
    // is just empty.
    const auto plain = engine.transcribe(arrays, DecodingOptions{.concurrentWorkerCount = 0});
    ASSERT_EQ(plain.size(), 5u);
    EXPECT_EQ(plain[2], std::nullopt);
    ASSERT_TRUE(plain[4]);
    EXPECT_EQ((*plain[4])[0]->text.get(), "4");
    // The element type is spelled out so that the audio overload is chosen, not the one for file
    // paths.
    EXPECT_TRUE(engine.transcribe(std::vector<std::vector<float>>{}).empty());

    struct Unbalanced {
        size_t options;
        std::optional<std::vector<int64_t>> offsets;
        std::string message;
    };
    for (const auto& c : {Unbalanced{2, std::nullopt, "The number of audio arrays and decoding options must be balanced."},
             Unbalanced{3, std::vector<int64_t>{0}, "The number of audio arrays and seek offset indexes must be balanced."}}) {
        // Three arrays go in, against two options in the first case and one offset in the second.
        const auto failed = engine.transcribeWithOptions({arrays[0], arrays[1], arrays[3]},
            std::vector<std::optional<DecodingOptions>>(c.options), c.offsets);
        ASSERT_EQ(failed.size(), 1u) << "one failure, not one per item";
        EXPECT_EQ(messageOf(failed[0].error), c.message);
    }
}

TEST(EngineTranscription, CancellingABatchCancelsTheItemsInFlight)
{
    ScriptedRunsEngine engine;
    std::vector<TranscriptionOutcome> outcomes;
    platform::Task batch([&] {
        outcomes = engine.transcribeWithResults({constant(1600, kAwaitCancellation), constant(1600, kAwaitCancellation)});
    });
    // Both runs must be inside their wait before the cancel, or an item might be cancelled before
    // it began.
    engine.awaitWaitingRuns(2);
    batch.cancel();
    // Returns normally, because the batch turns the cancellations into outcomes instead of
    // throwing.
    batch.wait();
    ASSERT_EQ(outcomes.size(), 2u);
    for (const auto& outcome : outcomes)
        EXPECT_THROW(std::rethrow_exception(outcome.error), platform::CancellationError);
}

TEST(EngineTranscription, FilesReportTheirStatesAndAMissingFileFailsAlone)
{
    platform::TemporaryFolder folder;
    const auto write = [&](const std::string& name, float level) {
        const fs::path path = folder.path() / name;
        // Half a second at 44100 Hz, a rate other than the 16000 Hz the runs count in, so loading
        // has to convert it.
        platform::writeAudioFile(path, platform::AudioBuffer::mono(44100, constant(22050, level)));
        return path.string();
    };
    const std::string first = write("first.wav", 0.5f);
    const std::string missing = (folder.path() / "missing.wav").string();
    const std::string third = write("third.wav", 0.5f);

    ScriptedRunsEngine engine;
    std::vector<TranscriptionState> states;
    engine.setTranscriptionStateCallback([&](TranscriptionState state) { states.push_back(state); });
    using enum TranscriptionState;

    const auto outcomes = engine.transcribeWithResults(std::vector{first, missing, third});
    ASSERT_EQ(outcomes.size(), 3u);
    EXPECT_EQ(messageOf(outcomes[1].error), "Resource path does not exist " + missing);
    EXPECT_FALSE(outcomes[0].error);
    EXPECT_FALSE(outcomes[2].error);
    EXPECT_EQ(engine.runs().size(), 2u);
    // The batch reports each state once, not once per file.
    EXPECT_EQ(states, (std::vector{convertingAudio, transcribing, finished}));

    // One file: its states, and a failed run still ends in finished.
    struct Case {
        std::string path;
        std::vector<TranscriptionState> states;
        std::string failure;
    };
    const std::vector<Case> cases{
        {first, {convertingAudio, transcribing, finished}, ""},
        {missing, {convertingAudio}, "Resource path does not exist " + missing},
        {write("negative.wav", -0.5f), {convertingAudio, transcribing, finished}, "negative audio"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        states.clear();
        // Cleared so that the loading time checked below comes from this file.
        engine.setCurrentTimings({});
        try {
            EXPECT_EQ(engine.transcribe(c.path).size(), 1u);
            // Reached only when nothing was thrown, so a case that expects a failure but succeeds
            // is caught here.
            EXPECT_EQ(c.failure, "");
        } catch (const WhisperError& error) {
            EXPECT_EQ(error.message(), c.failure);
        }
        EXPECT_EQ(states, c.states);
        EXPECT_GT(engine.currentTimings().audioLoading, 0.0) << "the loading time is kept on failure too";
    }
}
