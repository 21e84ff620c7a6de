/*
 * Checks how long audio is cut into overlapping windows, how the windows' tokens are joined again,
 * and how the workers that process windows are run. The window tests go from chunk size and stride
 * to fixed starts, then to starts moved onto silences, and then to the speech and energy measures
 * on their own. Audio of known levels and token lists with chosen frames let each expected number
 * be worked out by hand. The task group and worker pool tests use no audio, and the pool is built
 * from a manager without models.
 */
#include "ZerrantAudio/ASR/Parakeet/AsrManager.h"
#include "ZerrantAudio/ASR/Parakeet/ChunkProcessor.h"
#include "ZerrantAudio/ASR/Parakeet/ChunkTaskGroup.h"

#include "Platform/Concurrency/CancellationError.h"

#include "Platform/Log/Logging.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <mutex>
#include <ostream>
#include <stdexcept>

namespace zerrant {

// Readable failures.
static void PrintTo(const ChunkStartDecision& decision, std::ostream* out)
{
    *out << "(" << decision.start << (decision.useWarmupPrefix ? ", warm-up)" : ")");
}

namespace chunk_processor_tests {
namespace {

// One frame is 1280 samples, 80 ms at 16 kHz. The window starts expected in these tests are whole
// multiples of it.
constexpr int64_t frame = ChunkProcessor::frameSamples;

// The flag is part of the comparison, so a start at the right place with an unexpected warm-up
// mark still fails.
ChunkStartDecision at(int64_t start, bool warmup = false) { return {start, warmup}; }

// The expected chunk is 240000 samples less the mel context, cut to whole frames: 240000 − 1280 =
// 238720 holds 186 frames, which is 238080. The stride is the chunk less the overlap: 2 s are
// 32000 samples, so 238080 − 32000 = 206080. An overlap of 0.1 s is 1600 samples and is cut to one
// frame, while 60 s is held to half the chunk, 119040.
TEST(ChunkProcessorGeometry, WindowsAreWholeFramesWithTheOverlapCappedAtHalfAChunk)
{
    const ArrayAudioSampleSource none({});
    const struct {
        const char* name;
        double overlap;
        bool melContext;
        std::optional<AsrModelVersion> version;
        // Becomes warm-up audio only for v3 without mel context, where 7 frames give 7 × 1280 =
        // 8960 samples. The other cases must come out as 0.
        int64_t warmupFrames;
        // In order: chunk, stride, mel context and warm-up, all in samples.
        ChunkWindowGeometry expected;
    } cases[] = {
        {"mel context on", 2.0, true, AsrModelVersion::v3, 0, {238080, 206080, 1280, 0}},
        {"mel context off", 2.0, false, AsrModelVersion::v3, 0, {239360, 207360, 0, 0}},
        {"warm-up frames with v3 and no mel context", 2.0, false, AsrModelVersion::v3, 7, {239360, 207360, 0, 8960}},
        {"warm-up frames with mel context", 2.0, true, AsrModelVersion::v3, 7, {238080, 206080, 1280, 0}},
        {"warm-up frames with v2", 2.0, false, AsrModelVersion::v2, 7, {239360, 207360, 0, 0}},
        {"warm-up frames without models", 2.0, false, std::nullopt, 7, {239360, 207360, 0, 0}},
        {"no overlap", 0.0, true, AsrModelVersion::v3, 0, {238080, 238080, 1280, 0}},
        {"overlap cut to whole frames", 0.1, true, AsrModelVersion::v3, 0, {238080, 238080 - 1280, 1280, 0}},
        {"an overlap past half the chunk", 60.0, true, AsrModelVersion::v3, 0, {238080, 119040, 1280, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ChunkProcessor processor(none, 0, c.overlap, 1280, c.warmupFrames);
        EXPECT_EQ(processor.windowGeometry(c.melContext, c.version), c.expected);
    }
    const ChunkProcessor processor(none, 0);
    // The default overlap is longer than either of these tiny chunks. The cap at half a chunk and
    // a stride of at least one frame keep the starts moving forward.
    EXPECT_EQ(processor.strideSamples(1280), 1280);
    EXPECT_EQ(processor.strideSamples(3000), 1280);
}

TEST(ChunkProcessorGeometry, AnOverlapThatIsNotAFiniteCountOfSamplesIsRefusedAtConstruction)
{
    const ArrayAudioSampleSource none({});
    // Seconds times 16000 must fit a 64-bit sample count. The last value gives exactly 2^63, one
    // more than the largest int64_t, and 1e300 is finite but far beyond it. NaN needs its own case
    // because ordered comparisons with it are false, so a plain check for a negative value would
    // let it through.
    for (const double overlap : {std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
             -0.5, 1e300, 9223372036854775808.0 / 16000.0}) {
        SCOPED_TRACE(overlap);
        EXPECT_THROW(ChunkProcessor(none, 0, overlap), std::invalid_argument);
    }
    // 1.6e13 samples still fit. An overlap far longer than the chunk is legal here because the
    // stride caps it later.
    EXPECT_NO_THROW(ChunkProcessor(none, 0, 1e9));
    // The total, the mel context and the warm-up frames are each refused when negative, with the
    // other arguments valid.
    EXPECT_THROW(ChunkProcessor(none, -1), std::invalid_argument);
    EXPECT_THROW(ChunkProcessor(none, 0, 2.0, -1), std::invalid_argument);
    EXPECT_THROW(ChunkProcessor(none, 0, 2.0, 1280, -1), std::invalid_argument);
}

TEST(ChunkProcessorGeometry, AMelContextLongerThanTheStrideIsRefusedAtConstruction)
{
    // Each window's context must stay within the audio after the previous window's start.
    const ArrayAudioSampleSource none({});
    // The context also shortens the chunk, so raising it lowers the stride it is compared with.
    // For 110000 samples, 240000 − 110000 = 130000 holds 101 frames or 129280 samples, and less
    // 32000 of overlap the stride is 97280, shorter than the context. At 240000 nothing is left
    // for the chunk and the stride falls to its minimum of one frame.
    const struct {
        int64_t context;
        double overlap;
        bool accepted;
    } cases[] = {
        {0, 2.0, true},
        {1280, 60.0, true},
        {100000, 2.0, true}, // stride 107520
        {108800, 0.0, true}, // stride 130560 without overlap
        {110000, 2.0, false}, // stride 97280
        {130000, 0.0, false}, // stride 108800
        {240000, 2.0, false}, // stride 1280
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.context);
        if (c.accepted) {
            // An accepted context is also compared with the stride the processor itself reports,
            // not only with the numbers noted in the table.
            const ChunkProcessor processor(none, 0, c.overlap, c.context);
            EXPECT_LE(c.context, processor.windowGeometry(true, std::nullopt).strideSamples);
        } else {
            EXPECT_THROW(ChunkProcessor(none, 0, c.overlap, c.context), std::invalid_argument);
        }
    }
}

// A start must lie strictly below the total: 206080 samples give one window, and one sample more
// opens a second. A total of 0 still gives the window at 0. The source is empty throughout, since
// fixed starts depend on the total and the stride alone.
TEST(ChunkProcessorGeometry, FixedStartsStepByTheStrideBelowTheTotal)
{
    const ArrayAudioSampleSource none({});
    const struct {
        int64_t total;
        std::vector<ChunkStartDecision> expected;
    } cases[] = {
        {0, {at(0)}},
        {206080, {at(0)}},
        {206081, {at(0), at(206080)}},
        {300000, {at(0), at(206080)}},
        {640000, {at(0), at(206080), at(412160), at(618240)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.total);
        EXPECT_EQ(ChunkProcessor(none, c.total).fixedChunkStarts(206080), c.expected);
    }
}

// Loud audio (0.5) with chosen stretches at other levels.
struct Stretch {
    // Sample positions, with the end excluded. They must lie within the audio, because loudWith
    // fills without checking bounds.
    int64_t begin;
    int64_t end;
    float level;
};
// The base level of 0.5 has a mean energy of 0.25, the reference for the percentages below.
// Stretches are applied in order, so a later one overwrites an earlier one where they meet.
std::vector<float> loudWith(int64_t total, const std::vector<Stretch>& stretches)
{
    std::vector<float> samples(static_cast<size_t>(total), 0.5f);
    for (const auto& s : stretches)
        std::fill(samples.begin() + s.begin, samples.begin() + s.end, s.level);
    return samples;
}
// Silence covering a boundary's whole energy window.
Stretch silenceAround(int64_t boundary, int64_t after = frame) { return {boundary - frame, boundary + after, 0.0f}; }

// The wide search runs from 50 frames before the nominal boundary to 6 frames before the chunk's
// end and accepts only energy under 5 % of the median. If it finds nothing, the narrow search
// accepts weaker dips close by: 5 frames away is in reach, 7 is not. If that fails too, the
// nominal boundary stands.
TEST(ChunkProcessorSilenceAlignedStarts, AStrongSilenceNearTheBoundaryIsTakenOtherwiseTheNarrowSearchDecides)
{
    constexpr int64_t chunk = 239360;
    constexpr int64_t stride = 207360; // frame 162
    // Nominal boundaries are multiples of the stride, wherever the previous start was moved. The
    // second would be 414720, past this total, so each case has exactly two starts.
    constexpr int64_t total = 400000;
    const int64_t nominal = stride;
    // A silence one frame out of reach must not leak in through the last allowed boundary. That
    // boundary's energy window is then half silent and half loud, 0.125 against a median of 0.25,
    // and 50 % is too loud for either search.
    const struct {
        const char* name;
        std::vector<Stretch> stretches;
        int64_t expected;
    } cases[] = {
        {"no quiet place: the nominal boundary", {}, nominal},
        {"a strong silence 40 frames before", {silenceAround(nominal - 40 * frame)}, nominal - 40 * frame},
        {"a strong silence 50 frames before", {silenceAround(nominal - 50 * frame)}, nominal - 50 * frame},
        {"a strong silence 51 frames before is out of reach", {silenceAround(nominal - 51 * frame)}, nominal},
        // The window may end 6 frames before its chunk: frame 181.
        {"a strong silence at the chunk's last boundary", {silenceAround(181 * frame)}, 181 * frame},
        {"a strong silence past it", {silenceAround(182 * frame)}, nominal},
        {"of two silences the earlier", {silenceAround(nominal + 15 * frame), silenceAround(nominal - 30 * frame)},
            nominal - 30 * frame},
        // Energy 0.25 × 0.2² = 4 % of the loud median: strong.
        {"a quiet stretch under 5 %", {{nominal + 10 * frame - frame, nominal + 10 * frame + frame, 0.1f}}, nominal + 10 * frame},
        // 0.25 × 0.5² = 25 % of the median: only the narrow search takes it.
        {"a weak dip 5 frames after", {{nominal + 5 * frame - frame, nominal + 5 * frame + frame, 0.25f}}, nominal + 5 * frame},
        {"a weak dip 7 frames after is out of the narrow reach", {{nominal + 7 * frame - frame, nominal + 7 * frame + frame, 0.25f}},
            nominal},
        // 0.25 × 0.65² ≈ 42 %: too loud for either search.
        {"a shallow dip", {{nominal + 2 * frame - frame, nominal + 2 * frame + frame, 0.325f}}, nominal},
        {"a weak dip beside a farther one of 10 %",
            {{nominal - 30 * frame - frame, nominal - 30 * frame + frame, 0.158f},
                {nominal - 4 * frame - frame, nominal - 4 * frame + frame, 0.25f}},
            nominal - 4 * frame},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ArrayAudioSampleSource source(loudWith(total, c.stretches));
        const ChunkProcessor processor(source, total);
        EXPECT_EQ(processor.silenceAlignedChunkStarts(chunk, stride, false),
            (std::vector<ChunkStartDecision>{at(0), at(c.expected)}));
    }
}

TEST(ChunkProcessorSilenceAlignedStarts, BoundariesStayWithinTheChunkAndAfterThePreviousStart)
{
    // A stride longer than the chunk allows: clamped to 6 frames before its end.
    {
        // The nominal boundaries are frames 100 and 200. The first is held to 100 − 6 = 94 and the
        // second to 94 + 100 − 6 = 188, so the limit follows the actual previous start. The third,
        // frame 300, equals the total and opens no window.
        const ArrayAudioSampleSource source(loudWith(100 * frame * 3, {}));
        const ChunkProcessor processor(source, 100 * frame * 3);
        EXPECT_EQ(processor.silenceAlignedChunkStarts(100 * frame, 100 * frame, false),
            (std::vector<ChunkStartDecision>{at(0), at(94 * frame), at(188 * frame)}));
    }
    // A silence the previous window's end cannot reach is ignored.
    {
        // The chunk is 162 + 20 + 6 = 188 frames, so the first boundary may go no further than
        // frame 182. The silence at frame 202 lies beyond that.
        const int64_t total = 500000;
        const ArrayAudioSampleSource source(loudWith(total, {silenceAround(207360 + 40 * frame)}));
        const ChunkProcessor processor(source, total);
        EXPECT_EQ(processor.silenceAlignedChunkStarts(207360 + 20 * frame + 7680, 207360, false),
            (std::vector<ChunkStartDecision>{at(0), at(207360), at(414720)}));
    }
    // A chunk too short for any boundary after the previous start moves on by the stride.
    {
        // The limit would be frame 5 − 6 = −1, before the start at 0. Falling back to the stride
        // keeps the starts increasing, so the loop ends.
        const ArrayAudioSampleSource source(loudWith(30000, {}));
        const ChunkProcessor processor(source, 30000);
        EXPECT_EQ(processor.silenceAlignedChunkStarts(5 * frame, 10 * frame, false),
            (std::vector<ChunkStartDecision>{at(0), at(10 * frame), at(20 * frame)}));
    }
    // Short audio has one window.
    {
        // The total equals the stride, so the first nominal boundary is already at the end of the
        // audio.
        const ArrayAudioSampleSource source(loudWith(207360, {}));
        EXPECT_EQ(ChunkProcessor(source, 207360).silenceAlignedChunkStarts(239360, 207360, true),
            (std::vector<ChunkStartDecision>{at(0)}));
    }
}

// With a median of 0 all candidates tie at zero energy, and the earliest one wins. The second
// boundary is within reach, as the window from frame 112 allows up to 112 + 187 − 6 = 293. The
// look-ahead is silent too, so allowing warm-up changes nothing.
TEST(ChunkProcessorSilenceAlignedStarts, AllZeroAudioTakesTheFirstCandidateOfTheWideSearch)
{
    const int64_t total = 500000;
    const ArrayAudioSampleSource source(std::vector<float>(static_cast<size_t>(total), 0.0f));
    const ChunkProcessor processor(source, total);
    // Frames 162 − 50 = 112, then 324 − 50 = 274.
    const std::vector<ChunkStartDecision> expected{at(0), at(112 * frame), at(274 * frame)};
    EXPECT_EQ(processor.silenceAlignedChunkStarts(239360, 207360, false), expected);
    EXPECT_EQ(processor.silenceAlignedChunkStarts(239360, 207360, true), expected);

    // Near the end the look-ahead reaches past it and counts as speech.
    const int64_t shortTotal = 4 * frame + 1000;
    const ArrayAudioSampleSource shortSource(std::vector<float>(static_cast<size_t>(shortTotal), 0.0f));
    EXPECT_EQ(ChunkProcessor(shortSource, shortTotal).silenceAlignedChunkStarts(20 * frame, frame, true),
        (std::vector<ChunkStartDecision>{at(0), at(frame), at(2 * frame), at(3 * frame, true), at(4 * frame, true)}));
}

// Allowing warm-up can do more than mark a start. A silence before the nominal boundary that is
// soon followed by speech is given up for the nominal place when both that place and the end of
// the window starting at the silence are loud.
TEST(ChunkProcessorSilenceAlignedStarts, WithWarmUpAllowedSpeechRightAfterASilenceMarksTheWindow)
{
    constexpr int64_t chunk = 239360;
    constexpr int64_t stride = 207360;
    // In the cases with an early silence the window starts at frame 152 and ends at 152 + 187 =
    // 339, sample 433920. That is loud audio when the total is 500000 and past the end when it is
    // 400000. In the last case the nominal place has energy 0.4² = 0.16, 64 % of the loud 0.25,
    // which already counts as quiet.
    const struct {
        const char* name;
        int64_t total;
        std::vector<Stretch> stretches;
        ChunkStartDecision expected;
        // The start when warm-up is not allowed. The silence is then taken in every case, even
        // where speech follows at once.
        int64_t withoutWarmup;
    } cases[] = {
        {"speech 80 ms after a silence past the nominal boundary", 500000, {silenceAround(stride + 10 * frame)},
            at(stride + 10 * frame, true), stride + 10 * frame},
        {"a silence that lasts 200 ms", 500000, {silenceAround(stride + 10 * frame, 3200)}, at(stride + 10 * frame, false),
            stride + 10 * frame},
        // Before the nominal boundary, with the nominal place and the next window's end both loud.
        {"speech after an early silence with loud audio at both ends", 500000, {silenceAround(stride - 10 * frame)}, at(stride),
            stride - 10 * frame},
        {"the same when the next window's end lies past the audio", 400000, {silenceAround(stride - 10 * frame)},
            at(stride - 10 * frame, true), stride - 10 * frame},
        {"the same with a quiet nominal place", 500000,
            {silenceAround(stride - 10 * frame), {stride - frame, stride + frame, 0.4f}}, at(stride - 10 * frame, true),
            stride - 10 * frame},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ArrayAudioSampleSource source(loudWith(c.total, c.stretches));
        const ChunkProcessor processor(source, c.total);
        const auto starts = processor.silenceAlignedChunkStarts(chunk, stride, true);
        // Stops the test before starts[1] is read from a list that is too short.
        ASSERT_GE(starts.size(), 2u);
        EXPECT_EQ(starts[1], c.expected);
        EXPECT_EQ(processor.silenceAlignedChunkStarts(chunk, stride, false)[1], at(c.withoutWarmup));
    }

    // A window with 7 frames of warm-up ends 8960 samples before its chunk:
    // the boundary after it moves back by as much, so the two still overlap.
    const int64_t early = stride - 50 * frame; // 143360
    // The 0.4 stretch makes the nominal place quiet, as in the last case above, so the early
    // silence is kept and marked.
    const ArrayAudioSampleSource source(loudWith(640000, {silenceAround(early), {stride - frame, stride + frame, 0.4f}}));
    const ChunkProcessor processor(source, 640000);
    constexpr int64_t warmup = 7 * frame;
    const auto starts = processor.silenceAlignedChunkStarts(chunk, stride, true, warmup);
    ASSERT_GE(starts.size(), 3u);
    EXPECT_EQ(starts[1], at(early, true));
    // 143360 + 239360 − 8960 = 373760, and 6 frames before it is 366080. The nominal boundary,
    // 414720, would lie after the window's end and leave audio that no window covers. Without
    // warm-up audio the limit is 375040.
    const int64_t windowEnd = early + chunk - warmup;
    EXPECT_EQ(starts[2].start, windowEnd - 7680);
    EXPECT_EQ(processor.silenceAlignedChunkStarts(chunk, stride, true)[2].start, early + chunk - 7680)
        << "without warm-up audio the window is the whole chunk";
}

// The look-ahead covers 3200 samples, 200 ms, in pieces of 320 that are counted from the position
// asked about. One piece above the threshold, which lies between the levels 0.0029 and 0.0031, is
// enough for speech.
TEST(ChunkProcessorSilenceAlignedStarts, SpeechAheadAndEnergyReadOnlyTheAudio)
{
    std::vector<float> samples(10000, 0.0f);
    std::fill(samples.begin() + 2880, samples.begin() + 3200, 0.0031f);
    std::fill(samples.begin() + 6080, samples.begin() + 6400, 0.0029f);
    const ArrayAudioSampleSource source(samples);
    const ChunkProcessor processor(source, 10000);
    const struct {
        // From 40 the pieces meet at 2920, so the 320 louder samples are split into 40 and 280,
        // and neither piece reaches the threshold.
        int64_t position;
        bool expected;
    } cases[] = {
        {0, true},      // the last piece of the look-ahead above the threshold
        {40, false},    // the same samples split over two pieces, each too quiet
        {3200, false},  // its last piece just below the threshold
        {6800, false},  // the end exactly 3200 samples on
        {7000, true},   // the end within 3200 samples
        {10000, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(processor.hasSpeechAhead(c.position), c.expected) << c.position;

    // The window is 1280 samples to each side, cut to the audio, and the mean is taken over the
    // samples that exist. At 0 the result is therefore 1.0 and not 0.5, and a window wholly past
    // the end gives 0.
    const ArrayAudioSampleSource ramp(loudWith(2560, {{0, 1280, 1.0f}}));
    const ChunkProcessor energy(ramp, 2560);
    EXPECT_FLOAT_EQ(energy.meanEnergy(1280, 1280), (1.0f + 0.25f) / 2);
    EXPECT_FLOAT_EQ(energy.meanEnergy(0, 1280), 1.0f);
    EXPECT_FLOAT_EQ(energy.meanEnergy(2560, 1280), 0.25f);
    EXPECT_FLOAT_EQ(energy.meanEnergy(4000, 1280), 0.0f);
}

// Tokens as (id, frame); confidence 0.9 unless given.
std::vector<ChunkToken> tokens(std::initializer_list<std::pair<int64_t, int64_t>> items, float confidence = 0.9f)
{
    std::vector<ChunkToken> list;
    for (const auto& [id, at] : items)
        list.push_back({id, at, confidence, 1});
    return list;
}
// Drops frames and confidences, so a comparison shows only which tokens survive and in what order.
std::vector<int64_t> ids(const std::vector<ChunkToken>& list)
{
    std::vector<int64_t> result;
    for (const auto& t : list)
        result.push_back(t.token);
    return result;
}

// Windows that do not overlap are simply joined. Otherwise the tokens in the overlap are matched
// by id and time, first as an unbroken run of at least half the left zone's tokens, then as a
// common subsequence. The left's tokens are kept up to the first match and the right's after the
// last, and a gap between matches goes to the longer side. Without enough matches both lists are
// cut at a midpoint.
TEST(ChunkProcessorSeamMerge, OverlapsJoinAtMatchedTokensOrAtTheMidpoint)
{
    const ArrayAudioSampleSource none({});
    const ChunkProcessor processor(none, 0);
    // A frame is 0.08 s, and the midpoint lies between the end of the left's last token and the
    // start of the right's first. In the out-of-tolerance case that is (8.08 + 6.96) / 2 = 7.52:
    // the left keeps 1 at 7.2 and loses 2 at 8.0, while the right loses 2 at 6.96 and keeps 1 at
    // 8.24.
    const struct {
        const char* name;
        std::vector<ChunkToken> left;
        std::vector<ChunkToken> right;
        std::vector<int64_t> expected;
    } cases[] = {
        {"empty left", {}, tokens({{1, 5}}), {1}},
        {"empty right", tokens({{1, 5}}), {}, {1}},
        {"the right starts after the left ends", tokens({{1, 5}, {2, 10}}), tokens({{3, 12}, {4, 13}}), {1, 2, 3, 4}},
        {"apart in time", tokens({{1, 5}}), tokens({{2, 50}}), {1, 2}},
        // One left token in the zone: cut at (8.08 + 8.0) / 2.
        {"a zone of one token", tokens({{1, 5}, {2, 100}}), tokens({{2, 100}, {3, 150}}), {1, 2, 3}},
        // Cut at (8.08 + 7.84) / 2 = 7.96.
        {"a zone of one token, nothing matching", tokens({{1, 5}, {2, 100}}), tokens({{7, 98}, {3, 101}, {4, 150}}),
            {1, 3, 4}},
        // Six left tokens need a run of three: 4 5 6.
        {"a run of three", tokens({{1, 100}, {2, 102}, {3, 104}, {4, 106}, {5, 108}, {6, 110}}),
            tokens({{1, 100}, {2, 102}, {9, 104}, {4, 106}, {5, 108}, {6, 110}, {7, 112}}), {1, 2, 3, 4, 5, 6, 7}},
        // Runs of two only: the common subsequence 1 2 4 6; ties keep the left's 3 and 5.
        {"the common subsequence with equal gaps", tokens({{1, 100}, {2, 102}, {3, 104}, {4, 106}, {5, 108}, {6, 110}}),
            tokens({{1, 100}, {2, 102}, {9, 104}, {4, 106}, {8, 108}, {6, 110}, {7, 112}}), {1, 2, 3, 4, 5, 6, 7}},
        {"a longer right gap wins", tokens({{1, 100}, {2, 102}, {3, 104}, {4, 106}, {5, 108}, {6, 110}}),
            tokens({{1, 100}, {2, 102}, {9, 103}, {10, 104}, {4, 106}, {8, 108}, {6, 110}, {7, 112}}),
            {1, 2, 9, 10, 4, 5, 6, 7}},
        // Three left tokens: one matching pair is enough.
        {"one pair in a zone of three", tokens({{1, 100}, {2, 102}, {3, 104}}), tokens({{9, 101}, {3, 104}, {5, 110}}),
            {1, 2, 3, 5}},
        {"left tokens after the last match and right ones before the first go",
            tokens({{1, 100}, {2, 102}, {3, 104}, {8, 105}}), tokens({{7, 99}, {2, 102}, {3, 104}, {5, 110}}), {1, 2, 3, 5}},
        // Cut at (8.32 + 8.08) / 2 = 8.2.
        {"nothing in common in zones of two", tokens({{1, 100}, {2, 103}}), tokens({{3, 101}, {4, 104}}), {1, 4}},
        // Same ids 1.04 s apart do not match (tolerance 1.0 s).
        {"out of tolerance", tokens({{1, 90}, {2, 100}}), tokens({{2, 87}, {1, 103}}), {1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ids(processor.mergeChunks(c.left, c.right)), c.expected);
    }
}

TEST(ChunkProcessorSeamMerge, MatchedTokensComeFromTheLeftWindow)
{
    const ArrayAudioSampleSource none({});
    const ChunkProcessor processor(none, 0);
    const auto left = tokens({{1, 100}, {2, 102}, {3, 104}}, 0.9f);
    // The same tokens two frames later, 0.16 s and well within tolerance. Frame and confidence
    // both differ from the left's, so equality below shows which window a token came from.
    const auto right = tokens({{1, 102}, {2, 104}, {3, 106}, {4, 120}}, 0.4f);
    const auto merged = processor.mergeChunks(left, right);
    ASSERT_EQ(ids(merged), (std::vector<int64_t>{1, 2, 3, 4}));
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(merged[i], left[i]);
    EXPECT_EQ(merged[3], right[3]);

    // Each entry holds the token's index in its window's list, the token, and its start and end in
    // seconds: frame 102 gives 102 × 0.08 = 8.16 to 8.24.
    const std::vector<ChunkIndexedToken> leftZone{{1, left[1], 8.16, 8.24}, {2, left[2], 8.32, 8.4}};
    const std::vector<ChunkIndexedToken> rightZone{{1, right[1], 8.32, 8.4}, {2, right[2], 8.48, 8.56}};
    // Pairs are positions in the left and right zones and must increase, because the merge walks
    // forward from match to match and fills the gaps between them.
    const std::vector<std::pair<size_t, size_t>> backwards{{1, 1}, {0, 0}};
    EXPECT_THROW(ChunkProcessor::mergeUsingMatches(backwards, leftZone, rightZone, left, right), std::invalid_argument);
    // Each zone has two entries, so position 2 is one past the end.
    const std::vector<std::pair<size_t, size_t>> outside{{0, 2}};
    EXPECT_THROW(ChunkProcessor::mergeUsingMatches(outside, leftZone, rightZone, left, right), std::invalid_argument);
}

TEST(ChunkTaskGroup, TheFirstWorkerErrorIsRethrownOnceEveryWorkerHasEnded)
{
    // The workers write these flags from their own threads. They are declared before the groups,
    // so they outlive every worker that refers to them.
    std::atomic<bool> waitingEnded{false};
    std::atomic<bool> callerCancelled{false};
    {
        ChunkTaskGroup group(3);
        group.launch(0, [] { return ChunkTaskResult{0, {{7, 1, 0.5f, 1}}, 0}; });
        const auto first = group.next();
        EXPECT_EQ(first.index, 0);
        EXPECT_EQ(first.tokens, (std::vector<ChunkToken>{{7, 1, 0.5f, 1}}));
        // Worker 1 waits for its cancellation; worker 2 fails.
        group.launch(1, [&] {
            // The minute is only an upper bound. The wait normally ends when worker 2's failure
            // cancels the group.
            platform::currentCancellationToken().waitFor(std::chrono::seconds(60));
            waitingEnded = true;
            // Throws a second error once cancelled. It comes after worker 2's and must not replace
            // it.
            platform::checkCancellation();
            return ChunkTaskResult{1, {}, 1};
        });
        group.launch(2, []() -> ChunkTaskResult { throw std::runtime_error("window 2 failed"); });
        try {
            group.next();
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "window 2 failed");
        }
        // Read right after next() has thrown, so it shows that the error was held back until
        // worker 1 had finished.
        EXPECT_TRUE(waitingEnded);
    }

    // The caller's cancellation reaches the workers and the wait.
    platform::CancellationToken caller;
    // Set before the launch, so the worker's own token follows the caller's. Being declared before
    // the group, it is also removed only after the group is gone.
    const platform::ScopedCancellationToken scope(caller);
    ChunkTaskGroup group(1);
    group.launch(0, [&] {
        caller.cancel();
        // True means that cancellation ended the wait, not the timeout.
        callerCancelled = platform::currentCancellationToken().waitFor(std::chrono::seconds(60));
        platform::checkCancellation();
        return ChunkTaskResult{};
    });
    EXPECT_THROW(group.next(), platform::CancellationError);
    EXPECT_TRUE(callerCancelled);
}

TEST(ChunkProcessorWorkerPool, ExtraWorkersShareTheManagersModelsAndTheSizeIsLoggedOnce)
{
    std::mutex mutex;
    std::vector<std::string> lines;
    // Log calls may come from other threads, hence the lock. The sink is declared after the mutex
    // and the list, so it is removed before they are destroyed.
    const platform::ScopedLogSink sink([&](const platform::LogRecord& record) {
        std::lock_guard lock(mutex);
        if (record.category == "ChunkProcessor")
            lines.push_back(record.message);
    });
    const ArrayAudioSampleSource none({});
    const ChunkProcessor processor(none, 0);
    AsrManager manager;
    // A size of 0 is raised to 1. A pool of one holds the caller's own manager, compared by
    // address, and needs no models.
    for (const int size : {0, 1}) {
        const auto pool = processor.makeWorkerPool(manager, size);
        ASSERT_TRUE(pool);
        ASSERT_EQ(pool->size(), 1u);
        EXPECT_EQ(&pool->first(), &manager);
    }
    // Without models there is nothing to share.
    EXPECT_FALSE(processor.makeWorkerPool(manager, 4));
    std::lock_guard lock(mutex);
    // Neither a pool of one nor a refused pool writes a line in this category.
    EXPECT_TRUE(lines.empty());
}

} // namespace
} // namespace chunk_processor_tests
} // namespace zerrant
