/*
 * Runs the transcription task over the tiny scripted models and checks where its windows start,
 * which segments they give and what ends up in the result. Every full window decodes to the same
 * text, so a segment's seek and times tell which window it came from. Later tests replace the
 * seeker, the decoder or the task's hooks with subclasses that alter one step and leave the rest
 * to the real code. Expected numbers follow from 16000 samples a second, 32000-sample windows and
 * a usual step of 24000 samples.
 */
#include "TinyTranscription.h"

#include "Quarlek/Models/Constants.h"
#include "Quarlek/Support/Logging.h"
#include "Quarlek/Support/WhisperError.h"
#include "Quarlek/Testing/QuarlekLogLines.h"

#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Concurrency/CancellationToken.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <set>
#include <string>
#include <tuple>

using namespace quarlek;
using namespace quarlek::testsupport;

namespace {

// (seek, start, end) of each segment.
using Placement = std::tuple<int64_t, float, float>;

// Seeks exactly, times to the float rounding of the timestamp arithmetic.
void expectPlacements(const TranscriptionResult& result, const std::vector<Placement>& expected, const char* name)
{
    const auto segments = result.segments.get();
    // Keeps the loop from reading past the expected list. The assertion returns from this helper
    // alone, so a caller that goes on to index the segments needs a check of its own.
    ASSERT_EQ(segments.size(), expected.size()) << name;
    for (size_t i = 0; i < segments.size(); ++i) {
        const auto& [seek, start, end] = expected[i];
        EXPECT_EQ(segments[i].seek, seek) << name << ", segment " << i;
        EXPECT_NEAR(segments[i].start, start, 1e-5f) << name << ", segment " << i;
        EXPECT_NEAR(segments[i].end, end, 1e-5f) << name << ", segment " << i;
    }
}

} // namespace

// The second window spans samples 24000 to 56000 and moves the seek to 48000. Only 8000 samples
// are left then, less than the default second of padding, so there is no third window.
TEST(TranscribeTask, WindowsFollowTheSeekAndBecomeOneResult)
{
    TinyTranscription stages;
    const auto progress = Progress::make();
    const auto task = stages.makeTask(progress);
    std::vector<size_t> discovered;
    // Called once per window with that window's segments alone, hence two calls of two rather than
    // a growing list.
    task->segmentDiscoveryCallback = [&](const std::vector<TranscriptionSegment>& segments) {
        discovered.push_back(segments.size());
    };
    std::set<int64_t> windowIds;
    // 3.5 s: the second window starts where the first one's last timestamp
    // left off (1.5 s) and reaches the end; no window starts in the last second.
    const auto result = task->run(toneSamples(56000), TinyTranscription::plainOptions(), [&](const TranscriptionProgress& report) {
        // A set, because a window may report many times while it decodes and only the distinct ids
        // matter.
        windowIds.insert(report.windowId);
        return std::optional<bool>();
    });

    const auto segments = result->segments.get();
    ASSERT_EQ(segments.size(), 4u);
    // Times are relative to the whole audio: the second window adds 24000 / 16000 = 1.5 s to the
    // scripted 0.8, 1.0 and 1.5 s.
    expectPlacements(*result, {{0, 0.0f, 0.8f}, {0, 1.0f, 1.5f}, {24000, 1.5f, 2.3f}, {24000, 2.5f, 3.0f}}, "3.5 s");
    for (size_t i = 0; i < segments.size(); ++i)
        EXPECT_EQ(segments[i].id, int64_t(i));
    EXPECT_EQ(segments[0].text, "<|startoftranscript|><|en|><|transcribe|><|0.00|> Hello world<|0.80|>");
    EXPECT_EQ(segments[1].text, "<|1.00|> Hello<|1.50|>");
    EXPECT_EQ(segments[2].text, segments[0].text) << "the decoder inputs were reset for the second window";
    // Unlike the segments' own text, the result's text leaves out special and timestamp tokens and
    // the leading space.
    EXPECT_EQ(result->text.get(), "Hello world Hello Hello world Hello");
    EXPECT_EQ(result->language.get(), "en");
    EXPECT_FALSE(result->seekTime.get());

    EXPECT_EQ(discovered, (std::vector<size_t>{2, 2}));
    EXPECT_EQ(windowIds, (std::set<int64_t>{0, 1}));
    // Progress is counted in samples. The last seek stops at 48000, so reaching 56000 shows that
    // the run completes the count when it ends.
    EXPECT_EQ(progress->totalUnitCount(), 56000);
    EXPECT_EQ(progress->completedUnitCount(), 56000);
    EXPECT_TRUE(progress->isFinished());

    const auto timings = result->timings.get();
    EXPECT_DOUBLE_EQ(timings.inputAudioSeconds, 3.5);
    for (const double runs : {timings.totalAudioProcessingRuns, timings.totalLogmelRuns, timings.totalEncodingRuns,
             timings.totalDecodingWindows})
        EXPECT_EQ(runs, 2.0);
    EXPECT_EQ(timings.totalDecodingFallbacks, 0.0);
    EXPECT_GT(timings.totalDecodingLoops, 0.0);
    // A recorded time lies below the largest double, so these two checks show that both moments
    // were set during the run.
    EXPECT_LT(timings.pipelineStart, std::numeric_limits<double>::max());
    EXPECT_LT(timings.firstTokenTime, std::numeric_limits<double>::max());
    EXPECT_GE(timings.fullPipeline, timings.decodingLoop);
    EXPECT_EQ(timings, task->timings) << "the result carries the task's timings";
}

