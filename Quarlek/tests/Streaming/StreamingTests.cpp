/*
 * Runs AudioStreamTranscriber against a fake audio source and a fake transcription task, so
 * neither a microphone nor a model is needed. A pass reads the processor's samples, calls
 * FakeTask::run and sorts the returned segments into confirmed and open ones in the state. Tests
 * call transcribeNewAudio() for single passes, or startStreamTranscription(), which blocks until
 * it is stopped from the task's afterPass hook or another thread. They then check the state, what
 * the fakes recorded, and the old and new states collected in Fixture::changes.
 */
#include "Quarlek/Results/TextUtilities.h"
#include "Quarlek/Streaming/AudioStreamTranscriber.h"
#include "Quarlek/Support/Logging.h"
#include "Quarlek/Testing/QuarlekLogLines.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace quarlek;

namespace {

class FakeProcessor : public AudioProcessing {
public:
    // The whole recording so far, not just the new part: a test provides new audio by making this
    // longer than it was at the last pass.
    std::vector<float> samples;
    std::vector<float> energies;
    bool permission = true;
    bool failToStart = false;
    // Atomic because a recording may run on a second thread while the test's own thread stops it.
    std::atomic<int> stops{0};
    // Kept after stopRecording(), so that a test can deliver a buffer late. A failed start leaves
    // it unset.
    BufferCallback callback;

    std::vector<float> audioSamples() const override { return samples; }
    void purgeAudioSamples(int64_t) override { }
    std::vector<float> relativeEnergy() const override { return energies; }
    int64_t relativeEnergyWindow() const override { return 20; }
    void setRelativeEnergyWindow(int64_t) override { }
    bool hasRecordPermission() const override { return permission; }
    void startRecordingLive(std::optional<uint32_t>, BufferCallback onBuffer) override
    {
        if (failToStart)
            throw std::runtime_error("no microphone");
        callback = std::move(onBuffer);
    }
    platform::ChannelReceiver<std::vector<float>> startStreamingRecordingLive(std::optional<uint32_t>) override
    {
        return platform::makeChannel<std::vector<float>>(platform::ChannelBuffering::unbounded, 0).second;
    }
    void pauseRecording() override { }
    void stopRecording() override { ++stops; }
    void resumeRecordingLive(std::optional<uint32_t>, BufferCallback) override { }
    std::optional<platform::MultiArray> padOrTrim(const std::vector<float>&, int64_t, int64_t) const override
    {
        return std::nullopt;
    }
};

class FakeTask : public TranscriptionTask {
public:
    // One list of segments per pass, the last one repeated.
    std::vector<std::vector<TranscriptionSegment>> passes;
    std::vector<TranscriptionProgress> progress;
    // The options of each pass, added before the failure check, so the size counts failed passes
    // too.
    std::vector<DecodingOptions> seen;
    // What the transcriber answered to each progress report: false asks the decoder to stop,
    // nullopt leaves it running.
    std::vector<std::optional<bool>> answers;
    // Runs inside run(), before the result is returned, so the transcriber has not yet taken in
    // the segments of this pass when the hook stops it.
    std::function<void()> afterPass;
    bool fail = false;

