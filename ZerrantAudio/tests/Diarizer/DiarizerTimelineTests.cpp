/*
 * Checks how per-frame speaker probabilities become segments: first the configuration and its
 * conversion from seconds to frames, then the segment, chunk and speaker records, and at last the
 * timeline that joins them. Blocks hold finalized frames and a tentative look-ahead, laid out
 * frame by frame with one value per speaker slot. The timeline tests feed such blocks through
 * addChunk and compare the reported segments with those kept by the speakers. Later tests cover
 * rejected input, snapshots, resets, changes of speaker and reading while another thread writes.
 */
#include "ZerrantAudio/Diarizer/Streaming/DiarizerFrames.h"
#include "ZerrantAudio/Diarizer/Streaming/DiarizerTimeline.h"
#include "ZerrantAudio/Diarizer/Streaming/DiarizerTimelineError.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <random>
#include <thread>

using namespace zerrant;

namespace {

// Expected form of a segment, with the end frame exclusive. It leaves out the id and the finalized
// flag, so tests that care about the flag check it separately.
struct Range {
    int64_t slot;
    int64_t start;
    int64_t end;
    float activity;
};

// Turns the segments of one timeline into expectations for another.
std::vector<Range> ranges(const std::vector<DiarizerSegment>& segments)
{
    std::vector<Range> result;
    for (const auto& segment : segments)
        result.push_back({segment.speakerIndex, segment.startFrame, segment.endFrame, segment.activity});
    return result;
}

void expectRanges(const std::vector<DiarizerSegment>& actual, const std::vector<Range>& expected, const std::string& what)
{
    // A failed ASSERT returns from this helper only, and the calling test goes on. It is needed
    // here because the loop indexes both lists by the expected size.
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(actual[i].speakerIndex, expected[i].slot) << what << " #" << i;
        EXPECT_EQ(actual[i].startFrame, expected[i].start) << what << " #" << i;
        EXPECT_EQ(actual[i].endFrame, expected[i].end) << what << " #" << i;
        EXPECT_NEAR(actual[i].activity, expected[i].activity, 1e-5) << what << " #" << i;
    }
}

DiarizerTimelineConfig oneSlot()
{
    return DiarizerTimelineConfig(1, 0.08f);
}

// The level flips between 0.2 and 0.8 with a chance of 0.15 per frame, and noise of up to 0.25 is
// added. Thresholds of 0.5 thus separate the levels, while 0.6 and 0.4 leave some values in the
// band between them, such as 0.42 or 0.58.
std::vector<float> randomProbabilities(std::mt19937& random, size_t count)
{
    // Runs rather than noise, with values on both sides of the thresholds.
    std::vector<float> values(count);
    std::uniform_real_distribution<float> uniform(0, 1);
    float level = 0.2f;
    for (auto& value : values) {
        if (uniform(random) < 0.15f)
            level = 1 - level;
        value = std::clamp(level + (uniform(random) - 0.5f) * 0.5f, 0.0f, 1.0f);
    }
    return values;
}

} // namespace

TEST(DiarizerTimelineConfig, DefaultsInitialisersAndSeconds)
{
    const auto defaults = DiarizerTimelineConfig::defaultConfig();
    EXPECT_EQ(defaults.numSpeakers, 4);
    EXPECT_FLOAT_EQ(defaults.frameDurationSeconds, 0.08f);
    EXPECT_EQ(defaults.onsetThreshold, 0.5f);
    EXPECT_EQ(defaults.offsetThreshold, 0.5f);
    EXPECT_EQ(defaults.onsetPadFrames + defaults.offsetPadFrames + defaults.minFramesOn + defaults.minFramesOff, 0);
    EXPECT_FALSE(defaults.maxStoredFrames.has_value());
    EXPECT_EQ(defaults.activityType, DiarizerActivityType::sigmoids);
    EXPECT_TRUE(defaults.storeSegments);

    // Leaving out the speaker count here gives 1, not the 4 of defaultConfig(). The values 1, 2,
    // 3, 4 differ so that swapped arguments would show.
    const DiarizerTimelineConfig memberwise(std::nullopt, std::nullopt, 0.6f, 0.4f, 1, 2, 3, 4, 10, DiarizerActivityType::logits, false);
    EXPECT_EQ(memberwise.numSpeakers, 1);
    EXPECT_FLOAT_EQ(memberwise.frameDurationSeconds, 0.08f);
    EXPECT_EQ(memberwise.minFramesOff, 4);
    EXPECT_EQ(DiarizerTimelineConfig(2, 0.1f).onsetThreshold, 0.5f);

    // With frames of 0.1 s, 0.31 s is 3.1 frames and becomes 3, 0.04 s is 0.4 and becomes 0, and
    // 1.0 s becomes 10.
    const auto seconds = DiarizerTimelineConfig::withDurations(std::nullopt, 0.1f, 0.5f, 0.5f, 0.25f, 0.31f, 0.04f, 1.0f,
        std::nullopt, DiarizerActivityType::sigmoids, true);
    EXPECT_EQ(seconds.numSpeakers, 1);
    EXPECT_EQ(seconds.onsetPadFrames, 3); // 2.5 rounds away from zero
    EXPECT_EQ(seconds.offsetPadFrames, 3);
    EXPECT_EQ(seconds.minFramesOn, 0);
    EXPECT_EQ(seconds.minFramesOff, 10);

    struct Case {
        float seconds;
        int64_t frames;
        float readBack;
    };
    // Only whole frames are stored, so a value read back may differ from the one set: 0.3 / 0.08 =
    // 3.75 becomes 4 frames, which read back as 0.32. Negative durations are not clamped: -0.5
    // frames becomes -1.
    for (const auto& [set, frames, readBack] : {Case{0.25f, 3, 0.24f}, Case{0.3f, 4, 0.32f}, Case{0.0f, 0, 0.0f}, Case{-0.04f, -1, -0.08f}}) {
        auto config = DiarizerTimelineConfig::defaultConfig();
        config.setOnsetPadSeconds(set);
        config.setOffsetPadSeconds(set);
        config.setMinDurationOnSeconds(set);
        config.setMinDurationOffSeconds(set);
        EXPECT_EQ(config.onsetPadFrames, frames) << set;
        EXPECT_EQ(config.offsetPadFrames, frames) << set;
        EXPECT_EQ(config.minFramesOn, frames) << set;
        EXPECT_EQ(config.minFramesOff, frames) << set;
        EXPECT_FLOAT_EQ(config.onsetPadSeconds(), readBack) << set;
        EXPECT_FLOAT_EQ(config.minDurationOffSeconds(), readBack) << set;
    }
}

