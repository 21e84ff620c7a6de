/*
 * Checks the chunked diarizer on synthesized tones, where a voice is a pitch in Hz with a start
 * and an end in seconds. The helpers write tiny models to a temporary folder, load them and hand
 * back an initialized manager, whose segments are then compared with the script to within one
 * frame. Between them the tests cover chunk placement, speaker ids across chunks and calls,
 * activity thresholds, overlap masks, debug output, life without models, a failure midway, refused
 * settings and preloaded speakers. A manager's speaker database outlives a single call, so the
 * order of calls within a test decides which ids come out.
 */
#include "ZerrantAudio/Diarizer/Chunked/DiarizerManager.h"
#include "PredictionCounter.h"
#include "ZerrantAudio/ML/DiarizerError.h"
#include "ZerrantAudio/Testing/ChunkedDiarizerTinyModels.h"

#include "Platform/Log/Logging.h"
#include "Platform/ML/ModelError.h"
#include "Platform/Testing/TemporaryFolder.h"
#include "Platform/Testing/ThrownError.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

using namespace zerrant;
namespace chunked = zerrant::testsupport::ChunkedDiarizerTinyModels;
using chunked::Turn;
using platform::LogLevel;

namespace {

// Seconds per segmentation frame, which is 270 samples at 16 kHz. The 589 frames of a chunk
// therefore cover 9.939375 s of its 10 s.
constexpr double kFrame = 0.016875;

DiarizerModels models(chunked::Embedding embedding = chunked::Embedding::standard,
    chunked::Segmentation segmentation = chunked::Segmentation::standard)
{
    // Shared by all calls in the process, so each model variant is written once and later calls
    // just load it. The prefixes "s" and "e" keep the two kinds apart, since their enum values may
    // be equal numbers.
    static platform::testsupport::TemporaryFolder folder;
    const auto segmentationAt = folder / ("s" + std::to_string(static_cast<int>(segmentation)));
    const auto embeddingAt = folder / ("e" + std::to_string(static_cast<int>(embedding)));
    if (!std::filesystem::exists(segmentationAt))
        chunked::writeSegmentation(segmentationAt, segmentation);
    if (!std::filesystem::exists(embeddingAt))
        chunked::writeEmbedding(embeddingAt, embedding);
    return DiarizerModels::load(segmentationAt / "pyannote_segmentation.mlmodelc", embeddingAt / "wespeaker_v2.mlmodelc");
}

// Each call builds a new manager with an empty speaker database, which is why the tests can count
// on ids starting at 1.
DiarizerManager ready(DiarizerConfig config = {}, chunked::Embedding embedding = chunked::Embedding::standard)
{
    DiarizerManager manager(config);
    manager.initialize(models(embedding));
    return manager;
}

// Times are in seconds on the result's own time line, so they include any time offset passed to
// the call.
struct ExpectedSegment {
    std::string speakerId;
    double start;
    double end;
};

// Speaker ids in order, and times within one frame of the script.
void expectSegments(const DiarizationResult& result, const std::vector<ExpectedSegment>& expected)
{
    // The sizes must match before the loop indexes both lists in step. A mismatch leaves this
    // helper, but the calling test goes on.
    ASSERT_EQ(result.segments.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("segment " + std::to_string(i));
        const auto& segment = result.segments[i];
        EXPECT_EQ(segment.speakerId, expected[i].speakerId);
        EXPECT_NEAR(segment.startTimeSeconds, expected[i].start, kFrame);
        EXPECT_NEAR(segment.endTimeSeconds, expected[i].end, kFrame);
        EXPECT_EQ(segment.embedding.size(), 256u);
    }
}

// How far a time lies from the frame grid of a chunk at `chunkStart`, in frames.
double offGrid(double time, double chunkStart)
{
    // The result runs from 0 on a frame edge to 0.5 halfway between two. A time of exactly 1.0 s
    // into a chunk is 59.26 frames, so it would score 0.26, far above the 0.01 the test allows.
    const double frames = (time - chunkStart) / kFrame;
    return std::abs(frames - std::round(frames));
}

} // namespace