TEST(TranscribeTask, ClipsPaddingAndSeekLimitsChooseTheWindows)
{
    struct Case {
        const char* name;
        int64_t samples;
        // Seconds, read in pairs of start and end. A start left without an end runs to the end of
        // the audio, so {0, 1.5, 2} over 3.5 s means 0 to 1.5 and 2 to 3.5.
        std::vector<float> clipTimestamps;
        // The furthest a window may move the seek, in samples; absent means no limit.
        std::optional<int64_t> maxWindowSeek;
        // Seconds at the end of each clip in which no window may start.
        float windowClipTime;
        std::vector<Placement> expected;
        double inputAudioSeconds;
    };
    // A window starts while the seek is below the clip's end less the padding. With 16000 samples
    // that bound is 0 and nothing runs; one sample more makes it 1. With 2.5 s of padding it is
    // 56000 - 40000 = 16000, so the step to 24000 ends the run. Limited to 16000 a window, the
    // seeks are 0, 16000 and 32000, and 48000 is past the bound of 40000. The two clips cover 3.0
    // s, yet the input still counts as 3.5 s.
    const std::vector<Case> cases = {
        {"empty audio", 0, {}, {}, 1.0f, {}, 0.0},
        {"one second decodes nothing", 16000, {}, {}, 1.0f, {}, 1.0},
        // The scripted second segment would end at 1.5 s, past the audio.
        {"one sample more starts a window", 16001, {}, {}, 1.0f, {{0, 0.0f, 0.8f}, {0, 1.0f, 16001 / 16000.0f}}, 16001 / 16000.0},
        {"one clip from 1 s", 56000, {1.0f}, {}, 1.0f, {{16000, 1.0f, 1.8f}, {16000, 2.0f, 2.5f}}, 2.5},
        {"two clips", 56000, {0.0f, 1.5f, 2.0f}, {}, 1.0f,
            {{0, 0.0f, 0.8f}, {0, 1.0f, 1.5f}, {32000, 2.0f, 2.8f}, {32000, 3.0f, 3.5f}}, 3.5},
        {"seek limited to 1 s a window", 56000, {}, 16000, 1.0f,
            {{0, 0.0f, 0.8f}, {0, 1.0f, 1.5f}, {16000, 1.0f, 1.8f}, {16000, 2.0f, 2.5f}, {32000, 2.0f, 2.8f},
                {32000, 3.0f, 3.5f}},
            3.5},
        {"2.5 s of padding", 56000, {}, {}, 2.5f, {{0, 0.0f, 0.8f}, {0, 1.0f, 1.5f}}, 3.5},
    };
    TinyTranscription stages;
    for (const auto& c : cases) {
        auto options = TinyTranscription::plainOptions();
        options.clipTimestamps = c.clipTimestamps;
        options.maxWindowSeek = c.maxWindowSeek;
        options.windowClipTime = c.windowClipTime;
        const auto progress = Progress::make();
        const auto result = stages.makeTask(progress)->run(toneSamples(c.samples), options, {});
        expectPlacements(*result, c.expected, c.name);
        EXPECT_NEAR(result->timings.get().inputAudioSeconds, c.inputAudioSeconds, 1e-9) << c.name;
        // Compared with each other rather than with a number, since the cases differ in how much
        // audio they take in.
        EXPECT_EQ(progress->completedUnitCount(), progress->totalUnitCount()) << c.name;
        // With no window decoded there is still a complete result: empty text and the language
        // from the options.
        if (c.expected.empty()) {
            EXPECT_EQ(result->text.get(), "") << c.name;
            EXPECT_EQ(result->language.get(), "en") << c.name;
        }
    }
}

