// The recogniser with scripted model passes: the window schedule and what
// each pass is given, confirmation, recovery, refused configurations, and
// resets, cancellation and update streams around a window held open.
#include "SlidingWindowTestSupport.h"

#include "ZerrantAudio/Shared/ASRError.h"

#include "Platform/Concurrency/CancellationError.h"

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

namespace zerrant {
namespace {

using namespace slidingtest;

// One model set for the program: the passes are scripted, the set only
// lets the recogniser start and spells token ids.
const AsrModels& sharedSet()
{
    // The folder is declared first and so is destroyed last; the models loaded from it never
    // outlive their files.
    static const platform::TemporaryFolder folder;
    static const AsrModels models = writeTinySet(folder.path());
    return models;
}

// The four lists run in parallel, one entry per token, and all need the same length. The frame
// counts from the start of the window, not of the stream.
TdtHypothesis oneWord(size_t word, float confidence, int64_t frameInWindow = 10)
{
    TdtHypothesis hypothesis;
    hypothesis.ySequence = {wordToken(word)};
    hypothesis.timestamps = {frameInWindow};
    hypothesis.tokenDurations = {1};
    hypothesis.tokenConfidences = {confidence};
    return hypothesis;
}

// Passes answered by `answer(call index)`, each recorded; a pass may be
// held open until released.
class ScriptedPasses {
public:
    // The answer function is called with the number of earlier passes, so answers follow the order
    // of the calls and not the audio.
    explicit ScriptedPasses(std::function<TdtHypothesis(size_t)> answer)
        : answer_(std::move(answer))
    {
    }