// Casting a float that int64_t cannot hold is undefined in C++, so such quotients must be caught
// before the cast. They end at the nearest limit, and NaN gives 0. With a frame length of zero, 1
// / 0 is infinite and gives the maximum, while 0 / 0 is NaN and gives 0.
TEST(DiarizerTimelineConfig, SecondsToFramesSaturates)
{
    constexpr auto maximum = std::numeric_limits<int64_t>::max();
    constexpr auto minimum = std::numeric_limits<int64_t>::min();
    constexpr auto infinity = std::numeric_limits<float>::infinity();
    struct Case {
        float seconds;
        float frame;
        int64_t frames;
    };
    for (const auto& [seconds, frame, frames] : {Case{infinity, 0.08f, maximum}, Case{-infinity, 0.08f, minimum},
             Case{std::nanf(""), 0.08f, 0}, Case{1e30f, 0.08f, maximum}, Case{-1e30f, 0.08f, minimum},
             Case{1.0f, 0.0f, maximum}, Case{0.0f, 0.0f, 0}, Case{0.12f, 0.08f, 2}, Case{-0.12f, 0.08f, -2}})
        EXPECT_EQ(framesForSeconds(seconds, frame), frames) << seconds << " / " << frame;
}

TEST(DiarizerTimelineRecords, ActivitySegmentsAndChunkResults)
{
    struct Case {
        DiarizerActivityType type;
        float probability;
        float activity;
    };
    // Logits turn a probability p into log(p / (1 - p)), so 0.75 gives log 3. The ends are held at
    // 0.000001 and 0.999999, which keeps the result finite for 0 and 1.
    for (const auto& [type, probability, activity] : {Case{DiarizerActivityType::sigmoids, 0.3f, 0.3f},
             Case{DiarizerActivityType::logits, 0.5f, 0.0f}, Case{DiarizerActivityType::logits, 0.75f, std::log(3.0f)},
             Case{DiarizerActivityType::logits, 1.0f, std::log(0.999999f / (1 - 0.999999f))},
             Case{DiarizerActivityType::logits, 0.0f, std::log(0.000001f / 0.999999f)}})
        EXPECT_NEAR(diarizerActivity(type, probability), activity, 1e-3) << probability;

    // The two differ in id, finalized flag and activity and still compare equal. Comparisons of
    // segment lists further down therefore prove speaker and frames, not activity.
    DiarizerSegment a(1, 0, 10, false, 0.08f, 0.2f);
    DiarizerSegment b(1, 0, 10, true, 0.08f, 0.9f);
    EXPECT_EQ(a, b);
    EXPECT_NE(a.id, b.id);
    // Segments that merely touch, one ending at 10 and the next starting at 10, count as
    // overlapping; a gap of one frame does not.
    EXPECT_TRUE(a.overlaps(DiarizerSegment(0, 10, 20, false, 0.08f, 0)));
    EXPECT_FALSE(a.overlaps(DiarizerSegment(0, 11, 20, false, 0.08f, 0)));
    // The order is by start frame, then end frame, then speaker.
    std::vector<DiarizerSegment> sorted{{2, 5, 6, false, 0.08f, 0}, {1, 5, 6, false, 0.08f, 0}, {0, 5, 9, false, 0.08f, 0}, {3, 1, 9, false, 0.08f, 0}};
    std::sort(sorted.begin(), sorted.end());
    expectRanges(sorted, {{3, 1, 9, 0}, {1, 5, 6, 0}, {2, 5, 6, 0}, {0, 5, 9, 0}}, "order");
    EXPECT_EQ(a.speakerLabel(), "Speaker 1");
    EXPECT_FLOAT_EQ(DiarizerSegment(0, 2, 7, false, 0.08f, 0).duration(), 0.4f);

    // Merging weighs activity by frames: (6 * 0.5 + 2 * 1.0) / 8 = 0.625. The span grows to cover
    // both, but the gap from 2 to 4 adds no weight.
    DiarizerSegment six(0, 4, 10, false, 0.08f, 0.5f);
    six.merge(DiarizerSegment(0, 0, 2, false, 0.08f, 1.0f));
    EXPECT_FLOAT_EQ(six.activity, 0.625f);
    EXPECT_EQ(six.startFrame, 0);
    EXPECT_EQ(six.endFrame, 10);
    // Two empty segments have no frames to weigh by, so the activity becomes 0 instead of the NaN
    // that 0 / 0 would give.
    DiarizerSegment empty(0, 3, 3, false, 0.08f, 0.7f);
    empty.merge(DiarizerSegment(0, 5, 5, false, 0.08f, 0.9f));
    EXPECT_EQ(empty.activity, 0);
    EXPECT_EQ(empty.endFrame, 5);

    const auto timed = DiarizerSegment::fromTimes(0, 0.2f, 0.44f, true, 0.08f, 1);
    EXPECT_EQ(timed.startFrame, 3); // 2.5 frames, away from zero
    EXPECT_EQ(timed.endFrame, 6);

    // Starts at frame 7 with two finalized frames and one tentative; endFrame() counts only the
    // finalized ones, hence 9. Lookups take frames relative to the chunk: speaker 1 in frame 1 is
    // element 1 * 2 + 1 = 3.
    const DiarizerChunkResult chunk{7, {0.1f, 0.2f, 0.3f, 0.4f}, 2, {0.5f, 0.6f}, 1};
    EXPECT_EQ(chunk.endFrame(), 9);
    EXPECT_FLOAT_EQ(chunk.finalizedPrediction(1, 1, 2), 0.4f);
    EXPECT_FLOAT_EQ(chunk.tentativePrediction(0, 0, 2), 0.5f);
    // Speaker 2 in frame 0 would land on element 2, a valid position that belongs to the next
    // frame, so the speaker needs its own range check. Out of range gives 0 here, whereas the
    // lookups of the timeline give NaN.
    for (const auto& [speaker, frame] : {std::pair{2, 0}, {-1, 0}, {0, 2}, {0, -1}})
        EXPECT_EQ(chunk.finalizedPrediction(speaker, frame, 2), 0) << speaker << "," << frame;
    EXPECT_EQ(chunk.tentativePrediction(0, 1, 2), 0);
}