// The audio is one window long, so each count below belongs to a single window. A failed check
// raises the temperature by 0.2 and decodes again until an attempt passes or the temperatures run
// out, in which case the last attempt is kept.
TEST(TranscribeTask, AFailedQualityCheckDecodesTheWindowAgainHotter)
{
    // The scripted tokens are near-certain: their log-probabilities lie just
    // below zero greedily and are zero at temperature 0.2, and their
    // compression ratio is below 1.
    struct Case {
        const char* name;
        std::function<void(DecodingOptions&)> set;
        std::vector<std::string> fallbackLines;
        float temperature;
        // One less than the number in the last logged fallback: 0 after #1, 2 after #3. It is 0
        // without a fallback too, so the logged lines are what tells those cases apart.
        double totalDecodingFallbacks;
        size_t segments;
    };
    // A count of 2 allows the temperatures 0.0, 0.2 and 0.4, so three attempts fail and the
    // segments carry 0.4. A no-speech threshold of -0.5 lies below any probability, so every
    // window counts as silent unless the average log-probability clears its own threshold, as it
    // does at -1.0.
    const std::vector<Case> cases = {
        {"no check fails", [](DecodingOptions&) {}, {}, 0.0f, 0, 2},
        {"average log-probability", [](DecodingOptions& o) { o.logProbThreshold = -1e-6f; },
            {"Fallback #1 (logProbThreshold)"}, 0.2f, 0, 2},
        {"first token's log-probability", [](DecodingOptions& o) { o.firstTokenLogProbThreshold = -1e-6f; },
            {"Fallback #1 (firstTokenLogProbThreshold)"}, 0.2f, 0, 2},
        {"every attempt repeats too much",
            [](DecodingOptions& o) {
                o.compressionRatioThreshold = 0.1f;
                o.temperatureFallbackCount = 2;
            },
            {"Fallback #1 (compressionRatioThreshold)", "Fallback #2 (compressionRatioThreshold)",
                "Fallback #3 (compressionRatioThreshold)"},
            0.4f, 2, 2},
        {"silence skips the window", [](DecodingOptions& o) { o.noSpeechThreshold = -0.5f; }, {}, 0.0f, 0, 0},
        {"silence that is confident is kept",
            [](DecodingOptions& o) {
                o.noSpeechThreshold = -0.5f;
                o.logProbThreshold = -1.0f;
            },
            {}, 0.0f, 0, 2},
    };
    TinyTranscription stages;
    for (const auto& c : cases) {
        auto options = TinyTranscription::plainOptions();
        c.set(options);
        std::vector<std::string> logged;
        std::shared_ptr<TranscriptionResult> result;
        {
            // The inner block ends the capture before the lines are read.
            testsupport::QuarlekLogLines capture(logged, Logging::Level::info);
            result = stages.makeTask()->run(toneSamples(32000), options, {});
        }
        std::vector<std::string> lines;
        // The run logs other lines at this level as well; only the fallbacks are compared.
        std::copy_if(logged.begin(), logged.end(), std::back_inserter(lines),
            [](const std::string& line) { return line.starts_with("Fallback #"); });
        EXPECT_EQ(lines, c.fallbackLines) << c.name;
        const auto segments = result->segments.get();
        ASSERT_EQ(segments.size(), c.segments) << c.name;
        for (const auto& segment : segments)
            EXPECT_FLOAT_EQ(segment.temperature, c.temperature) << c.name;
        const auto timings = result->timings.get();
        EXPECT_EQ(timings.totalDecodingFallbacks, c.totalDecodingFallbacks) << c.name;
        EXPECT_EQ(timings.decodingFallback > 0, !c.fallbackLines.empty()) << c.name;
        // A window skipped as silent is not counted as decoded, although it was encoded.
        EXPECT_EQ(timings.totalDecodingWindows, c.segments ? 1.0 : 0.0) << c.name;
        EXPECT_EQ(timings.totalEncodingRuns, 1.0) << c.name << ": a fallback decodes the same encoding";
    }
}