TEST(ChunkedDiarizer, ChunksStartEveryStepAndTimesFollowTheFrameGrid)
{
    // 25 s: chunks at 0, 10 and 20 s, the last one 5 s of audio and 5 s of zeros.
    auto manager = ready();
    // One voice per chunk, so segment i belongs to chunk i and can be held against that chunk's
    // own frame grid below. The last voice speaks right up to the end of the audio, where the zero
    // padding begins.
    const auto audio = chunked::mixedVoices(25.0, {{300, 1.0, 4.0}, {1000, 12.0, 15.5}, {3000, 21.0, 25.0}});
    const auto result = manager.performCompleteDiarization(audio, 16000, 100.0);
    expectSegments(result, {{"1", 101.0, 104.0}, {"2", 112.0, 115.5}, {"3", 121.0, 125.0}});
    const double chunkStarts[] = {100.0, 110.0, 120.0};
    for (size_t i = 0; i < result.segments.size(); ++i) {
        // The grid restarts at each chunk: 10 s is 592.59 frames, so a grid counted from the start
        // of the audio would not fit the later chunks. The tolerance leaves room for float
        // rounding at times above 100 s.
        EXPECT_LT(offGrid(result.segments[i].startTimeSeconds, chunkStarts[i]), 0.01);
        EXPECT_LT(offGrid(result.segments[i].endTimeSeconds, chunkStarts[i]), 0.01);
        // One stretch per chunk, so activity / frames spanned is 1, times
        // the unit-length embedding's norm / 10.
        EXPECT_NEAR(result.segments[i].qualityScore, 0.1F, 1e-4);
    }
    // Both are filled in debug mode, which is off by default.
    EXPECT_FALSE(result.speakerDatabase);
    EXPECT_FALSE(result.timings);

    // Durations round to whole seconds (10.4 → 10); an overlap of 5 s starts
    // a chunk every 5 s, so speech in the shared part shows in both, unmerged.
    DiarizerConfig overlapping;
    overlapping.chunkDuration = 10.4F;
    overlapping.chunkOverlap = 5.0F;
    auto shared = ready(overlapping);
    const auto twice = shared.performCompleteDiarization(chunked::mixedVoices(15.0, {{1000, 6.0, 8.0}}));
    // Chunks at 0, 5 and 10 s; the voice is in the first two.
    expectSegments(twice, {{"1", 6.0, 8.0}, {"1", 6.0, 8.0}});
}

TEST(ChunkedDiarizer, AVoiceKeepsItsIdAcrossChunksAndCallsAndANewVoiceGetsTheNextNumber)
{
    auto manager = ready();
    // The low voice crosses the 10-s boundary; it is heard second in the
    // first chunk and first in the second, so only its embedding links them.
    const auto first = manager.performCompleteDiarization(chunked::mixedVoices(20.0, {{3000, 2.0, 5.0}, {300, 7.0, 13.0}}));
    // Active in the last frame: the segment ends at the chunk's 589th frame.
    expectSegments(first, {{"1", 2.0, 5.0}, {"2", 7.0, 589 * kFrame}, {"2", 10.0, 13.0}});
    // An exact check, tighter than the one frame allowed above. The segment must end at 9.939375
    // s, not at the chunk's nominal 10 s, and it stays separate from the part that starts the next
    // chunk.
    EXPECT_EQ(first.segments[1].endTimeSeconds, static_cast<float>(589 * kFrame));

    // The offset of 20 s places this call after the first one on the time line. 1000 Hz has not
    // been heard before and becomes 3, while 300 Hz is recognized as 2 although it is heard second
    // here.
    const auto second = manager.performCompleteDiarization(chunked::mixedVoices(10.0, {{1000, 1.0, 4.0}, {300, 5.0, 8.0}}), 16000, 20.0);
    expectSegments(second, {{"3", 21.0, 24.0}, {"2", 25.0, 28.0}});
    EXPECT_EQ(manager.speakerManager.sortedSpeakerIds(), (std::vector<std::string>{"1", "2", "3"}));
}