TEST(DiarizerSpeaker, ListsAndPopping)
{
    DiarizerSpeaker speaker(2);
    EXPECT_EQ(speaker.displayName(), "Speaker 2");
    // Three finalized frames and four tentative ones make the 7 speech frames; the tentative part
    // is 4 * 0.08 = 0.32 s.
    speaker.appendFinalized({2, 0, 3, true, 0.08f, 1});
    speaker.append({2, 5, 9, false, 0.08f, 1});
    EXPECT_EQ(speaker.speechFrameCount(), 7);
    EXPECT_FLOAT_EQ(speaker.tentativeSpeechDuration(), 0.32f);
    EXPECT_EQ(speaker.lastSegment()->startFrame, 5);

    const auto before = speaker.snapshot();
    // Only the last segment is offered to the predicate. The finalized one starts at 0 and would
    // match, but the last starts at 5, so nothing is popped.
    EXPECT_FALSE(speaker.popLastWhere([](const DiarizerSegment& segment) { return segment.startFrame < 5; }));
    EXPECT_EQ(speaker.snapshot(), before);
    // A predicate that throws must leave both lists as they were.
    EXPECT_THROW(speaker.popLastWhere([](const DiarizerSegment&) -> bool { throw std::runtime_error("no"); }), std::runtime_error);
    EXPECT_EQ(speaker.snapshot(), before);
    EXPECT_EQ(speaker.popLastWhere([](const DiarizerSegment& segment) { return segment.startFrame == 5; })->endFrame, 9);
    EXPECT_EQ(speaker.popLast()->endFrame, 3); // tentative list now empty
    EXPECT_FALSE(speaker.popLast());

    speaker.setName("Ana");
    EXPECT_EQ(speaker.displayName(), "Ana");
    // With true the current name outlives the restore; with false, below, the name comes from the
    // snapshot, which was taken before one was set.
    speaker.restore(before, true);
    EXPECT_EQ(speaker.name(), "Ana");
    speaker.finalizeSegments();
    EXPECT_EQ(speaker.finalizedSegmentCount(), 2);
    EXPECT_EQ(speaker.tentativeSegmentCount(), 0);
    speaker.restore(before, false);
    EXPECT_FALSE(speaker.name());
    EXPECT_EQ(DiarizerSpeaker(before).snapshot(), before);
}