// Both cases use the same models and options, so the shape of the audio alone decides the
// language.
TEST(TranscribeTask, TheLanguageIsDetectedWhenNoneIsGiven)
{
    TinyTranscription stages;
    struct Case {
        float amplitude;
        float offset;
        const char* language;
    };
    for (const auto& c : {Case{0.8f, 0.0f, "en"}, Case{0.1f, 0.9f, "zh"}}) {
        auto options = TinyTranscription::plainOptions();
        // The plain options name English, which has to be removed for detection to have a say.
        options.language = std::nullopt;
        options.detectLanguage = true;
        const auto result = stages.makeTask()->run(toneSamples(32000, c.amplitude, c.offset), options, {});
        EXPECT_EQ(result->language.get(), c.language);
        const auto segments = result->segments.get();
        ASSERT_FALSE(segments.empty());
        // The segment keeps its prompt, where the language token follows the start of transcript,
        // hence index 1.
        const auto token = stages.tokenizer->convertTokenToId(std::string("<|") + c.language + "|>");
        EXPECT_EQ(segments[0].tokens.at(1), token) << "the prompt names the detected language";
    }
}

// The previous text puts five tokens before the start of transcript: its marker, a timestamp, the
// two words and a closing timestamp. The window's text therefore starts five rows later in the
// alignment, and reading it from the old row would give other word times.
TEST(TranscribeTask, WordTimingsAlignFromTheWindowsFirstTokenAfterAPrompt)
{
    TinyTranscription plain;
    const auto hello = plain.tokenizer->encode(" Hello").at(0);
    const auto world = plain.tokenizer->encode(" world").at(0);
    // This decoder's script expects exactly these tokens first, so the options for its run must
    // name the same two in the same order.
    TinyTranscription prompted({world, hello});

    auto options = TinyTranscription::plainOptions();
    options.wordTimestamps = true;
    const auto withoutPrompt = plain.makeTask()->run(toneSamples(32000), options, {});
    options.promptTokens = std::vector<int64_t>{world, hello};
    const auto withPrompt = prompted.makeTask()->run(toneSamples(32000), options, {});

    const auto segments = withPrompt->segments.get();
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_EQ(segments[0].tokens.front(), plain.tokenizer->specialTokens().startOfTranscriptToken)
        << "the previous text is no part of the window";
    // Collected over both segments, which also shows that no word of the previous text gets in.
    std::vector<std::string> words;
    for (const auto& segment : segments) {
        ASSERT_TRUE(segment.words) << segment.text;
        for (const auto& word : *segment.words) {
            words.push_back(word.word);
            EXPECT_LT(word.start, word.end) << word.word;
        }
    }
    EXPECT_EQ(words, (std::vector<std::string>{" Hello", " world", " Hello"}));
    const auto reference = withoutPrompt->segments.get();
    ASSERT_EQ(reference.size(), segments.size());
    for (size_t i = 0; i < segments.size(); ++i)
        EXPECT_EQ(segments[i].words, reference[i].words) << "the prompt moves the alignment rows, not the words";
    // One run for the window, not one for each of its two segments.
    EXPECT_EQ(withPrompt->timings.get().totalTimestampAlignmentRuns, 1.0);
}