    std::shared_ptr<TranscriptionResult> run(const std::vector<float>&, const std::optional<DecodingOptions>& options,
        const TranscriptionCallback& callback) override
    {
        seen.push_back(*options);
        if (fail)
            throw std::runtime_error("boom");
        for (const auto& report : progress)
            answers.push_back(callback(report));
        auto result = std::make_shared<TranscriptionResult>();
        // seen already includes this pass, so the first one reads passes[0]; with four lists a
        // fifth pass reads passes[3] again. Without the empty check the index would wrap around
        // below zero.
        if (!passes.empty())
            result->segments.set(passes[std::min(seen.size(), passes.size()) - 1]);
        if (afterPass)
            afterPass();
        return result;
    }
};

TranscriptionSegment segment(int64_t id, float start, float end)
{
    TranscriptionSegment s;
    s.id = id;
    s.start = start;
    s.end = end;
    s.text = " part " + std::to_string(id);
    return s;
}

// Segments of one second placed end to end. The ids start at 0 whatever the offset, so lists with
// different offsets differ in their times but not in their texts.
std::vector<TranscriptionSegment> segments(int count, float offset = 0)
{
    std::vector<TranscriptionSegment> list;
    for (int i = 0; i < count; ++i)
        list.push_back(segment(i, offset + float(i), offset + float(i) + 1));
    return list;
}

struct Fixture {
    std::shared_ptr<FakeProcessor> processor = std::make_shared<FakeProcessor>();
    std::shared_ptr<FakeTask> task = std::make_shared<FakeTask>();
    std::vector<std::pair<AudioStreamTranscriber::State, AudioStreamTranscriber::State>> changes;
    // Declared last and so destroyed first, while the list its callback appends to still exists.
    // The callback holds this fixture's address, so a Fixture must stay where it was built.
    std::unique_ptr<AudioStreamTranscriber> transcriber;

    explicit Fixture(bool useVAD = false)
    {
        // The 2 is the number of trailing segments kept open, 0.3 the energy a voice has to
        // exceed, and 60 the number of tokens that must be passed before repetition is tested.
        transcriber = std::make_unique<AudioStreamTranscriber>(
            task, processor, DecodingOptions{}, 2, 0.3f, 60, useVAD,
            [this](const auto& oldState, const auto& newState) { changes.emplace_back(oldState, newState); });
    }
};

std::vector<int64_t> repeated(std::size_t count)
{
    std::vector<int64_t> tokens;
    // Cycles through 0, 1, 2, which compresses far better than the output of varied().
    for (std::size_t i = 0; i < count; ++i)
        tokens.push_back(int64_t(i % 3));
    return tokens;
}

std::vector<int64_t> varied(std::size_t count)
{
    std::vector<int64_t> tokens;
    uint32_t value = 12345;
    for (std::size_t i = 0; i < count; ++i) {
        // The unsigned product wraps around, which is well defined, so the sequence is the same on
        // each run and platform. The low eight bits are dropped because in such a generator they
        // repeat after short periods, and that would help compression.
        value = value * 1103515245u + 12345u;
        tokens.push_back(int64_t(value >> 8));
    }
    return tokens;
}

} // namespace

TEST(AudioStreamTranscriber, APassNeedsMoreThanOneSecondOfNewAudio)
{
    Fixture f;
    // 16000 samples are exactly one second, which is not yet enough; the single extra sample
    // further down makes the difference.
    f.processor->samples.assign(16000, 0.1f);
    f.transcriber->transcribeNewAudio();
    EXPECT_TRUE(f.task->seen.empty());
    EXPECT_EQ(f.transcriber->state().currentText, "Waiting for speech...");
    EXPECT_EQ(f.transcriber->state().lastBufferSize, 0);

    // Without voice detection silence is transcribed like speech.
    f.processor->samples.assign(16001, 0.0f);
    f.transcriber->transcribeNewAudio();
    ASSERT_EQ(f.task->seen.size(), 1u);
    EXPECT_EQ(f.task->seen[0].clipTimestamps, std::vector<float>{0.0f});
    EXPECT_EQ(f.transcriber->state().lastBufferSize, 16001);
    EXPECT_EQ(f.transcriber->state().currentText, "");
}