// Worked examples: additions of (finalized, tentative) blocks to one slot, and
// the segments the last addition reports.
TEST(DiarizerTimeline, WorkedExamples)
{
    struct Case {
        std::string name;
        std::function<void(DiarizerTimelineConfig&)> configure;
        // One pair per call to addChunk, finalized frames first.
        std::vector<std::pair<std::vector<float>, std::vector<float>>> additions;
        std::vector<Range> finalized;
        std::vector<Range> tentative;
    };
    const auto none = [](DiarizerTimelineConfig&) {};
    // A run starts above the onset threshold and lasts while values stay at or above the offset
    // threshold, so in "exactly the threshold" frame 0 at 0.5 opens nothing but frames 2 and 3
    // continue the run: (0.75 + 0.5 + 0.5) / 3 = 0.5833. A gap equal to minFramesOff is joined.
    // Padding widens a segment without changing its activity and may push the start below zero. A
    // run that may still grow is reported as tentative: the padded one, [0, 4), is held after
    // seven finalized frames and released by the eighth.
    const std::vector<Case> cases = {
        {"first addition", none, {{{0.25f, 0.75f, 1.0f, 0.25f, 0.75f}, {1.0f, 0.75f}}}, {{0, 1, 3, 0.875f}}, {{0, 4, 7, 2.5f / 3}}},
        {"second addition", none, {{{0.25f, 0.75f, 1.0f, 0.25f, 0.75f}, {1.0f, 0.75f}}, {{1.0f, 0.25f, 0.25f, 0.25f}, {}}}, {{0, 4, 6, 0.875f}}, {}},
        {"gap joined", [](auto& c) { c.minFramesOff = 2; }, {{{0.75f, 0.25f, 0.25f, 0.75f, 0.25f, 0.25f, 0.25f, 0.25f}, {}}}, {{0, 0, 4, 0.75f}}, {}},
        {"short run dropped", [](auto& c) { c.minFramesOn = 2; }, {{{0.75f, 0.25f, 0.75f, 0.75f, 0.25f}, {}}}, {{0, 2, 4, 0.75f}}, {}},
        {"padded run held back", [](auto& c) { c.onsetPadFrames = 1; c.offsetPadFrames = 2; },
            {{{0.25f, 0.75f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f}, {}}}, {}, {{0, 0, 4, 0.75f}}},
        {"padded run released", [](auto& c) { c.onsetPadFrames = 1; c.offsetPadFrames = 2; },
            {{{0.25f, 0.75f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f}, {}}, {{0.25f}, {}}}, {{0, 0, 4, 0.75f}}, {}},
        {"onset pad before zero", [](auto& c) { c.onsetPadFrames = 2; }, {{{0.75f, 0.25f, 0.25f, 0.25f}, {}}}, {{0, -2, 1, 0.75f}}, {}},
        {"exactly the threshold", none, {{{0.5f, 0.75f, 0.5f, 0.5f, 0.25f, 0.5f}, {}}}, {{0, 1, 4, 0.5833333f}}, {}},
        {"logits", [](auto& c) { c.activityType = DiarizerActivityType::logits; }, {{{0.75f, 0.25f}, {}}}, {{0, 0, 1, std::log(3.0f)}}, {}},
        {"only finalized frames", none, {{{0.25f, 0.75f, 0.75f}, {}}}, {}, {{0, 1, 3, 0.75f}}},
        {"run open at the end", none, {{{0.75f}, {}}, {{}, {0.9f, 0.1f, 0.9f}}}, {}, {{0, 0, 2, 0.825f}, {0, 3, 4, 0.9f}}},
        {"short open run in a pending segment", [](auto& c) { c.minFramesOn = 2; c.minFramesOff = 3; },
            {{{0.75f, 0.75f, 0.25f, 0.75f}, {}}}, {}, {{0, 0, 2, 0.75f}}},
    };
    for (const auto& test : cases) {
        auto config = oneSlot();
        test.configure(config);
        DiarizerTimeline timeline(config);
        // Overwritten by each addition, so only the report of the last one is compared. In "second
        // addition" the earlier look-ahead is dropped: frame 6 was 0.75, arrives as 0.25, and the
        // segment ends at 6 instead of 7.
        DiarizerTimelineUpdate update;
        for (const auto& [finalized, tentative] : test.additions)
            update = timeline.addChunk(finalized, tentative);
        expectRanges(update.finalizedSegments, test.finalized, test.name + " finalized");
        expectRanges(update.tentativeSegments, test.tentative, test.name + " tentative");
        for (const auto& segment : update.finalizedSegments)
            EXPECT_TRUE(segment.isFinalized) << test.name;
        for (const auto& segment : update.tentativeSegments)
            EXPECT_FALSE(segment.isFinalized) << test.name;
        const auto speakers = timeline.speakers();
        // The speaker's own list must agree with the report. The lookup is made only where a
        // segment is expected, because a slot without segments may have no speaker.
        if (!test.tentative.empty()) {
            EXPECT_EQ(speakers.at(0)->tentativeSegmentCount(), static_cast<int64_t>(test.tentative.size())) << test.name;
        }
    }
}