TEST(ChunkedDiarizer, ShortSegmentsAreDroppedAndActivityMustExceedTheMinimum)
{
    {
        // The 0.8-s return of the voice joins its speaker but gives no segment.
        auto manager = ready();
        const auto result = manager.performCompleteDiarization(chunked::mixedVoices(10.0, {{300, 1.0, 4.0}, {300, 6.0, 6.8}}));
        expectSegments(result, {{"1", 1.0, 4.0}});
        ASSERT_TRUE(manager.speakerManager.getSpeaker("1"));
        // The speaker's total counts both stretches, 3.0 s + 0.8 s = 3.8 s, even though the second
        // yields no segment. The slack of three frames is about 0.05 s.
        EXPECT_NEAR(manager.speakerManager.getSpeaker("1")->duration, 3.8, 3 * kFrame);
    }
    // A voice whose activity equals the minimum is neither assigned nor segmented.
    const auto audio = chunked::mixedVoices(10.0, {{1000, 2.0, 2.5}});
    // The test measures the activity from the same model and audio the manager will use, so the
    // minimum can be set to exactly that value and not to an estimate. The lone voice is read from
    // the first speaker column.
    const auto frames = SegmentationProcessor().getSegments(audio, models().segmentationModel, 160000).front();
    const float activity = std::accumulate(frames.begin(), frames.end(), 0.0F, [](float sum, const auto& row) { return sum + row[0]; });
    // Half a second spans about 30 frames. This guards against a clip that was barely detected,
    // which would make the comparison below say little.
    ASSERT_GT(activity, 20.0F);
    // The first round sets the minimum equal to the activity, and the second sets it one lower.
    // Only the second may produce a speaker, which pins the comparison as strictly greater.
    for (const float minimum : {activity, activity - 1.0F}) {
        SCOPED_TRACE(minimum);
        DiarizerConfig config;
        config.minActiveFramesCount = minimum;
        // Low enough to let the 0.5-s burst through, so that the activity minimum alone decides
        // the outcome.
        config.minSpeechDuration = 0.2F;
        auto manager = ready(config);
        const auto result = manager.performCompleteDiarization(audio);
        const bool above = activity > minimum;
        EXPECT_EQ(result.segments.size(), above ? 1u : 0u);
        // The speaker count is checked too, because a voice could be kept out of the segments and
        // still leave an entry in the database.
        EXPECT_EQ(manager.speakerManager.speakerCount(), above ? 1 : 0);
    }
}

TEST(ChunkedDiarizer, FramesWhereVoicesOverlapAreLeftOutOfTheMasks)
{
    // The probe model puts each mask's sum at index 1 of its embedding.
    const auto audio = chunked::mixedVoices(10.0, {{300, 1.0, 5.0}, {3000, 3.0, 7.0}});
    const auto frames = SegmentationProcessor().getSegments(audio, models().segmentationModel, 160000).front();
    float expected[2] = {0, 0};
    float activity[2] = {0, 0};
    for (const auto& row : frames) {
        for (size_t k = 0; k < 2; ++k) {
            activity[k] += row[k];
            // Recomputes the mask rule by hand: a frame counts for a speaker while the three
            // columns add up to less than 2. Total activity is summed without that rule, so the
            // difference is what the overlap costs.
            if (row[0] + row[1] + row[2] < 2.0F)
                expected[k] += row[k];
        }
    }
    // The voices share 3.0 to 5.0 s, about 118 frames.
    ASSERT_GT(activity[0] - expected[0], 100.0F); // two seconds of overlap
    // Frames go in as rows and masks come out one per speaker. Frames {1, 1, 0} and {1, 1, 1} sum
    // to 2 and 3, so they are zero in all three masks. The 0.5 passes through as it is and is not
    // rounded to 0 or 1.
    EXPECT_EQ(DiarizerManager::speakerMasks({{1, 0, 0}, {1, 1, 0}, {0, 0.5F, 0}, {1, 1, 1}}),
        (std::vector<std::vector<float>>{{1, 0, 0, 0}, {0, 0, 0.5F, 0}, {0, 0, 0, 0}}));

    auto manager = ready({}, chunked::Embedding::probe);
    const auto result = manager.performCompleteDiarization(audio);
    // Both stay active through the overlap (each value above 0.15).
    ASSERT_EQ(result.segments.size(), 2u);
    // Segment times come from the activity and not from the masks. Taken from the masks, the first
    // voice would end at 3.0 s and the second start at 5.0 s.
    EXPECT_NEAR(result.segments[0].startTimeSeconds, 1.0, kFrame);
    EXPECT_NEAR(result.segments[0].endTimeSeconds, 5.0, kFrame);
    EXPECT_NEAR(result.segments[1].startTimeSeconds, 3.0, kFrame);
    EXPECT_NEAR(result.segments[1].endTimeSeconds, 7.0, kFrame);
    for (size_t k = 0; k < 2; ++k) {
        // The probe gives the mask's sum at index 1 and its count of masked frames at index 2. The
        // audio fills the 10-s window, so no mask frames are repeated and the sums can be compared
        // exactly.
        EXPECT_EQ(result.segments[k].embedding[1], expected[k]) << k;
        EXPECT_EQ(result.segments[k].embedding[2], expected[k]) << k;
    }
}