TEST(AudioStreamTranscriber, SilenceIsSkippedWithVoiceDetection)
{
    Fixture f(true);
    std::vector<std::string> lines;
    testsupport::QuarlekLogLines capture(lines);
    f.processor->samples.assign(32000, 0.0f);
    f.processor->energies.assign(20, 0.0f);
    f.transcriber->transcribeNewAudio();
    EXPECT_TRUE(f.task->seen.empty());
    // Had the size been stored here, the second call would find no new audio and the pass expected
    // below would not happen.
    EXPECT_EQ(f.transcriber->state().lastBufferSize, 0) << "the unheard audio still counts as new";
    EXPECT_EQ(lines, std::vector<std::string>{"No voice detected, skipping transcribe"});

    // One value above 0.3 is enough. The samples are still all zero: the decision rests on the
    // energies alone.
    f.processor->energies[5] = 0.9f;
    f.transcriber->transcribeNewAudio();
    EXPECT_EQ(f.task->seen.size(), 1u);
}

TEST(AudioStreamTranscriber, AllButTheLastSegmentsAreConfirmed)
{
    Fixture f;
    // One list for each of the four passes below. Before each pass the sample count grows by
    // 20000, more than the one second a pass needs.
    f.task->passes = {segments(5), segments(5), segments(2, 10), segments(4)};
    f.processor->samples.assign(20000, 0.1f);
    f.transcriber->transcribeNewAudio();
    const auto five = segments(5);
    auto state = f.transcriber->state();
    // Of five segments the last two stay open, so the first three are confirmed, and the third
    // ends at 3.0 s.
    EXPECT_EQ(state.confirmedSegments, (std::vector<TranscriptionSegment>(five.begin(), five.begin() + 3)));
    EXPECT_EQ(state.unconfirmedSegments, (std::vector<TranscriptionSegment>(five.begin() + 3, five.end())));
    EXPECT_EQ(state.lastConfirmedSegmentEndSeconds, 3.0f);

    // The same segments again: nothing new is confirmed, and the next pass starts at the confirmed end.
    f.processor->samples.assign(40000, 0.1f);
    f.transcriber->transcribeNewAudio();
    EXPECT_EQ(f.task->seen[1].clipTimestamps, std::vector<float>{3.0f});
    EXPECT_EQ(f.transcriber->state().confirmedSegments.size(), 3u);

    // Two segments: nothing to confirm, both stay open.
    f.processor->samples.assign(60000, 0.1f);
    f.transcriber->transcribeNewAudio();
    state = f.transcriber->state();
    EXPECT_EQ(state.confirmedSegments.size(), 3u);
    EXPECT_EQ(state.unconfirmedSegments, segments(2, 10));

    // Confirmable segments that end no later than the confirmed end change only the open ones.
    f.processor->samples.assign(80000, 0.1f);
    f.transcriber->transcribeNewAudio();
    state = f.transcriber->state();
    EXPECT_EQ(state.confirmedSegments.size(), 3u);
    EXPECT_EQ(state.lastConfirmedSegmentEndSeconds, 3.0f);
    // Four segments leave two that could be confirmed, ending at 1.0 and 2.0, both before 3.0.
    // They are not added, yet the last two still replace the open segments of the third pass.
    const auto four = segments(4);
    EXPECT_EQ(state.unconfirmedSegments, (std::vector<TranscriptionSegment>(four.begin() + 2, four.end())));
}

TEST(AudioStreamTranscriber, ShorterProgressTextKeepsTheLongerOneUnlessAFallbackHappened)
{
    for (bool fallback : {false, true}) {
        Fixture f;
        std::vector<std::string> lines;
        testsupport::QuarlekLogLines capture(lines);
        TranscriptionProgress first;
        first.text = "Hello world";
        f.transcriber->handleProgress(first);
        TranscriptionProgress second;
        second.text = "Hello";
        // Zero fallbacks match the state the transcriber starts from, so the shorter text counts
        // as the same attempt. One more means that decoding began anew, and a shorter text is then
        // to be expected.
        second.timings.totalDecodingFallbacks = fallback ? 1 : 0;
        f.transcriber->handleProgress(second);
        const auto state = f.transcriber->state();
        EXPECT_EQ(state.currentText, "Hello");
        EXPECT_EQ(state.currentFallbacks, fallback ? 1 : 0);
        if (fallback) {
            EXPECT_TRUE(state.unconfirmedText.empty());
            EXPECT_NE(std::find(lines.begin(), lines.end(), "Fallback occured: 1"), lines.end());
        } else {
            // The longer text is kept aside when "Hello" replaces it; after a fallback it is
            // discarded instead.
            EXPECT_EQ(state.unconfirmedText, std::vector<std::string>{"Hello world"});
        }
    }
}