TEST(DiarizerTimeline, FirstAdditionCountersAndFinalize)
{
    DiarizerTimeline timeline(oneSlot());
    // Five finalized and two tentative frames; the duration covers both, 7 * 0.08 = 0.56 s.
    timeline.addChunk({0.25f, 0.75f, 1.0f, 0.25f, 0.75f}, {1.0f, 0.75f});
    EXPECT_EQ(timeline.numFinalizedFrames(), 5);
    EXPECT_EQ(timeline.numTentativeFrames(), 2);
    EXPECT_FLOAT_EQ(timeline.duration(), 0.56f);
    // Held across finalize() on purpose: the same speaker object is updated in place.
    auto speaker = timeline.speakers().at(0);
    EXPECT_EQ(speaker->finalizedSegmentCount(), 1);
    EXPECT_EQ(speaker->tentativeSegmentCount(), 1);

    timeline.finalize();
    expectRanges(speaker->finalizedSegments(), {{0, 1, 3, 0.875f}, {0, 4, 7, 2.5f / 3}}, "after finalize");
    // The segment moved into the finalized list but keeps its false flag. List and flag thus mean
    // different things after finalize(): the flag marks segments that were closed by finalized
    // frames.
    EXPECT_FALSE(speaker->finalizedSegments()[1].isFinalized);
    EXPECT_EQ(speaker->tentativeSegmentCount(), 0);
    EXPECT_EQ(timeline.numFinalizedFrames(), 7);
    EXPECT_EQ(timeline.numTentativeFrames(), 0);
    EXPECT_EQ(timeline.finalizedPredictions().size(), 7u);
}

// However the frames are cut into blocks, and whatever look-ahead goes with them, the outcome must
// equal that of a single large block. The fixed seed makes a failure repeatable.
TEST(DiarizerTimeline, RandomBlockSplitsGiveTheSameSegments)
{
    std::mt19937 random(18);
    struct Variant {
        int64_t slots;
        std::function<void(DiarizerTimelineConfig&)> configure;
    };
    const std::vector<Variant> variants = {
        {2, [](auto&) {}},
        {3, [](auto& c) { c.onsetPadFrames = 2; c.offsetPadFrames = 1; c.minFramesOn = 3; c.minFramesOff = 4; }},
        {2, [](auto& c) { c.onsetThreshold = 0.6f; c.offsetThreshold = 0.4f; c.minFramesOff = 6; c.activityType = DiarizerActivityType::logits; }},
    };
    for (const auto& [slots, configure] : variants) {
        DiarizerTimelineConfig config(slots, 0.08f);
        configure(config);
        const auto frames = 300;
        std::vector<float> probabilities;
        for (int64_t slot = 0; slot < slots; ++slot) {
            // Each slot gets its own column, which is then interleaved into the frame-by-frame
            // layout the timeline expects.
            const auto column = randomProbabilities(random, frames);
            probabilities.resize(frames * slots);
            for (int f = 0; f < frames; ++f)
                probabilities[f * slots + slot] = column[f];
        }
        DiarizerTimeline whole(probabilities, {}, config, true);

        for (int round = 0; round < 5; ++round) {
            DiarizerTimeline split(config);
            std::vector<DiarizerSegment> finalizedFromUpdates;
            int start = 0;
            while (start < frames) {
                // Blocks have 0 to 16 frames. A size of 0 is wanted too: such a call brings at
                // most look-ahead, does not move start, and must leave no trace in the final
                // result.
                const int size = std::min(frames - start, static_cast<int>(random() % 17));
                // Up to 7 frames that will come again as finalized ones, cut off at the end of the
                // data.
                const int lookahead = std::min(frames - start - size, static_cast<int>(random() % 8));
                const auto at = [&](int frame) { return probabilities.begin() + frame * slots; };
                auto update = split.addChunk(std::vector<float>(at(start), at(start + size)),
                    std::vector<float>(at(start + size), at(start + size + lookahead)));
                finalizedFromUpdates.insert(finalizedFromUpdates.end(), update.finalizedSegments.begin(), update.finalizedSegments.end());
                start += size;
            }
            split.finalize();
            // Exact equality shows that no frame was lost or stored twice when look-ahead frames
            // were sent again.
            EXPECT_EQ(split.finalizedPredictions(), probabilities);
            for (int64_t slot = 0; slot < slots; ++slot) {
                const auto wholeSpeakers = whole.speakers();
                const auto splitSpeakers = split.speakers();
                // A slot that never produced a segment has no speaker, and both timelines must
                // agree on that before either is looked up.
                ASSERT_EQ(wholeSpeakers.contains(slot), splitSpeakers.contains(slot)) << slot;
                if (!wholeSpeakers.contains(slot))
                    continue;
                expectRanges(splitSpeakers.at(slot)->finalizedSegments(), ranges(wholeSpeakers.at(slot)->finalizedSegments()),
                    "slot " + std::to_string(slot) + " round " + std::to_string(round));
            }
            // Updates report only segments closed during additions, and the result of finalize()
            // is not collected. The matching part of the whole timeline is therefore picked by
            // flag, leaving out segments that were still open at the end.
            std::vector<DiarizerSegment> wholeFinalized;
            for (const auto& [slot, speaker] : whole.speakers())
                for (const auto& segment : speaker->finalizedSegments())
                    if (segment.isFinalized)
                        wholeFinalized.push_back(segment);
            // One list is grouped by addition and the other by slot, so both are sorted before
            // they are compared.
            std::sort(finalizedFromUpdates.begin(), finalizedFromUpdates.end());
            std::sort(wholeFinalized.begin(), wholeFinalized.end());
            EXPECT_EQ(finalizedFromUpdates, wholeFinalized) << "round " << round;
        }
    }
}