TEST(ChunkedDiarizer, DebugModeCarriesTheDatabaseAndTimings)
{
    DiarizerConfig config;
    config.debugMode = true;
    auto manager = ready(config);
    // Empty audio is a valid input: it gives no segments, yet debug mode still supplies a
    // database, here empty, and timings whose stages add up to zero.
    const auto empty = manager.performCompleteDiarization({});
    EXPECT_TRUE(empty.segments.empty());
    ASSERT_TRUE(empty.speakerDatabase && empty.timings);
    EXPECT_TRUE(empty.speakerDatabase->empty());
    EXPECT_EQ(empty.timings->segmentationSeconds + empty.timings->embeddingExtractionSeconds
            + empty.timings->speakerClusteringSeconds,
        0.0);

    const auto result = manager.performCompleteDiarization(chunked::mixedVoices(20.0, {{300, 1.0, 4.0}, {3000, 12.0, 15.0}}));
    ASSERT_EQ(result.segments.size(), 2u);
    ASSERT_TRUE(result.speakerDatabase);
    std::map<std::string, std::vector<float>> centroids;
    for (const auto& speaker : manager.speakerManager.getAllSpeakers())
        centroids[speaker.id()] = speaker.currentEmbedding;
    EXPECT_EQ(centroids.size(), 2u);
    // The database in the result must match the manager's current embeddings value for value,
    // keyed by speaker id.
    EXPECT_EQ(*result.speakerDatabase, centroids);
    ASSERT_TRUE(result.timings);
    const auto& t = *result.timings;
    EXPECT_GT(t.modelCompilationSeconds, 0.0);
    // The samples are passed in from memory, so there is no loading time to report.
    EXPECT_EQ(t.audioLoadingSeconds, 0.0);
    EXPECT_GT(t.segmentationSeconds, 0.0);
    EXPECT_GT(t.embeddingExtractionSeconds, 0.0);
    EXPECT_EQ(t.totalInferenceSeconds, t.segmentationSeconds + t.embeddingExtractionSeconds + t.speakerClusteringSeconds);
    // This sum may be added up in another order than the manager's, so it is compared within a few
    // units of rounding, where the line above asks for equality.
    EXPECT_DOUBLE_EQ(t.totalProcessingSeconds, t.modelCompilationSeconds + t.totalInferenceSeconds + t.postProcessingSeconds);
}