TEST(TranscribeTask, CancellationStopsTheRunAtTheNextCheck)
{
    // A task whose pre-process hook cancels the run before the mel stage.
    class CancellingTask : public TranscribeTask {
    public:
        using TranscribeTask::TranscribeTask;
        // Set after construction and may stay empty, in which case the hook does nothing.
        std::function<void()> beforeMel;
        void windowPreprocess(const AudioProcessorOutputType&, int64_t, int64_t) override
        {
            if (beforeMel)
                beforeMel();
        }
    };
    enum class Where { preprocess, progressCallback, segmentCallback };
    struct Case {
        const char* name;
        Where where;
        // Mel runs finished by the time the run throws. Zero means that the cancellation is
        // noticed between the hook and the mel stage of the same window.
        double logmelRuns;
        // Absent: the decoder may or may not see the cancellation before the
        // window ends (its progress callback runs on a thread of its own).
        std::optional<double> decodingWindows;
    };
    const Case cases[] = {
        {"before the mel stage", Where::preprocess, 0, 0},
        {"from the progress callback", Where::progressCallback, 1, std::nullopt},
        {"after the first window", Where::segmentCallback, 1, 1},
    };
    TinyTranscription stages;
    for (const auto& c : cases) {
        platform::CancellationToken token;
        // The run takes no token as an argument; it finds this one through the scope. Each case
        // makes a new token, so an earlier cancellation does not carry over.
        platform::ScopedCancellationToken scope(token);
        auto task = std::make_shared<CancellingTask>(TranscriptionTimings{}, nullptr, nullptr, stages.encoder,
            stages.mel, stages.seeker, stages.decoder, stages.tokenizer);
        if (c.where == Where::preprocess)
            task->beforeMel = [&] { token.cancel(); };
        if (c.where == Where::segmentCallback)
            task->segmentDiscoveryCallback = [&](const std::vector<TranscriptionSegment>&) { token.cancel(); };
        // Passed in all cases so that they take the same path, but it cancels in one of them only.
        const TranscriptionCallback callback = [&](const TranscriptionProgress&) {
            if (c.where == Where::progressCallback)
                token.cancel();
            return std::optional<bool>();
        };
        EXPECT_THROW(task->run(toneSamples(56000), TinyTranscription::plainOptions(), callback), platform::CancellationError) << c.name;
        // The timings are read from the task because a run that throws returns no result.
        EXPECT_EQ(task->timings.totalLogmelRuns, c.logmelRuns) << c.name << ": the second window never reaches the mel stage";
        if (c.decodingWindows) {
            EXPECT_EQ(task->timings.totalDecodingWindows, *c.decodingWindows) << c.name;
        }
    }
}

// Calls the final step directly with made-up tokens and no segments, so the text can only come
// from the tokens. Spaces and tabs are trimmed at both ends while a line break stays, and a
// missing language becomes "en".
TEST(TranscribeTask, TheResultsTextIsItsTextTokensTrimmedOfSpaces)
{
    TinyTranscription stages;
    const auto& special = stages.tokenizer->specialTokens();
    // Wraps the text in the tokens a real window has around it; none of them may show in the
    // result.
    auto tokens = [&](const std::string& text) {
        auto ids = stages.tokenizer->encode(text);
        ids.insert(ids.begin(), {special.startOfTranscriptToken, special.timeTokenBegin});
        ids.push_back(special.endToken);
        return ids;
    };
    struct Case {
        std::string text;
        std::optional<std::string> language;
        std::string expectedText;
        std::string expectedLanguage;
    };
    const Case cases[] = {
        {"", std::nullopt, "", "en"},
        {" \t Hello world \t", "de", "Hello world", "de"},
        {" Hello world\n", std::nullopt, "Hello world\n", "en"},
    };
    const auto task = stages.makeTask();
    for (const auto& c : cases) {
        TranscriptionTimings timings;
        // An arbitrary mark, so that the comparison below would notice timings that were not
        // passed on.
        timings.encoding = 1.5;
        const auto result = task->finalizeTranscriptionResult(tokens(c.text), {}, c.language, timings);
        EXPECT_EQ(result->text.get(), c.expectedText);
        EXPECT_EQ(result->language.get(), c.expectedLanguage);
        EXPECT_EQ(result->timings.get(), timings);
        EXPECT_FALSE(result->seekTime.get());
    }
}