TEST(DiarizerTimeline, MisalignedBlocksChangeNothing)
{
    DiarizerTimeline timeline(DiarizerTimelineConfig(4, 0.08f));
    // Two finalized frames and one tentative frame for four speakers, so there are counters,
    // predictions and an open run that a rejected call could damage.
    timeline.addChunk({0.9f, 0.1f, 0.1f, 0.1f, 0.9f, 0.1f, 0.1f, 0.1f}, {0.9f, 0.1f, 0.1f, 0.1f});
    const auto before = timeline.takeSnapshot();
    struct Case {
        size_t finalized;
        size_t tentative;
        DiarizerTimelineErrorKind kind;
        int64_t count;
        std::string text;
    };
    // The row 8 / 6 has a valid finalized part, so both counts must be checked before anything is
    // applied. When both are wrong, as in 5 / 6, the finalized count is the one reported.
    for (const auto& test : {Case{10, 0, DiarizerTimelineErrorKind::misalignedFinalizedPredictions, 10,
                                 "The number of finalized predictions (10) isn't a multiple of the speaker count (4)."},
             Case{8, 6, DiarizerTimelineErrorKind::misalignedTentativePredictions, 6,
                 "The number of tentative predictions (6) isn't a multiple of the speaker count (4)."},
             Case{5, 6, DiarizerTimelineErrorKind::misalignedFinalizedPredictions, 5,
                 "The number of finalized predictions (5) isn't a multiple of the speaker count (4)."}}) {
        try {
            timeline.addChunk(std::vector<float>(test.finalized, 0.9f), std::vector<float>(test.tentative, 0.9f));
            ADD_FAILURE() << "no error for " << test.finalized << "/" << test.tentative;
        } catch (const DiarizerTimelineError& error) {
            EXPECT_EQ(error.kind(), test.kind);
            EXPECT_EQ(error.count(), test.count);
            EXPECT_EQ(error.numSpeakers(), 4);
            EXPECT_EQ(error.what(), test.text);
        }
        // rebuild() must also check first and clear afterwards, otherwise a refused call would
        // empty the timeline.
        EXPECT_THROW(timeline.rebuild(std::vector<float>(test.finalized, 0.9f), std::vector<float>(test.tentative, 0.9f), false, true),
            DiarizerTimelineError);
        EXPECT_EQ(timeline.takeSnapshot(), before);
    }
    EXPECT_THROW(DiarizerTimeline(std::vector<float>(3), {}, DiarizerTimelineConfig(2, 0.08f), false), DiarizerTimelineError);
}

TEST(DiarizerTimeline, SnapshotAdditionRestore)
{
    DiarizerTimelineConfig config(2, 0.08f);
    config.minFramesOff = 2;
    DiarizerTimeline timeline(config);
    // Slot 0 reads 0.9, 0.9, 0.1, 0.9, and its gap of one frame is short enough to be joined. The
    // snapshot is thus taken in the middle of a run and has to carry that state too.
    timeline.addChunk({0.9f, 0.1f, 0.9f, 0.1f, 0.1f, 0.1f, 0.9f, 0.1f}, {0.9f, 0.9f});
    timeline.addSpeaker("Ana", 1);
    const auto snapshot = timeline.takeSnapshot();
    timeline.addChunk({0.1f, 0.9f, 0.1f, 0.1f, 0.1f, 0.1f}, {0.9f, 0.1f});
    ASSERT_NE(timeline.takeSnapshot(), snapshot);
    timeline.addSpeaker("Bo", 1);
    timeline.restore(snapshot, false);
    EXPECT_EQ(timeline.takeSnapshot(), snapshot);
    EXPECT_EQ(timeline.speakers().at(1)->name(), "Ana");

    // The same continuation after the restore reports the same segments.
    DiarizerTimeline copy(snapshot, config);
    const auto fromRestored = timeline.addChunk({0.9f, 0.1f, 0.9f, 0.1f}, {});
    const auto fromCopy = copy.addChunk({0.9f, 0.1f, 0.9f, 0.1f}, {});
    EXPECT_EQ(fromRestored.finalizedSegments, fromCopy.finalizedSegments);
    EXPECT_EQ(fromRestored.tentativeSegments, fromCopy.tentativeSegments);
    // Speakers built from a snapshot get ids of their own.
    EXPECT_NE(copy.speakers().at(0)->id(), timeline.speakers().at(0)->id());

    // With true the restore keeps the names set since the snapshot, so "Bo" stays instead of going
    // back to "Ana".
    timeline.addSpeaker("Bo", 1);
    timeline.restore(snapshot, true);
    EXPECT_EQ(timeline.speakers().at(1)->name(), "Bo");

    auto wrong = snapshot;
    // One scratch too few for two slots makes the snapshot invalid. The changed frame counter is
    // there to show up if restore() copied any fields before it refused.
    wrong.scratches.pop_back();
    wrong.numFinalizedFrames = 99;
    const auto kept = timeline.takeSnapshot();
    EXPECT_THROW(timeline.restore(wrong, false), DiarizerTimelineError);
    EXPECT_EQ(timeline.takeSnapshot(), kept);
    EXPECT_THROW(DiarizerTimeline(wrong, config), DiarizerTimelineError);
    DiarizerTimeline::ConfiguredSnapshot configured{config, snapshot};
    EXPECT_EQ(DiarizerTimeline(configured).takeSnapshot(), snapshot);
}