TEST(AudioStreamTranscriber, EarlyStopOnRepetitionOrLowProbability)
{
    // Makes sure that the two kinds of token list lie on either side of 2.4; otherwise the cases
    // below would prove nothing.
    EXPECT_GT(TextUtilities::compressionRatio(repeated(60)), 2.4f);
    EXPECT_LT(TextUtilities::compressionRatio(varied(60)), 2.4f);
    const DecodingOptions defaults;
    const DecodingOptions noThresholds{.compressionRatioThreshold = std::nullopt, .logProbThreshold = std::nullopt};
    struct Case {
        const char* name;
        std::vector<int64_t> tokens;
        std::optional<float> avgLogprob;
        const DecodingOptions* options;
        std::optional<bool> answer;
    };
    // Repetition is tested only with more than 60 tokens, so 61 stop the decoder and 60 do not.
    // The average has to lie below its threshold: -1.5 stops it, while -1.0, equal to the
    // threshold, does not. A threshold that is not set turns its own test off, even at -9.0.
    const Case cases[] = {
        {"61 repetitive tokens", repeated(61), std::nullopt, &defaults, false},
        {"60 tokens are not tested", repeated(60), std::nullopt, &defaults, std::nullopt},
        {"varied tokens", varied(61), std::nullopt, &defaults, std::nullopt},
        {"an absent threshold skips the test", repeated(61), std::nullopt, &noThresholds, std::nullopt},
        {"low average log-probability", {}, -1.5f, &defaults, false},
        {"log-probability at the threshold", {}, -1.0f, &defaults, std::nullopt},
        {"no log-probability threshold", {}, -9.0f, &noThresholds, std::nullopt},
    };
    for (const auto& c : cases) {
        TranscriptionProgress progress;
        progress.tokens = c.tokens;
        progress.avgLogprob = c.avgLogprob;
        EXPECT_EQ(AudioStreamTranscriber::earlyStopAnswer(progress, *c.options, 60), c.answer) << c.name;
    }
}

TEST(AudioStreamTranscriber, RunsUntilStoppedAndAnswersTheDecoder)
{
    Fixture f;
    f.processor->samples.assign(20000, 0.1f);
    f.processor->energies.assign(12, 0.5f);
    f.task->passes = {segments(3)};
    TranscriptionProgress report;
    report.text = "part";
    report.tokens = repeated(61);
    f.task->progress = {report};
    // The hook is the only thing that ends the loop in this test, and it runs on the thread that
    // is blocked in startStreamTranscription().
    f.task->afterPass = [&] {
        // Each captured buffer refreshes the energies.
        ASSERT_TRUE(f.processor->callback);
        // The buffer passed in is empty: the energies are read from the processor, not worked out
        // from the callback's argument.
        f.processor->callback({});
        EXPECT_EQ(f.transcriber->state().bufferEnergy, f.processor->energies);
        f.transcriber->stopStreamTranscription();
    };

    f.transcriber->startStreamTranscription();
    const auto state = f.transcriber->state();
    EXPECT_FALSE(state.isRecording);
    // The stop came before run() returned, yet the result of that pass is still taken in: of three
    // segments two stay open and one is confirmed.
    EXPECT_EQ(state.confirmedSegments.size(), 1u);
    // A single answer shows that no second pass began after the stop. It is false because the
    // report carries 61 repetitive tokens.
    EXPECT_EQ(f.task->answers, std::vector<std::optional<bool>>{false});
    ASSERT_FALSE(f.changes.empty());
    EXPECT_TRUE(f.changes.front().second.isRecording);
    EXPECT_FALSE(f.changes.front().first.isRecording);
}