// A seek that does not move on is replaced by a step over the whole window. The second window
// therefore starts at 32000, not at the usual 24000, and the run ends instead of repeating the
// first.
TEST(TranscribeTask, TheSeekOnlyMovesForward)
{
    // A seeker whose seek lies `offset` samples from the window's start.
    class StuckSeeker : public SegmentSeeker {
    public:
        int64_t offset = 0;
        SeekPointAndSegments findSeekPointAndSegments(const DecodingResult& result, const DecodingOptions& options,
            int64_t count, int64_t currentSeek, int64_t segmentSize, int64_t sampleRate, int64_t timeToken,
            int64_t specialToken, const WhisperTokenizer& tokenizer) const override
        {
            auto found = SegmentSeeker::findSeekPointAndSegments(result, options, count, currentSeek, segmentSize,
                sampleRate, timeToken, specialToken, tokenizer);
            // Changes the seek point alone; the segments found by the real seeker still count. In
            // the first window an offset of -8000 gives a seek before the start of the audio.
            found.first = currentSeek + offset;
            return found;
        }
    };
    TinyTranscription stages;
    for (const int64_t offset : {int64_t(0), int64_t(-8000)}) {
        const auto seeker = std::make_shared<StuckSeeker>();
        seeker->offset = offset;
        TranscribeTask task(TranscriptionTimings{}, nullptr, nullptr, stages.encoder, stages.mel, seeker,
            stages.decoder, stages.tokenizer);
        // A window that moves nothing is not decoded again: the next one starts after it.
        const auto result = task.run(toneSamples(56000), TinyTranscription::plainOptions(), {});
        expectPlacements(*result, {{0, 0.0f, 0.8f}, {0, 1.0f, 1.5f}, {32000, 2.0f, 2.8f}, {32000, 3.0f, 3.5f}},
            offset ? "backwards" : "standing");
    }
}

// Adding the limit to a seek of 0 cannot overflow, but adding INT64_MAX to 24000 does, so the
// windows after the first are the ones that matter here.
TEST(TranscribeTask, ASeekLimitBeyondAnyAudioDoesNotOverflowTheSeek)
{
    // 5 s: each window after the first starts 1.5 s after the one before,
    // short of the window's end, so a limit that wrapped round would show.
    TinyTranscription stages;
    const auto audio = toneSamples(80000);
    const auto unlimited = stages.makeTask()->run(audio, TinyTranscription::plainOptions(), {});
    // The run without a limit serves as the reference, so no placements need to be written out.
    std::vector<Placement> expected;
    for (const auto& segment : unlimited->segments.get())
        expected.emplace_back(segment.seek, segment.start, segment.end);
    // More than four segments means at least a third window: the seeks are 0, 24000 and 48000, all
    // below 80000 - 16000 = 64000.
    ASSERT_GT(expected.size(), 4u);
    for (const int64_t limit : {INT64_MAX, INT64_MAX - 10, int64_t(1) << 62}) {
        auto options = TinyTranscription::plainOptions();
        options.maxWindowSeek = limit;
        expectPlacements(*stages.makeTask()->run(audio, options, {}), expected, "as without a limit");
    }
}

// Dropping a window's segments must not skip the reset of the decoder's inputs, because the script
// expects the second window to begin with the prompt again.
TEST(TranscribeTask, AWindowWithoutSegmentsStillLeavesAFreshCacheForTheNext)
{
    // Judges the first window silent, moving the seek on as usual.
    class SilentFirstWindow : public SegmentSeeker {
    public:
        SeekPointAndSegments findSeekPointAndSegments(const DecodingResult& result, const DecodingOptions& options,
            int64_t count, int64_t currentSeek, int64_t segmentSize, int64_t sampleRate, int64_t timeToken,
            int64_t specialToken, const WhisperTokenizer& tokenizer) const override
        {
            auto found = SegmentSeeker::findSeekPointAndSegments(result, options, count, currentSeek, segmentSize,
                sampleRate, timeToken, specialToken, tokenizer);
            // Clears the segments but leaves the seek point, so the next window still starts at
            // 24000.
            if (currentSeek == 0)
                found.second.reset();
            return found;
        }
    };
    TinyTranscription stages;
    TranscribeTask task(TranscriptionTimings{}, nullptr, nullptr, stages.encoder, stages.mel,
        std::make_shared<SilentFirstWindow>(), stages.decoder, stages.tokenizer);
    const auto result = task.run(toneSamples(56000), TinyTranscription::plainOptions(), {});
    expectPlacements(*result, {{24000, 1.5f, 2.3f}, {24000, 2.5f, 3.0f}}, "the second window alone");
    // Guards the index below, since a failed placement check does not end this test.
    ASSERT_FALSE(result->segments.get().empty());
    EXPECT_EQ(result->segments.get()[0].text, "<|startoftranscript|><|en|><|transcribe|><|0.00|> Hello world<|0.80|>")
        << "the second window decoded on the silent one's cache";
    EXPECT_EQ(result->text.get(), "Hello world Hello");
}