TEST(DiarizerTimeline, StoredPredictionsAndLookups)
{
    DiarizerTimelineConfig config(2, 0.08f);
    config.maxStoredFrames = 3;
    DiarizerTimeline timeline(config);
    // Each value spells its own place: 3.1 is frame 3, speaker 1. Of five finalized frames only
    // the last three stay, six values in all.
    timeline.addChunk({0.0f, 0.1f, 1.0f, 1.1f, 2.0f, 2.1f, 3.0f, 3.1f, 4.0f, 4.1f}, {5.0f, 5.1f});
    EXPECT_EQ(timeline.finalizedPredictions(), (std::vector<float>{2.0f, 2.1f, 3.0f, 3.1f, 4.0f, 4.1f}));
    // Lookups use frame numbers of the whole timeline, not positions in the stored part: frame 1
    // has been dropped and gives NaN, while frame 4 is still found. Frame 5 is tentative, so only
    // the tentative lookup knows it.
    EXPECT_TRUE(std::isnan(timeline.finalizedPrediction(0, 1)));
    EXPECT_FLOAT_EQ(timeline.finalizedPrediction(1, 4), 4.1f);
    EXPECT_TRUE(std::isnan(timeline.finalizedPrediction(2, 4)));
    EXPECT_TRUE(std::isnan(timeline.finalizedPrediction(0, 5)));
    EXPECT_FLOAT_EQ(timeline.tentativePrediction(1, 5), 5.1f);
    EXPECT_TRUE(std::isnan(timeline.tentativePrediction(0, 4)));
    EXPECT_TRUE(std::isnan(timeline.tentativePrediction(0, 6)));

    // A limit of zero stores no predictions, yet the frames are still counted, so frame numbers
    // stay right for later blocks.
    config.maxStoredFrames = 0;
    DiarizerTimeline none(config);
    none.addChunk({0.9f, 0.9f, 0.9f, 0.9f}, {});
    EXPECT_TRUE(none.finalizedPredictions().empty());
    EXPECT_EQ(none.numFinalizedFrames(), 2);
    EXPECT_TRUE(std::isnan(none.finalizedPrediction(0, 1)));
}

// Turning storage off changes what is kept, not what is reported. No speakers are created then,
// and attempts to add or insert one return null.
TEST(DiarizerTimeline, SegmentsNotStored)
{
    auto config = oneSlot();
    DiarizerTimeline stored(config);
    config.storeSegments = false;
    DiarizerTimeline unstored(config);
    const std::vector<float> finalized{0.25f, 0.75f, 1.0f, 0.25f, 0.75f};
    const auto a = stored.addChunk(finalized, {1.0f});
    const auto b = unstored.addChunk(finalized, {1.0f});
    EXPECT_EQ(a.finalizedSegments, b.finalizedSegments);
    EXPECT_EQ(a.tentativeSegments, b.tentativeSegments);
    EXPECT_TRUE(unstored.speakers().empty());
    EXPECT_FALSE(unstored.hasSegments());
    EXPECT_FALSE(unstored.addSpeaker("Ana"));
    EXPECT_FALSE(unstored.insertSpeaker(std::make_shared<DiarizerSpeaker>(0), 0, false));
}

TEST(DiarizerTimeline, ResetsAndSpeakerSlots)
{
    DiarizerTimeline timeline(DiarizerTimelineConfig(4, 0.08f));
    const auto zero = timeline.addSpeaker("Ana", 0);
    timeline.addSpeaker(std::nullopt, 2);
    // Without a slot the lowest free one is taken: 0 and 2 are in use, so 1 comes next, then 3. A
    // full timeline, or a slot outside 0 to 3, gives null.
    EXPECT_EQ(timeline.addSpeaker("Bo")->index(), 1);
    EXPECT_EQ(timeline.addSpeaker("Cy")->index(), 3);
    EXPECT_FALSE(timeline.addSpeaker("Di"));
    EXPECT_FALSE(timeline.addSpeaker("Di", 4));
    EXPECT_FALSE(timeline.addSpeaker("Di", -1));
    // Adding to an occupied slot returns the speaker already there and sets its name, here to
    // none.
    EXPECT_EQ(timeline.addSpeaker(std::nullopt, 0), zero);
    EXPECT_FALSE(zero->name());
    zero->setName("Ana");

    timeline.addChunk({0.9f, 0.9f, 0.1f, 0.1f}, {0.9f, 0.1f, 0.1f, 0.1f});
    ASSERT_TRUE(timeline.hasSegments());
    // Frames and segments go, while the speaker objects stay with their names, so pointers held by
    // callers remain the ones in use.
    timeline.reset(true);
    EXPECT_EQ(timeline.numFrames(), 0);
    EXPECT_EQ(timeline.speakers().size(), 4u);
    EXPECT_EQ(timeline.speakers().at(0), zero);
    EXPECT_EQ(zero->name(), "Ana");
    EXPECT_FALSE(timeline.hasSegments());

    timeline.addChunk({0.9f, 0.9f, 0.1f, 0.1f}, {});
    // Only slots 0 and 1 were above the threshold. Their runs are still open, so a tentative
    // segment is enough to be kept.
    timeline.reset(DiarizerTimeline::KeptOnReset::speakersWithSegments);
    EXPECT_EQ(timeline.speakers().size(), 2u);
    // The two that remain are "Ana" and "Bo", both named, so this step removes neither.
    timeline.reset(DiarizerTimeline::KeptOnReset::namedSpeakers);
    EXPECT_EQ(timeline.speakers().size(), 2u);
    timeline.resetKeepingSpeakersWhere([](int64_t slot, const DiarizerSpeaker&) { return slot == 1; });
    EXPECT_EQ(timeline.speakers().size(), 1u);
    timeline.reset(false);
    EXPECT_TRUE(timeline.speakers().empty());
}