    // The returned pass keeps a pointer to this object, which must therefore outlive the
    // recogniser using it. The tests declare the passes first for that reason.
    SlidingWindowAsrManager::ModelPass pass()
    {
        return [this](AsrManager&, std::span<const float> samples, int64_t actualLength, TdtDecoderState&, bool isLast) {
            size_t index = 0;
            {
                // The lock covers the bookkeeping and the hold, and ends before answer_ runs. An
                // answer may therefore throw without disturbing the record, and the failed call
                // still counts.
                std::unique_lock lock(mutex_);
                // Taken before the push, so the first pass gets index 0.
                index = calls_.size();
                // The last real sample is read at actualLength - 1, which needs a length of at
                // least 1 that is no more than the samples given. If the length was rounded up
                // into the padding, the value recorded is 0.
                calls_.push_back({static_cast<int64_t>(samples.size()), actualLength, isLast, samples.front(),
                    samples[static_cast<size_t>(actualLength - 1)]});
                changed_.notify_all();
                // The call is recorded and announced before it blocks, so awaitCall returns while
                // the pass is held. Waiting gives up the mutex, which keeps calls() and release()
                // usable.
                if (holdAt_ && *holdAt_ == index)
                    changed_.wait(lock, [&] { return released_; });
            }
            return answer_(index);
        };
    }
    // Must be set before the pass in question begins; a pass already past the check is not
    // stopped.
    void holdAt(size_t index)
    {
        std::lock_guard lock(mutex_);
        holdAt_ = index;
    }
    // Waits until the pass of `index` has begun.
    void awaitCall(size_t index)
    {
        std::unique_lock lock(mutex_);
        // More than `index` calls means the call with that index has been recorded. It may have
        // finished already unless it is the one held.
        changed_.wait(lock, [&] { return calls_.size() > index; });
    }
    void release()
    {
        std::lock_guard lock(mutex_);
        // Stays true from here on, so later passes run through even if a new hold is set.
        released_ = true;
        changed_.notify_all();
    }
    std::vector<PassCall> calls() const
    {
        std::lock_guard lock(mutex_);
        return calls_;
    }

private:
    std::function<TdtHypothesis(size_t)> answer_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<PassCall> calls_;
    std::optional<size_t> holdAt_;
    bool released_ = false;
};

// The order is models first, then the scripted pass; starting is left to the caller, who may want
// to take the update stream before that.
std::unique_ptr<SlidingWindowAsrManager> loadedRecogniser(const SlidingWindowAsrConfig& config, ScriptedPasses& passes)
{
    auto recogniser = std::make_unique<SlidingWindowAsrManager>(config);
    recogniser->loadModels(sharedSet());
    recogniser->setModelPass(passes.pass());
    return recogniser;
}

// Sample i is i + 1, so a pass shows which stream samples it was given.
std::vector<float> indexRamp(int64_t samples)
{
    // A float holds whole numbers exactly up to 2^24, about 16.7 million. The longest ramp used
    // here ends at 752000, so each sample keeps its own value.
    std::vector<float> ramp(static_cast<size_t>(samples));
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<float>(i + 1);
    return ramp;
}

void streamAll(SlidingWindowAsrManager& recogniser, const std::vector<platform::AudioBuffer>& buffers)
{
    for (const auto& buffer : buffers)
        recogniser.streamAudio(buffer);
}

TEST(SlidingWindowSchedule, WindowsAndTheFlushGiveEachPassItsStretchOfTheStream)
{
    // (size, actualLength, isLastChunk, first sample, last real sample); the
    // samples count from 1 at the stream's start, 0 is padding.
    const struct {
        const char* name;
        SlidingWindowAsrConfig config;
        int64_t samples;
        // In the shortWindow row the first window has 13 s, or 208000 samples, which is 162.5
        // frames of 1280. The expected length is the 163 whole frames, 208640, so its last real
        // sample is padding. A pass marked last keeps its own count instead, such as 190400,
        // unless it is shorter than one frame: 500 becomes 1280.
        std::vector<PassCall> calls;
        // At 48 kHz the resampler holds back a short tail until finish(), so
        // a stream ending exactly at a window's end reaches it only in the flush.
        bool endsOnAWindow = false;
    } cases[] = {
        {"default, 16.9 s: only the flush", SlidingWindowAsrConfig::defaultConfig(), 270400,
            {{240000, 240000, false, 1, 240000}, {240000, 190400, true, 80001, 270400}}},
        {"default, 17 s: the first window", SlidingWindowAsrConfig::defaultConfig(), 272000,
            {{272000, 272000, false, 1, 272000}, {240000, 192000, true, 80001, 272000}}, true},
        {"default, 20 s", SlidingWindowAsrConfig::defaultConfig(), 320000,
            {{272000, 272000, false, 1, 272000}, {240000, 240000, true, 80001, 320000}}},
        {"default, 32 s: the second window", SlidingWindowAsrConfig::defaultConfig(), 512000,
            {{272000, 272000, false, 1, 272000}, {432000, 432000, false, 80001, 512000},
                {240000, 192000, true, 320001, 512000}}, true},
        {"default, 46 s: two flush windows", SlidingWindowAsrConfig::defaultConfig(), 736000,
            {{272000, 272000, false, 1, 272000}, {432000, 432000, false, 80001, 512000},
                {400000, 400000, false, 320001, 720000}, {240000, 176000, true, 560001, 736000}}},
        {"shortWindow, 30 s: whole windows get no zeros", SlidingWindowAsrConfig::shortWindow(), 480000,
            {{240000, 208640, false, 1, 0}, {240000, 240000, false, 144001, 384000}, {240000, 160000, true, 320001, 480000}}},
        {"less than a frame", SlidingWindowAsrConfig::defaultConfig(), 500, {{240000, 1280, true, 1, 0}}},
    };
    for (const bool at48k : {false, true}) {
        for (const auto& c : cases) {
            // At 48 kHz the window would not fill before the flush, and the expected list of
            // passes would be a different one.
            if (at48k && c.endsOnAWindow)
                continue;
            SCOPED_TRACE(std::string(c.name) + (at48k ? " at 48 kHz" : " at 16 kHz"));
            // A different word for each pass, so that no result is dropped as a repeat of the
            // previous window.
            ScriptedPasses passes([](size_t call) { return oneWord(call, 0.9f); });
            auto recogniser = loadedRecogniser(c.config, passes);
            // Taken before start(), so that the first window's update cannot be missed.
            auto updates = recogniser->transcriptionUpdates();
            recogniser->start();
            streamAll(*recogniser, captureBuffers(indexRamp(c.samples), at48k));
            recogniser->finish();
            // Read after finish(), when the flush passes have been recorded as well.
            const auto calls = passes.calls();
            ASSERT_EQ(calls.size(), c.calls.size());
            for (size_t i = 0; i < calls.size(); ++i) {
                SCOPED_TRACE(i);
                EXPECT_EQ(calls[i].size, c.calls[i].size);
                EXPECT_EQ(calls[i].actualLength, c.calls[i].actualLength);
                EXPECT_EQ(calls[i].isLastChunk, c.calls[i].isLastChunk);
                // The exact ramp values are compared at 16 kHz only; resampling from 48 kHz does
                // not preserve them. Sizes and lengths must match at both rates.
                if (!at48k) {
                    EXPECT_EQ(calls[i].first, c.calls[i].first);
                    EXPECT_EQ(calls[i].lastReal, c.calls[i].lastReal);
                }
            }
            // Each pass yields one update, flush passes included.
            EXPECT_EQ(drained(updates).size(), c.calls.size());
        }
    }
}

TEST(SlidingWindowSchedule, FinishReturnsTheAccumulatedTextAndLaterBuffersAreDropped)
{
    // These passes are never called; the recogniser is there to show that finish() returns empty
    // text at once when nothing was started.
    ScriptedPasses passes([](size_t call) { return oneWord(call, 0.9f); });
    auto recogniser = loadedRecogniser(SlidingWindowAsrConfig::defaultConfig(), passes);
    // Never started: nothing to wait for.
    EXPECT_EQ(recogniser->finish(), "");

    ScriptedPasses second([](size_t call) { return oneWord(call, 0.9f); });
    auto started = loadedRecogniser(SlidingWindowAsrConfig::defaultConfig(), second);
    started->start(AudioSource::system);
    EXPECT_EQ(started->source(), AudioSource::system);
    // 20 s of audio gives one whole window and one flush pass, hence two words.
    streamAll(*started, captureBuffers(indexRamp(320000), false));
    EXPECT_EQ(started->finish(), "alpha bravo");
    // The stream is finished, so this audio must cause no further pass. The second finish()
    // returns the same text again, and the count of calls stays at 2.
    streamAll(*started, captureBuffers(indexRamp(320000), false));
    EXPECT_EQ(started->finish(), "alpha bravo");
    EXPECT_EQ(second.calls().size(), 2u);
}

TEST(SlidingWindowSchedule, RepeatedOverlapTokensAreTakenOnceWithTheirTimings)
{
    // Each window repeats the previous window's last two tokens first.
    ScriptedPasses passes([](size_t call) {
        TdtHypothesis hypothesis;
        // Call 0 gives words 0 to 3 and call 1 gives words 2 to 5, at window frames 0, 10, 20 and
        // 30. The two shared words stand first in the second window and must be removed there.
        for (size_t word = call * 2; word < call * 2 + 4; ++word) {
            hypothesis.ySequence.push_back(wordToken(word));
            hypothesis.timestamps.push_back(static_cast<int64_t>(10 * (word - call * 2)));
            hypothesis.tokenConfidences.push_back(0.9f);
            hypothesis.tokenDurations.push_back(1);
        }
        return hypothesis;
    });
    auto recogniser = loadedRecogniser(SlidingWindowAsrConfig::defaultConfig(), passes);
    auto updates = recogniser->transcriptionUpdates();
    recogniser->start();
    streamAll(*recogniser, captureBuffers(indexRamp(512000), false));
    // Waits until the window has been processed; the updates arrive in the order of the windows.
    const auto first = updates.receive();
    const auto second = updates.receive();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->text, "alpha bravo charlie delta");
    EXPECT_EQ(second->text, "echo foxtrot");
    EXPECT_EQ(second->tokenIds, (std::vector<int>{wordToken(4), wordToken(5)}));
    // Dropping the repeated tokens must drop their timings too, or "echo" would be given the time
    // of "charlie".
    ASSERT_EQ(second->tokenTimings.size(), second->tokenIds.size());
    // Window 2 starts at sample 80000: frame 62 of the stream.
    EXPECT_NEAR(second->tokenTimings[0].startTime, (62 + 20) * 0.08, 1e-9);
    EXPECT_NEAR(second->tokenTimings[1].startTime, (62 + 30) * 0.08, 1e-9);
    EXPECT_EQ(second->tokens(), (std::vector<std::string>{" echo", " foxtrot"}));
    recogniser->cancel();
}

// Confirmation of windows, one window after another; each case lists the
// windows' confidences and the transcripts after the last.
TEST(SlidingWindowConfirmation, WindowsArePromotedOrKeptVolatileByConfidenceAndContext)
{
    // A confirmed window moves the earlier volatile text to the confirmed text, and its own word
    // becomes the new volatile text. With 0.9, 0.5, 0.9: "alpha" is volatile, the weak "bravo" is
    // added to it, and then "charlie" promotes "alpha bravo" and takes its place. The newest
    // window is therefore never in the confirmed text, even if its update says confirmed.
    const struct {
        const char* name;
        SlidingWindowAsrConfig config;
        std::vector<float> confidences;
        int64_t samples;
        std::vector<bool> confirmed;
        std::string confirmedText;
        std::string volatileText;
        std::string logLine;
    } cases[] = {
        {"first window confirmed, nothing to promote", SlidingWindowAsrConfig::defaultConfig(), {0.9f}, 272000, {true},
            "", "alpha", "CONFIRMED (0.9, 17.0s context): promoted to confirmed; new volatile 'alpha'"},
        {"two confirmed", SlidingWindowAsrConfig::defaultConfig(), {0.9f, 0.9f}, 512000, {true, true}, "alpha",
            "bravo", "CONFIRMED (0.9, 32.0s context)"},
        {"an unconfirmed window between two confirmed", SlidingWindowAsrConfig::defaultConfig(), {0.9f, 0.5f, 0.9f},
            752000, {true, false, true}, "alpha bravo", "charlie",
            "VOLATILE (0.5): low confidence - updated volatile 'bravo'"},
        {"a confidence equal to the threshold", SlidingWindowAsrConfig::defaultConfig(), {0.85f}, 272000, {true}, "",
            "alpha", "CONFIRMED (0.85, 17.0s context)"},
        {"just below the threshold", SlidingWindowAsrConfig::defaultConfig(), {0.84f}, 272000, {false}, "", "alpha",
            "VOLATILE (0.84): low confidence"},
        {"too little audio yet", [] {
             // A 5 s chunk with 2 s of right context gives windows at 7 and 12 s. Both lie below
             // the 30 s demanded here, so neither is confirmed although 0.9 is above the
             // threshold.
             auto config = SlidingWindowAsrConfig::withChunkSeconds(5.0, 0.85);
             config.minContextForConfirmation = 30.0;
             return config;
         }(),
            {0.9f, 0.9f}, 192000, {false, false}, "", "alpha bravo",
            "VOLATILE (0.9): insufficient context (7.0s) - updated volatile 'alpha'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Created before the recogniser, so that lines written from its construction on are kept.
        const KeptLines lines;
        const auto confidences = c.confidences;
        ScriptedPasses passes([confidences](size_t call) {
            // Calls beyond the listed windows get an empty result rather than an index past the
            // end of the list.
            return call < confidences.size() ? oneWord(call, confidences[call]) : TdtHypothesis{};
        });
        auto recogniser = loadedRecogniser(c.config, passes);
        auto updates = recogniser->transcriptionUpdates();
        recogniser->start();
        // Buffers of one second, so that the received audio is whole seconds.
        streamAll(*recogniser, captureBuffers(indexRamp(c.samples), false, 16000));
        // Receives exactly as many updates as there are windows. The transcripts and the log line
        // checked below must already be in place when the last of them arrives.
        for (size_t i = 0; i < c.confirmed.size(); ++i) {
            const auto update = updates.receive();
            ASSERT_TRUE(update);
            EXPECT_EQ(update->isConfirmed, c.confirmed[i]) << i;
            EXPECT_FLOAT_EQ(update->confidence, c.confidences[i]);
            EXPECT_EQ(update->text, words()[i]);
        }
        EXPECT_EQ(recogniser->confirmedTranscript(), c.confirmedText);
        EXPECT_EQ(recogniser->volatileTranscript(), c.volatileText);
        EXPECT_EQ(lines.count(c.logLine), 1u) << c.logLine;
        // Cancelling skips the flush, so the texts checked above come from whole windows alone.
        recogniser->cancel();
    }
}

TEST(SlidingWindowRecovery, EachErrorIsLoggedAndOnlyModelFailuresResetTheDecoder)
{
    using Error = SlidingWindowAsrError;
    const auto inner = std::make_exception_ptr(std::runtime_error("inner"));
    // Besides the model failure, an error of an unrelated type also resets the decoder. The errors
    // about the buffer, the conversion, the stream or the configuration leave its state as it is.
    const struct {
        std::exception_ptr error;
        std::string line;
        bool resets;
    } cases[] = {
        {std::make_exception_ptr(Error::streamAlreadyExists(AudioSource::microphone)),
            "error SlidingWindowASR: Stream already exists - cannot recover automatically", false},
        {std::make_exception_ptr(Error::audioBufferProcessingFailed(inner)),
            "info SlidingWindowASR: Recovering from audio buffer error", false},
        {std::make_exception_ptr(Error::audioConversionFailed(inner)),
            "info SlidingWindowASR: Recovering from audio conversion error", false},
        {std::make_exception_ptr(Error::modelProcessingFailed(inner)),
            "info SlidingWindowASR: Recovering from model processing error - resetting decoder state", true},
        {std::make_exception_ptr(Error::invalidConfiguration("x")),
            "error SlidingWindowASR: Configuration error cannot be recovered automatically", false},
        {std::make_exception_ptr(Error::modelsNotLoaded()),
            "error SlidingWindowASR: Models not loaded - cannot recover automatically", false},
        {std::make_exception_ptr(Error::bufferOverflow()), "info SlidingWindowASR: Buffer overflow handled automatically",
            false},
        {std::make_exception_ptr(std::runtime_error("other")), "warning SlidingWindowASR: Attempting error recovery for: other",
            true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Recovery must work before models are loaded too: the same lines are logged, but there is
        // no decoder state to reset.
        for (const bool withModels : {false, true}) {
            const KeptLines lines;
            SlidingWindowAsrManager recogniser;
            if (withModels)
                recogniser.loadModels(sharedSet());
            recogniser.attemptErrorRecovery(c.error);
            // The general warning comes once for each error, ahead of or identical with the
            // specific line.
            EXPECT_EQ(lines.count("warning SlidingWindowASR: Attempting error recovery for: "), 1u);
            EXPECT_EQ(lines.count(c.line), 1u);
            // Before any model only the lines are written.
            EXPECT_EQ(lines.count("Successfully reset decoder state during error recovery"), c.resets && withModels ? 1u : 0u);
        }
    }
}

TEST(SlidingWindowRecovery, ARefusedBufferOrAFailedPassSkipsItsAudioAndLaterWindowsStillUpdate)
{
    const KeptLines lines;
    // The first pass fails and the others answer with the word of their index, so the first update
    // to arrive must say "bravo", from the second window.
    ScriptedPasses passes([](size_t call) -> TdtHypothesis {
        if (call == 0)
            throw ASRError::processingFailed("joint exploded");
        return oneWord(call, 0.9f);
    });
    auto recogniser = loadedRecogniser(SlidingWindowAsrConfig::defaultConfig(), passes);
    auto updates = recogniser->transcriptionUpdates();
    recogniser->start();
    const auto buffers = captureBuffers(indexRamp(736000), false);
    for (size_t i = 0; i < buffers.size(); ++i) {
        // An extra buffer of 4096 samples, made with 0 as its first argument, is slipped in
        // between two good ones and must be refused without ending the stream.
        if (i == 5)
            recogniser->streamAudio(platform::AudioBuffer::mono(0, std::vector<float>(4096, 1.0f)));
        recogniser->streamAudio(buffers[i]);
    }
    const auto second = updates.receive();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->text, "bravo");
    EXPECT_EQ(lines.count("error SlidingWindowASR: Audio buffer processing error: Audio buffer processing failed: "), 1u);
    EXPECT_EQ(lines.count("info SlidingWindowASR: Recovering from audio buffer error"), 1u);
    EXPECT_EQ(lines.count(
                  "error SlidingWindowASR: Model processing error: Model processing failed: ASR processing failed: joint exploded"),
        1u);
    // Two errors occurred but one reset is expected: the failed pass resets the decoder, the
    // refused buffer does not.
    EXPECT_EQ(lines.count("Successfully reset decoder state during error recovery"), 1u);
    recogniser->finish();
    // The refused buffer's audio is not in the stream: it closes over the gap.
    const auto calls = passes.calls();
    // 46 s of audio makes two whole windows and two flush windows, and the failed pass is among
    // the four.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[1].first, 80001);
    EXPECT_EQ(calls[3].size, 240000);
    // Had the refused 4096 samples entered the stream, this length would be 180096.
    EXPECT_EQ(calls[3].actualLength, 176000);
    // Four passes, one failed and one update already received, leave two.
    EXPECT_EQ(drained(updates).size(), 2u);
}

TEST(SlidingWindowConfiguration, UnusableDurationsAreRefusedWhenTheRecogniserIsMade)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // The durations are given in the order chunk, hypothesis chunk, left context, right context,
    // and minimum context for confirmation. At 16 kHz, 0.00001 s is 0.16 of a sample, and 1e12 s
    // is 1.6e16 samples.
    const struct {
        const char* name;
        SlidingWindowAsrConfig config;
    } cases[] = {
        {"no chunk", SlidingWindowAsrConfig::withChunkSeconds(0.0, 0.85)},
        {"a chunk under one sample", SlidingWindowAsrConfig::withChunkSeconds(0.00001, 0.85)},
        {"a negative chunk", SlidingWindowAsrConfig::withChunkSeconds(-1.0, 0.85)},
        {"a chunk of NaN", SlidingWindowAsrConfig::withChunkSeconds(nan, 0.85)},
        {"an endless right context", {15.0, 2.0, 10.0, infinity, 10.0, 0.85, std::nullopt}},
        {"a negative left context", {15.0, 2.0, -1.0, 2.0, 10.0, 0.85, std::nullopt}},
        {"a context of NaN", {15.0, 2.0, 10.0, 2.0, nan, 0.85, std::nullopt}},
        {"more samples than a stream holds", {1e12, 1.0, 10.0, 2.0, 10.0, 0.85, std::nullopt}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            // The constructor itself must throw, before any models or audio are involved.
            SlidingWindowAsrManager recogniser(c.config);
            ADD_FAILURE() << "accepted";
        } catch (const SlidingWindowAsrError& error) {
            EXPECT_EQ(error.kind(), SlidingWindowAsrErrorKind::invalidConfiguration);
            EXPECT_TRUE(std::string(error.what()).starts_with("Invalid configuration: ")) << error.what();
        }
    }
    // The counterpart to the refused rows: 0.0001 s is 1.6 samples, enough for a chunk.
    EXPECT_NO_THROW(SlidingWindowAsrManager(SlidingWindowAsrConfig::withChunkSeconds(0.0001, 0.85)));
}

TEST(SlidingWindowConfiguration, StartNeedsModelsAndAPreprocessorThatTakesAWholeWindow)
{
    // Missing models are reported as an ASRError, a different type from the configuration error
    // that the rest of this test expects.
    SlidingWindowAsrManager withoutModels;
    try {
        withoutModels.start();
        ADD_FAILURE() << "started";
    } catch (const ASRError& error) {
        EXPECT_EQ(error.kind(), ASRErrorKind::notInitialized);
    }

    const platform::TemporaryFolder folder;
    const auto fixed = writeTinySet(folder.path(), {}, 240000);
    SlidingWindowAsrManager longWindows;
    // Loading succeeds even though the set does not fit; with no stream running, the lengths are
    // not compared until start().
    longWindows.loadModels(fixed);
    try {
        longWindows.start();
        ADD_FAILURE() << "started";
    } catch (const SlidingWindowAsrError& error) {
        EXPECT_EQ(error.kind(), SlidingWindowAsrErrorKind::invalidConfiguration);
        // The message has to name both numbers: the longest default window, 10 + 15 + 2 = 27 s or
        // 432000 samples, and the 240000 the model takes.
        EXPECT_NE(error.message().find("432000"), std::string::npos) << error.what();
        EXPECT_NE(error.message().find("240000"), std::string::npos) << error.what();
    }
    // Windows of exactly 240000 samples fit.
    const KeptLines lines;
    // Left context, chunk and right context of 2 + 11 + 2 s make 15 s, which is exactly 240000
    // samples.
    SlidingWindowAsrManager shortWindows(SlidingWindowAsrConfig::shortWindow());
    shortWindows.loadModels(fixed);
    EXPECT_NO_THROW(shortWindows.start(AudioSource::system));
    shortWindows.cancel();
    EXPECT_EQ(lines.count("info SlidingWindowASR: Initialized SlidingWindowAsrManager with config: chunk=11.0s left=2.0s right=2.0s"), 1u);
    EXPECT_EQ(lines.count("info SlidingWindowASR: Starting sliding-window ASR engine for source: system..."), 1u);
}

TEST(SlidingWindowConfiguration, StartAndAReloadDuringAStreamCheckEveryLengthAWindowCanReachThePreprocessorWith)
{
    using platform::MultiArrayConstraint;
    using platform::SizeRange;
    constexpr auto float32 = platform::MultiArrayDataType::float32;
    // Builds a constraint that takes just the listed sample counts, each with a batch of one.
    const auto lengths = [&](std::vector<int64_t> allowed) {
        std::vector<std::vector<int64_t>> shapes;
        for (const auto length : allowed)
            shapes.push_back({1, length});
        return MultiArrayConstraint::enumerated(float32, shapes);
    };
    // 12-s chunks, 2 s on either side: windows of 14 s (extended to 15 s)
    // and 16 s, flush windows up to 14 s.
    const SlidingWindowAsrConfig twelve{12.0, 2.0, 2.0, 2.0, 10.0, 0.85, std::nullopt};
    // Default windows: 17 s, then 27 s; flush windows of any length up to 25 s.
    const struct {
        const char* name;
        SlidingWindowAsrConfig config;
        MultiArrayConstraint audioSignal;
        // The length the error must name, or nullopt if the set fits. With just 240000 and 432000
        // allowed, 240001 is named: a default flush window can have any length between 240000 and
        // 400000, so the two ends are not enough.
        std::optional<int64_t> refused;
    } cases[] = {
        {"a range taking every window", SlidingWindowAsrConfig::defaultConfig(), frontEnds::audioSignalUpTo(432000), std::nullopt},
        {"a range short of the longest window", SlidingWindowAsrConfig::defaultConfig(), frontEnds::audioSignalUpTo(431999), 432000},
        {"a range above the shortest input", SlidingWindowAsrConfig::defaultConfig(),
            MultiArrayConstraint::ranged(float32, {SizeRange{1, 1}, SizeRange{250000, 432000}}), 240000},
        {"the longest and shortest only", SlidingWindowAsrConfig::defaultConfig(), lengths({240000, 432000}), 240001},
        {"the longest only", SlidingWindowAsrConfig::defaultConfig(), MultiArrayConstraint::fixed(float32, {1, 432000}), 240000},
        {"both lengths of 12-s chunks", twelve, lengths({240000, 256000}), std::nullopt},
        {"the extended length only, with 12-s chunks", twelve, lengths({240000}), 256000},
        {"the one length of short windows", SlidingWindowAsrConfig::shortWindow(),
            MultiArrayConstraint::fixed(float32, {1, 240000}), std::nullopt},
        {"shorter than the extended length", SlidingWindowAsrConfig::shortWindow(),
            MultiArrayConstraint::fixed(float32, {1, 208000}), 240000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const platform::TemporaryFolder folder;
        // A reload while a stream runs obeys the same check.
        {
            const platform::TemporaryFolder fitting;
            SlidingWindowAsrManager running(c.config);
            // Starts with a set that takes every length up to 432000, so that a refusal in this
            // block can come only from the reload.
            running.loadModels(writeTinySet(fitting.path(), {}, frontEnds::audioSignalUpTo(432000)));
            running.start();
            try {
                // Written to a subfolder, because the set for the second half of the case goes
                // into the folder itself.
                running.loadModels(writeTinySet(folder.path() / "reload", {}, c.audioSignal));
                EXPECT_FALSE(c.refused) << "reloaded";
            } catch (const SlidingWindowAsrError& error) {
                ASSERT_TRUE(c.refused) << error.what();
                EXPECT_EQ(error.kind(), SlidingWindowAsrErrorKind::invalidConfiguration);
            }
            // Runs after a refused reload as well, since the exception was caught above.
            running.cancel();
        }
        SlidingWindowAsrManager recogniser(c.config);
        recogniser.loadModels(writeTinySet(folder.path(), {}, c.audioSignal));
        try {
            recogniser.start();
            EXPECT_FALSE(c.refused) << "started";
            // A stream ending part-way through a chunk passes every window.
            const KeptLines lines;
            // 600000 samples are 37.5 s. With default settings the flush then covers 20 to 37.5 s,
            // or 280000 samples, a length between the two extremes that an accepted model must
            // really take.
            for (const auto& buffer : captureBuffers(std::vector<float>(600000, 0.0f), false))
                recogniser.streamAudio(buffer);
            recogniser.finish();
            // A length the model refused would show up as a logged error and not as an exception
            // here, so the log is what has to be checked.
            EXPECT_EQ(lines.count("Model processing error"), 0u);
        } catch (const SlidingWindowAsrError& error) {
            ASSERT_TRUE(c.refused) << error.what();
            EXPECT_EQ(error.kind(), SlidingWindowAsrErrorKind::invalidConfiguration);
            EXPECT_EQ(error.message(), "windows of " + std::to_string(*c.refused)
                    + " samples do not fit the preprocessor's audio_signal " + c.audioSignal.allowedShapesText());
        }
    }
}

TEST(SlidingWindowConcurrency, AResetOrCancelDuringAPassDropsThatWindow)
{
    for (const bool cancelling : {false, true}) {
        SCOPED_TRACE(cancelling ? "cancel" : "reset");
        ScriptedPasses passes([](size_t call) { return oneWord(call, 0.9f); });
        // The first window's pass is held, which gives the test a fixed moment at which to cancel
        // or reset.
        passes.holdAt(0);
        auto recogniser = loadedRecogniser(SlidingWindowAsrConfig::defaultConfig(), passes);
        auto updates = recogniser->transcriptionUpdates();
        recogniser->start();
        streamAll(*recogniser, captureBuffers(indexRamp(272000), false));
        // Makes sure the pass is running; otherwise the reset could come before the window was
        // even begun.
        passes.awaitCall(0);
        // Neither waits for the pass held open.
        EXPECT_EQ(recogniser->volatileTranscript(), "");
        // The pass is still held by this same thread's choice, so if either call waited for it,
        // the test would hang.
        if (cancelling)
            recogniser->cancel();
        else
            recogniser->reset();
        // The old pass now returns "alpha", which must reach neither the transcript nor the update
        // stream.
        passes.release();
        if (cancelling) {
            // The stream ends without the window's update.
            EXPECT_FALSE(updates.receive());
            EXPECT_EQ(recogniser->finish(), "");
        } else {
            // The reset stream starts again from sample 0.
            streamAll(*recogniser, captureBuffers(indexRamp(272000), false));
            const auto update = updates.receive();
            ASSERT_TRUE(update);
            // Answers follow the call index, and the dropped pass used up index 0, so the first
            // window after the reset gives "bravo".
            EXPECT_EQ(update->text, "bravo");
            EXPECT_EQ(recogniser->volatileTranscript(), "bravo");
            // The flush of the new stream's rest follows; nothing of the old one.
            EXPECT_EQ(recogniser->finish(), "bravo charlie");
            // The window's own update was received above, so the one left is from the flush.
            EXPECT_EQ(drained(updates).size(), 1u);
            const auto calls = passes.calls();
            ASSERT_GE(calls.size(), 2u);
            // Sample value 1 is the start of the ramp: the new window begins with the new audio
            // and has nothing of the old stream in front.
            EXPECT_EQ(calls[1].first, 1.0f);
        }
        // Whichever way the old stream was ended, no late update may turn up.
        EXPECT_TRUE(drained(updates).empty());
    }
}

TEST(SlidingWindowConcurrency, ALaterUpdateStreamTakesOverAndDroppingTheEarlierOneLeavesIt)
{
    ScriptedPasses passes([](size_t call) { return oneWord(call, 0.9f); });
    // Window 1 completes and window 2 is held, so the change of stream falls between the two
    // updates.
    passes.holdAt(1);
    auto recogniser = loadedRecogniser(SlidingWindowAsrConfig::defaultConfig(), passes);
    // Kept behind a pointer so that it can be destroyed in the middle of the test.
    auto first = std::make_unique<platform::ChannelReceiver<SlidingWindowTranscriptionUpdate>>(recogniser->transcriptionUpdates());
    recogniser->start();
    streamAll(*recogniser, captureBuffers(indexRamp(512000), false));
    passes.awaitCall(1);
    auto second = recogniser->transcriptionUpdates();
    // The earlier stream has the first window's update, then its end.
    ASSERT_TRUE(first->receive());
    EXPECT_FALSE(first->receive());
    // Destroying the replaced receiver must not detach the one that took its place; the "bravo"
    // received below shows that it did not.
    first.reset();
    std::atomic<bool> reading{true};
    // Reads both transcripts over and over while the held pass finishes and changes them, so that
    // reading and updating overlap.
    std::thread reader([&] {
        while (reading) {
            (void)(recogniser->confirmedTranscript().size() + recogniser->volatileTranscript().size());
            std::this_thread::yield();
        }
    });
    passes.release();
    const auto update = second.receive();
    // The reader is stopped and joined before the fatal check below. If that check returned first,
    // the destructor of a thread still joinable would end the program.
    reading = false;
    reader.join();
    ASSERT_TRUE(update);
    EXPECT_EQ(update->text, "bravo");
    recogniser->cancel();
    // Cancelling closes the current stream, so a waiting receiver gets the end instead of
    // blocking.
    EXPECT_FALSE(second.receive());
}

} // namespace
} // namespace zerrant