TEST(ChunkedDiarizer, WithoutModelsNothingRunsAndTheExtractorAndDatabaseStay)
{
    std::vector<std::pair<LogLevel, std::string>> lines;
    // Other categories are filtered out, because the embedding extractor logs under its own name
    // while the manager initializes.
    platform::ScopedLogSink sink([&](const platform::LogRecord& record) {
        if (record.category == "Diarizer")
            lines.emplace_back(record.level, record.message);
    });
    DiarizerManager manager;
    EXPECT_FALSE(manager.isAvailable());
    EXPECT_EQ(manager.segmentationModel(), nullptr);
    const auto audio = chunked::mixedVoices(10.0, {{300, 1.0, 4.0}});
    const auto notInitialized = [&](auto&& call) {
        // False both when nothing was thrown and when the error is of another kind, so each use
        // checks for an error and for its kind at once.
        const auto error = platform::testsupport::thrownError<DiarizerError>(call);
        return error && error->kind() == DiarizerError::Kind::notInitialized;
    };
    EXPECT_TRUE(notInitialized([&] { manager.performCompleteDiarization(audio); }));
    EXPECT_TRUE(notInitialized([&] { manager.extractSpeakerEmbedding(audio); }));

    manager.initialize(models());
    EXPECT_TRUE(manager.isAvailable());
    ASSERT_NE(manager.segmentationModel(), nullptr);
    // This run also creates speaker 1, whose stored embedding the similarity checks below need.
    EXPECT_EQ(manager.performCompleteDiarization(audio).segments.size(), 1u);
    // A whole clip's embedding lies next to its voice's stored profile
    // (the seams of the repeated clip blur it a little), far from another's.
    const auto centroid = manager.speakerManager.getSpeaker("1")->currentEmbedding;
    const auto similarity = [&](const std::vector<float>& clip) {
        const auto embedding = manager.extractSpeakerEmbedding(clip);
        EXPECT_EQ(embedding.size(), 256u);
        // A plain dot product, which serves as cosine similarity because the embeddings have unit
        // length.
        return std::inner_product(embedding.begin(), embedding.end(), centroid.begin(), 0.0);
    };
    EXPECT_GT(similarity(chunked::mixedVoices(3.0, {{300, 0.0, 3.0}})), 0.9);
    EXPECT_LT(similarity(chunked::mixedVoices(3.0, {{3000, 0.0, 3.0}})), 0.2);

    // Cleanup takes the manager out of service but leaves the extractor and the speaker database
    // in place, so initializing again can carry on with the same speakers.
    manager.cleanup();
    EXPECT_FALSE(manager.isAvailable());
    EXPECT_TRUE(manager.embeddingExtractor.has_value());
    EXPECT_TRUE(notInitialized([&] { manager.performCompleteDiarization(audio); }));
    // Still one speaker: extracting an embedding from the 3000-Hz clip added nobody to the
    // database.
    EXPECT_EQ(manager.speakerManager.speakerCount(), 1);
    // The whole list is compared, so it also shows that the refused calls logged nothing under
    // this category. It has to come before the next initialize, which logs again.
    EXPECT_EQ(lines, (std::vector<std::pair<LogLevel, std::string>>{{LogLevel::info, "Initializing diarization system"},
                         {LogLevel::info, "EmbeddingExtractor initialized with embedding model"},
                         {LogLevel::info, "Diarization resources cleaned up"}}));

    // A segmentation model that declares no "segments" gives no frame count.
    manager.initialize(models(chunked::Embedding::standard, chunked::Segmentation::noSegments));
    const auto error = platform::testsupport::thrownError<DiarizerError>([&] { manager.extractSpeakerEmbedding(audio); });
    ASSERT_TRUE(error);
    EXPECT_STREQ(error->what(), "Processing failed: Cannot determine segmentation frame count from model output shape");
}

TEST(ChunkedDiarizer, TheDatabaseKeepsWhatEarlierChunksTaughtItWhenALaterChunkFails)
{
    // The embedding model fails on the high voice of the second chunk.
    auto manager = ready({}, chunked::Embedding::failsOnHighVoice);
    const auto audio = chunked::mixedVoices(20.0, {{300, 1.0, 4.0}, {3000, 12.0, 15.0}});
    EXPECT_THROW(manager.performCompleteDiarization(audio), platform::ModelError);
    EXPECT_EQ(manager.speakerManager.sortedSpeakerIds(), std::vector<std::string>{"1"});
}