TEST(DiarizerTimeline, InsertAndRemoveSpeakers)
{
    DiarizerTimeline timeline(DiarizerTimelineConfig(2, 0.08f));
    // Slot 0 is left with an open run, frame 1 finalized and frame 2 tentative, for the new
    // speaker to take over.
    timeline.addChunk({0.1f, 0.1f, 0.9f, 0.1f}, {0.9f, 0.1f});
    auto previous = timeline.speakers().at(0);
    auto named = std::make_shared<DiarizerSpeaker>(7, "Ana");
    // With true the open run passes to the inserted speaker, whose index changes from 7 to that of
    // its slot.
    EXPECT_EQ(timeline.insertSpeaker(named, 0, true), named);
    EXPECT_EQ(named->index(), 0);
    EXPECT_EQ(named->tentativeSegmentCount(), 1); // the open run moved over
    EXPECT_FALSE(previous->hasSegments());
    // The open run goes on in the new speaker.
    const auto update = timeline.addChunk({0.9f, 0.1f, 0.1f, 0.1f}, {});
    expectRanges(update.finalizedSegments, {{0, 1, 3, 0.9f}}, "continued");
    EXPECT_EQ(named->finalizedSegmentCount(), 1);

    auto other = std::make_shared<DiarizerSpeaker>(0);
    timeline.addChunk({0.9f, 0.1f}, {});
    // With false the unfinished run is discarded. Frame 4 was speech, but the next segment starts
    // at frame 5; had the run been kept, it would read [4, 6).
    timeline.insertSpeaker(other, 0, false);
    const auto fresh = timeline.addChunk({0.9f, 0.1f, 0.1f, 0.1f}, {});
    expectRanges(fresh.finalizedSegments, {{0, 5, 6, 0.9f}}, "scratch reset");

    // Removal hands back the speaker; an empty slot or one out of range gives null.
    EXPECT_EQ(timeline.removeSpeaker(0, true), other);
    EXPECT_FALSE(timeline.removeSpeaker(0, true));
    EXPECT_FALSE(timeline.removeSpeaker(5, true));
}

// Each addition brings three finalized frames for two slots: slot 0 speaks in the first two, slot
// 1 in the third. A reader that sees only whole additions must find frame counts divisible by 3
// and segments of exactly 2 frames and 1 frame.
TEST(DiarizerTimeline, ReadersSeeWholeAdditions)
{
    DiarizerTimeline timeline(DiarizerTimelineConfig(2, 0.08f));
    std::atomic<bool> done = false;
    std::thread writer([&] {
        for (int i = 0; i < 2000; ++i)
            timeline.addChunk({0.9f, 0.1f, 0.9f, 0.1f, 0.1f, 0.9f}, {0.9f, 0.9f});
        done = true;
    });
    // Failures end the loop, so that the writer is joined.
    int reads = 0;
    bool consistent = true;
    // The test on reads makes sure of at least one pass even if the writer is done before the loop
    // begins.
    while (consistent && (!done || reads == 0)) {
        const auto snapshot = timeline.takeSnapshot();
        consistent = static_cast<int64_t>(snapshot.finalizedPredictions.size()) == snapshot.numFinalizedFrames * 2
            && snapshot.numFinalizedFrames % 3 == 0;
        // This is a later read than the snapshot, and the writer may have moved on between them.
        // Segment ends are therefore compared with a counter read afterwards; it only grows here,
        // so it cannot lie behind them.
        for (const auto& [slot, speaker] : timeline.speakers())
            for (const auto& segment : speaker->finalizedSegments())
                consistent = consistent && segment.frameCount() == (slot == 0 ? 2 : 1)
                    && segment.endFrame <= timeline.numFinalizedFrames();
        ++reads;
    }
    // Joining comes before the checks, since destroying a thread that is still joinable ends the
    // program.
    writer.join();
    EXPECT_TRUE(consistent) << "after " << reads << " reads";
    // 2000 additions of three finalized frames; the tentative frame of the last one is not
    // counted.
    EXPECT_EQ(timeline.numFinalizedFrames(), 6000);
}