// What the hook returns replaces the window's segments everywhere after it: in the discovery
// callback, the result and its text. The seek is not affected, so the second window starts at
// 24000 although the kept segment ends at 0.8 s.
TEST(TranscribeTask, ThePostProcessHookDecidesWhichSegmentsCount)
{
    // Keeps only the first segment of each window.
    class FirstSegmentTask : public TranscribeTask {
    public:
        using TranscribeTask::TranscribeTask;
        std::vector<int64_t> seeks;
        std::vector<TranscriptionSegment> windowPostProcess(int64_t seek, int64_t,
            std::vector<TranscriptionSegment> segments) override
        {
            seeks.push_back(seek);
            // Taking the smaller size leaves an empty list empty; a plain resize to 1 would add a
            // blank segment.
            segments.resize(std::min<size_t>(segments.size(), 1));
            return segments;
        }
    };
    TinyTranscription stages;
    FirstSegmentTask task(TranscriptionTimings{}, nullptr, nullptr, stages.encoder, stages.mel, stages.seeker,
        stages.decoder, stages.tokenizer);
    std::vector<size_t> discovered;
    task.segmentDiscoveryCallback = [&](const std::vector<TranscriptionSegment>& segments) {
        discovered.push_back(segments.size());
    };
    const auto result = task.run(toneSamples(56000), TinyTranscription::plainOptions(), {});
    EXPECT_EQ(task.seeks, (std::vector<int64_t>{0, 24000}));
    EXPECT_EQ(discovered, (std::vector<size_t>{1, 1}));
    expectPlacements(*result, {{0, 0.0f, 0.8f}, {24000, 1.5f, 2.3f}}, "first segments");
    EXPECT_EQ(result->text.get(), "Hello world Hello world") << "only the kept segments' tokens make the text";
}

// The task puts its own callback between the decoder and the caller. It fills in the window's id
// on the way out and hands the caller's answer back unchanged.
TEST(TranscribeTask, ProgressReportsCarryTheWindowAndTheCallersAnswerGoesBack)
{
    // Reports once per window on the decoding thread, and keeps the answer.
    class AnsweredDecoder : public TextDecoder {
    public:
        std::vector<std::optional<bool>> answers;
        int withoutCallback = 0;
        DecodingResult decodeText(const platform::MultiArray& encoderOutput, DecodingInputs& inputs,
            TokenSampling& sampler, const DecodingOptions& options, const TranscriptionCallback& callback) override
        {
            if (callback) {
                TranscriptionProgress report;
                // An id no window has here, so seeing 0 and 1 in the caller's callback proves that
                // the task overwrites it.
                report.windowId = 99;
                answers.push_back(callback(report));
            } else {
                ++withoutCallback;
            }
            // The real decoder gets no callback, so its own reports do not add to the one made
            // above, and an answer of false does not cut the decoding short.
            return TextDecoder::decodeText(encoderOutput, inputs, sampler, options, {});
        }
    };
    TinyTranscription stages;
    for (const bool withCallback : {true, false}) {
        const auto decoder = std::make_shared<AnsweredDecoder>();
        // The fixture has already written this model. A separate decoder has to be loaded and
        // given its tokenizer and multilingual setting just as the fixture's own was.
        decoder->loadModel(stages.folder / "TextDecoder.mlmodelc", platform::ComputeUnits::cpuOnly);
        decoder->setTokenizer(stages.tokenizer);
        decoder->setIsModelMultilingual(true);
        TranscribeTask task(TranscriptionTimings{}, nullptr, nullptr, stages.encoder, stages.mel, stages.seeker,
            decoder, stages.tokenizer);
        std::vector<int64_t> windowIds;
        TranscriptionCallback callback;
        if (withCallback)
            callback = [&](const TranscriptionProgress& report) -> std::optional<bool> {
                windowIds.push_back(report.windowId);
                // The two windows get different answers, false and none, so a lost or fixed answer
                // would show.
                if (report.windowId == 0)
                    return false;
                return std::nullopt;
            };
        task.run(toneSamples(56000), TinyTranscription::plainOptions(), callback);
        if (withCallback) {
            EXPECT_EQ(windowIds, (std::vector<int64_t>{0, 1}));
            EXPECT_EQ(decoder->answers, (std::vector<std::optional<bool>>{false, std::nullopt}));
        } else {
            // One call for each of the two windows; a wrapper passed in spite of the empty
            // callback would leave this at 0.
            EXPECT_EQ(decoder->withoutCallback, 2) << "without a callback the decoder is given none";
        }
    }
}