TEST(AudioStreamTranscriber, BuffersAfterTheStopNoLongerReachIt)
{
    // A processor that keeps the callback after the stop, and may run it later.
    Fixture f;
    f.processor->samples.assign(20000, 0.1f);
    f.processor->energies.assign(12, 0.5f);
    f.task->afterPass = [&] { f.transcriber->stopStreamTranscription(); };
    f.transcriber->startStreamTranscription();
    // No buffer arrived while recording, so any energies or state changes seen later could only
    // come from this late call.
    const auto kept = f.processor->callback;
    ASSERT_TRUE(kept);

    const auto changes = f.changes.size();
    kept({});
    EXPECT_EQ(f.changes.size(), changes) << "a stopped transcription reports no buffer";
    EXPECT_TRUE(f.transcriber->state().bufferEnergy.empty());

    // Nor does a callback that outlives the transcriber reach it.
    Fixture other;
    other.processor->samples.assign(20000, 0.1f);
    other.task->afterPass = [&] { other.transcriber->stopStreamTranscription(); };
    other.transcriber->startStreamTranscription();
    const auto outliving = other.processor->callback;
    ASSERT_TRUE(outliving);
    // Destroys the transcriber while the processor and this test still hold copies of the
    // callback. Calling it must neither touch the destroyed object nor add to the changes.
    other.transcriber.reset();
    const auto reported = other.changes.size();
    outliving({});
    EXPECT_EQ(other.changes.size(), reported);
}

TEST(AudioStreamTranscriber, StartWhileRecordingReturnsAtOnce)
{
    Fixture f;
    // There are no samples, so the loop never starts a pass and keeps running until it is stopped
    // from this thread.
    std::thread loop([&] { f.transcriber->startStreamTranscription(); });
    // The wait is needed: if this thread's own call came first, it would become the recording and
    // block, with nobody left to stop it.
    while (!f.transcriber->state().isRecording)
        std::this_thread::yield();
    f.transcriber->startStreamTranscription();
    EXPECT_TRUE(f.transcriber->state().isRecording);
    f.transcriber->stopStreamTranscription();
    // The thread uses the fixture by reference, so it has to finish before the fixture goes away.
    // Only after the join is the loop sure to have ended.
    loop.join();
    EXPECT_FALSE(f.transcriber->state().isRecording);
}

TEST(AudioStreamTranscriber, FailuresStopTheRecordingAndReachTheCaller)
{
    {
        Fixture f;
        std::vector<std::string> lines;
        testsupport::QuarlekLogLines capture(lines);
        f.processor->permission = false;
        f.transcriber->startStreamTranscription();
        // A refused permission is logged and not thrown, and since recording never begins, no
        // state change is reported.
        EXPECT_EQ(lines, std::vector<std::string>{"Microphone access was not granted."});
        EXPECT_TRUE(f.changes.empty());
    }
    {
        Fixture f;
        // The error comes from the processor's start, before any pass, and must not leave the
        // state marked as recording.
        f.processor->failToStart = true;
        EXPECT_THROW(f.transcriber->startStreamTranscription(), std::runtime_error);
        EXPECT_FALSE(f.transcriber->state().isRecording);
    }
    {
        Fixture f;
        std::vector<std::string> lines;
        testsupport::QuarlekLogLines capture(lines);
        f.processor->samples.assign(20000, 0.1f);
        f.task->fail = true;
        // An error inside a pass is logged and also passed on to the caller, after the recording
        // has been stopped. The stop is checked as at least one call, so repeated stops are
        // allowed.
        EXPECT_THROW(f.transcriber->startStreamTranscription(), std::runtime_error);
        EXPECT_FALSE(f.transcriber->state().isRecording);
        EXPECT_GE(f.processor->stops.load(), 1);
        EXPECT_NE(std::find(lines.begin(), lines.end(), "Error: boom"), lines.end());
    }
}