TEST(ChunkedDiarizer, BadSettingsAreRefusedBeforeAnyModelRuns)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        // Duration and overlap are judged after rounding to whole seconds, but the messages quote
        // them as given. 10.4 would pass as 10, while 10.5 becomes 11, 0.4 becomes 0, and an
        // overlap of 9.6 becomes 10, which would leave no step between chunks of 10 s.
        float duration;
        float overlap;
        int64_t sampleRate;
        double timeOffset;
        const char* message;
    };
    const Case cases[] = {
        {10, 0, 44100, 0, "Sample rate must be 16000 Hz, got 44100"},
        {15, 0, 16000, 0, "Chunk duration must round to 1 to 10 s, got 15.0"},
        {10.5F, 0, 16000, 0, "Chunk duration must round to 1 to 10 s, got 10.5"},
        {0.4F, 0, 16000, 0, "Chunk duration must round to 1 to 10 s, got 0.4"},
        {10, 9.6F, 16000, 0, "Chunk overlap must round to 0 s or more and below the chunk's 10 s, got 9.6"},
        {5, 8, 16000, 0, "Chunk overlap must round to 0 s or more and below the chunk's 5 s, got 8.0"},
        {10, -1, 16000, 0, "Chunk overlap must round to 0 s or more and below the chunk's 10 s, got -1.0"},
        {nan, 0, 16000, 0, "Chunk duration must be finite, got nan"},
        {10, inf, 16000, 0, "Chunk overlap must be finite, got inf"},
        // Finite, but too large for a count of samples.
        {1e15F, 0, 16000, 0, "Chunk duration must round to 1 to 10 s, got 1000000000000000.0"},
        {1e20F, 0, 16000, 0, "Chunk duration must round to 1 to 10 s, got 1e+20"},
        {-1e20F, 0, 16000, 0, "Chunk duration must round to 1 to 10 s, got -1e+20"},
        {10, 1e20F, 16000, 0, "Chunk overlap must round to 0 s or more and below the chunk's 10 s, got 1e+20"},
        {10, -1e20F, 16000, 0, "Chunk overlap must round to 0 s or more and below the chunk's 10 s, got -1e+20"},
        {10, 0, 16000, std::nan(""), "Time offset must be finite, got nan"},
    };
    const auto audio = chunked::mixedVoices(12.0, {{300, 1.0, 4.0}});
    // Watches the whole loop, so the check after it covers all the cases together.
    testsupport::PredictionCounter counter;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        DiarizerConfig config;
        config.chunkDuration = c.duration;
        config.chunkOverlap = c.overlap;
        // Building and initializing a manager with these settings succeeds. They are refused when
        // diarization is called.
        auto manager = ready(config);
        const auto error = platform::testsupport::thrownError<DiarizerError>(
            [&] { manager.performCompleteDiarization(audio, c.sampleRate, c.timeOffset); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), DiarizerError::Kind::processingFailed);
        EXPECT_EQ(std::string(error->what()), std::string("Processing failed: ") + c.message);
    }
    EXPECT_EQ(counter.count(), 0);
}

TEST(ChunkedDiarizer, PreloadedVoicesAreFoundByTheirIdsAndNewOnesNumberedAfterThem)
{
    auto manager = ready();
    // Turns a 3-s tone into an embedding with the manager's own models, so the preloaded profiles
    // are comparable with what diarization computes later. It leaves the speaker database alone.
    const auto clip = [&](double frequency) { return manager.extractSpeakerEmbedding(chunked::mixedVoices(3.0, {{frequency, 0.0, 3.0}})); };
    manager.initializeKnownSpeakers({Speaker("alice", "Alice", clip(300), 3.0F)});
    // An id already known is skipped, not overwritten; numbering goes on after 7.
    manager.initializeKnownSpeakers({Speaker("alice", "Other", clip(3000), 3.0F), Speaker("7", "Bob", clip(1000), 3.0F)});
    EXPECT_EQ(manager.speakerManager.getSpeaker("alice")->name, "Alice");

    const auto result = manager.performCompleteDiarization(
        chunked::mixedVoices(10.0, {{300, 0.5, 3.0}, {1000, 3.5, 6.0}, {3000, 6.5, 9.0}}));
    // 3000 Hz coming out as a new speaker also shows that the skipped entry did not replace
    // alice's embedding, or that voice would have matched her. The new id is 8 because 7 is the
    // highest number in use.
    expectSegments(result, {{"alice", 0.5, 3.0}, {"7", 3.5, 6.0}, {"8", 6.5, 9.0}});
}
