/*
 * Drives SortformerDiarizer with synthetic tones and a small model that TinySortformer writes to
 * disk, and checks what reaches its timeline. The fixture's load() supplies the models, stream()
 * feeds audio in small buffers, and segments() flattens the per-speaker results for comparison.
 * Samples go in through addAudio() or process(), an update comes back once enough have gathered
 * for a chunk, and finalizeSession() turns the tentative tail into final frames. Most of the
 * expected numbers follow from 16 kHz input, output frames of 0.08 s, and chunks of 6 final and 7
 * tentative frames.
 */
#include "ZerrantAudio/Diarizer/Streaming/SortformerDiarizer.h"
#include "ZerrantAudio/Diarizer/Streaming/SortformerError.h"
#include "ZerrantAudio/Testing/SortformerTestSupport.h"

#include "Platform/Audio/AudioFileWriter.h"
#include "Platform/Log/Logging.h"
#include "Platform/Testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <mutex>
#include <thread>

using namespace zerrant;
using platform::testsupport::TemporaryFolder;
using testsupport::TinySortformer;
namespace fs = std::filesystem;

namespace {

// Log lines of the streaming diarizer's categories.
struct CapturedLog {
    // The mutex and the lines must stay declared before the sink. Members are destroyed in reverse
    // order, so the sink goes first and its callback cannot run on a destroyed vector. The
    // callback also captures this, so the object has to stay where it was built; the mutex member
    // already rules out copying and moving.
    std::mutex mutex;
    std::vector<std::pair<platform::LogLevel, std::string>> lines;
    platform::ScopedLogSink sink{[this](const platform::LogRecord& record) {
        std::lock_guard lock(mutex);
        lines.emplace_back(record.level, record.message);
    }};
    // Compares the level and the whole text, not a prefix, so a change of one character in a
    // message fails the tests that look for it. The lock matters because records may be added
    // while a test is asking.
    bool contains(platform::LogLevel level, const std::string& text)
    {
        std::lock_guard lock(mutex);
        return std::any_of(lines.begin(), lines.end(), [&](const auto& line) { return line.first == level && line.second == text; });
    }
};

class SortformerDiarizerTest : public ::testing::Test {
protected:
    // The package exists only while this function runs, because the temporary folder goes when it
    // returns. The returned models must therefore not read from that path later.
    static SortformerModels load(const TinySortformer& model = {})
    {
        TemporaryFolder folder;
        const auto path = model.write(folder.path() / "Sortformer_v2.1.mlpackage");
        return SortformerModels::load(SortformerConfig::defaultConfig(), path);
    }

    // Feeds 48 kHz audio in capture-sized buffers; the updates with the
    // number of the buffer (from 1) that brought each.
    static std::vector<std::pair<int, DiarizerTimelineUpdate>> stream(SortformerDiarizer& diarizer,
        const std::vector<float>& audio, double rate = 48000, size_t buffer = 4096)
    {
        // This does not flush at the end. Callers that want the last frames must call
        // finalizeSession() themselves.
        std::vector<std::pair<int, DiarizerTimelineUpdate>> updates;
        int index = 0;
        for (size_t at = 0; at < audio.size(); at += buffer) {
            ++index;
            // The last piece is cut to what is left, so the span never reaches past the end of the
            // audio.
            const auto piece = std::span(audio).subspan(at, std::min(buffer, audio.size() - at));
            diarizer.addAudio(piece, rate);
            // A default buffer is 4096 samples at 48 kHz, about 1365 at 16 kHz. That is far less
            // than the 7680 a later chunk needs, so most calls bring no update, and the index
            // records which buffer completed a chunk.
            if (auto update = diarizer.process())
                updates.emplace_back(index, std::move(*update));
        }
        return updates;
    }

    // Takes finalized segments only, so anything still tentative is left out; flush first for a
    // complete result. The lists come one speaker at a time, and the sort puts them into one order
    // that tests can index.
    static std::vector<DiarizerSegment> segments(const DiarizerTimeline& timeline)
    {
        std::vector<DiarizerSegment> all;
        for (const auto& [slot, speaker] : timeline.speakers()) {
            const auto finalized = speaker->finalizedSegments();
            all.insert(all.end(), finalized.begin(), finalized.end());
        }
        std::sort(all.begin(), all.end());
        return all;
    }
};

} // namespace

TEST_F(SortformerDiarizerTest, ReportsItsShapeAndRefusesWorkWithoutAModel)
{
    SortformerDiarizer diarizer;
    EXPECT_FALSE(diarizer.isAvailable());
    EXPECT_EQ(diarizer.targetSampleRate(), 16000);
    EXPECT_EQ(diarizer.numSpeakers(), 4);
    // The float nearest to 0.08 lies slightly below it, so its reciprocal in double precision is
    // about 12.50000028. A division done in float would round to exactly 12.5, which is what this
    // line rules out.
    EXPECT_NE(*diarizer.modelFrameHz(), 12.5);
    EXPECT_NEAR(*diarizer.modelFrameHz(), 12.5000003, 1e-6);
    EXPECT_EQ(diarizer.timeline()->numSpeakers(), 4);

    // 20000 samples are more than the 16880 the first chunk needs, so process() cannot get away
    // with simply having too little audio. It has to report the absent model.
    diarizer.addAudio(std::vector<float>(20000, 0.1f));
    const std::vector<float> noAudio;
    const std::function<void()> calls[] = {
        [&] { diarizer.process(); },
        [&] { diarizer.process(noAudio, std::nullopt); },
        [&] { diarizer.finalizeSession(); },
        [&] { diarizer.processComplete(noAudio, std::nullopt, std::nullopt); },
        [&] { diarizer.enrollSpeaker(std::vector<float>(100, 0.1f), std::nullopt, "Ana", false); },
    };
    // Two of these calls pass no audio and must still throw, so the check for a model comes before
    // any early return for empty input.
    for (const auto& call : calls) {
        try {
            call();
            ADD_FAILURE() << "no error";
        } catch (const SortformerError& error) {
            EXPECT_EQ(error.kind(), SortformerErrorKind::notInitialized);
        }
    }
}

TEST_F(SortformerDiarizerTest, FirstChunkAfter16880SamplesThenOneEvery7680)
{
    SortformerDiarizer diarizer;
    diarizer.initialize(load());
    EXPECT_TRUE(diarizer.isAvailable());
    const auto audio = testsupport::tone(300, 3, 16000);
    // One sample short of the first chunk. The chunk needs 6 + 7 output frames, or 13 × 8 = 104
    // mel frames, and these are complete only with sample 16880. Until then there is no update and
    // no speaker.
    EXPECT_FALSE(diarizer.process(std::span(audio).first(16879), 16000.0));
    EXPECT_TRUE(diarizer.timeline()->speakers().empty());
    // A rate of nullopt means that the samples are already at the target rate of 16 kHz.
    const auto first = diarizer.process(std::span(audio).subspan(16879, 1), std::nullopt);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->chunkResult.startFrame, 0);
    EXPECT_EQ(first->chunkResult.finalizedFrameCount, 6);
    EXPECT_EQ(first->chunkResult.tentativeFrameCount, 7);
    // Predictions are flat, with four speakers to a frame: 6 × 4 = 24 final values and 7 × 4 = 28
    // tentative ones.
    EXPECT_EQ(first->chunkResult.finalizedPredictions.size(), 24u);
    EXPECT_EQ(first->chunkResult.tentativePredictions.size(), 28u);
    // The 300 Hz tone drives speaker 0 and leaves speaker 1 quiet. The enrolment test relies on
    // the same mapping.
    EXPECT_GT(first->chunkResult.finalizedPrediction(0, 0, 4), 0.9f);
    EXPECT_LT(first->chunkResult.finalizedPrediction(1, 0, 4), 0.1f);

    // Two more chunks in one call: one block of 12 finalized frames.
    EXPECT_FALSE(diarizer.process(std::span(audio).subspan(16880, 7679), std::nullopt));
    // 7679 + 7681 = 15360 = 2 × 7680, so this call completes two chunks at once. Their final
    // frames are joined, 2 × 6 = 12, while only the 7 tentative frames of the later chunk remain.
    // The block starts at frame 6, right after the first chunk.
    const auto two = diarizer.process(std::span(audio).subspan(16880 + 7679, 7681), std::nullopt);
    ASSERT_TRUE(two);
    EXPECT_EQ(two->chunkResult.startFrame, 6);
    EXPECT_EQ(two->chunkResult.finalizedFrameCount, 12);
    EXPECT_EQ(two->chunkResult.tentativeFrameCount, 7);
    EXPECT_EQ(diarizer.numFramesProcessed(), 18);
    // Three chunks of 6 frames are still in the FIFO, because 18 is below its limit of 40 and
    // nothing has been spilled to the speaker cache.
    EXPECT_EQ(diarizer.state().fifoLength, 18);

    // The flush makes the tentative frames final; a second one does nothing.
    const auto flushed = diarizer.finalizeSession();
    ASSERT_TRUE(flushed);
    EXPECT_EQ(diarizer.timeline()->numTentativeFrames(), 0);
    // The flush must advance the diarizer's own counter together with the timeline, or frame
    // numbers would drift apart.
    EXPECT_EQ(diarizer.timeline()->numFinalizedFrames(), diarizer.numFramesProcessed());
    EXPECT_FALSE(diarizer.finalizeSession());

    diarizer.reset();
    EXPECT_EQ(diarizer.numFramesProcessed(), 0);
    EXPECT_TRUE(diarizer.timeline()->speakers().empty());
    EXPECT_EQ(diarizer.state().fifoLength, 0);
    // After reset() the longer first-chunk amount applies again, 16880 samples and not 7680, and
    // frame numbers restart at 0.
    const auto again = diarizer.process(std::span(audio).first(16880), std::nullopt);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->chunkResult.startFrame, 0);
}

TEST_F(SortformerDiarizerTest, TwoTonesStreamedAndWhole)
{
    SortformerDiarizer diarizer;
    diarizer.initialize(load());
    const auto audio = testsupport::twoTones(48000);
    const auto updates = stream(diarizer, audio);
    ASSERT_FALSE(updates.empty());
    // 16 880 samples at 16 kHz arrive with the 13th buffer of 4096 at 48 kHz.
    EXPECT_EQ(updates.front().first, 13);
    EXPECT_EQ(updates.front().second.chunkResult.startFrame, 0);
    // Without this flush the tail of the second tone would still be tentative and segments() would
    // miss it.
    diarizer.finalizeSession();

    const auto streamed = segments(*diarizer.timeline());
    ASSERT_EQ(streamed.size(), 2u);
    EXPECT_EQ(streamed[0].speakerIndex, 0);
    EXPECT_EQ(streamed[1].speakerIndex, 1);
    EXPECT_LE(streamed[0].startFrame, 1);
    // The tones change at 5 s. The tolerance is one output frame of 0.08 s plus a little for
    // rounding.
    EXPECT_NEAR(streamed[0].endTime(), 5.0f, 0.081f);
    EXPECT_NEAR(streamed[1].startTime(), 5.0f, 0.081f);
    EXPECT_GT(streamed[1].endTime(), 9.0f);
    EXPECT_EQ(diarizer.timeline()->speakers().at(0)->displayName(), "Speaker 0");

    // The whole recording gives the same segments, and progress by chunk.
    std::vector<std::array<int64_t, 3>> progress;
    // The diarizer still holds the streamed session and is not reset here. Segments that match the
    // streamed ones show that the whole run numbers its frames from the start again.
    const auto whole = diarizer.processComplete(audio, 48000.0, std::nullopt, true,
        [&](int64_t done, int64_t total, int64_t chunks) { progress.push_back({done, total, chunks}); });
    const auto wholeSegments = segments(*whole);
    ASSERT_EQ(wholeSegments.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(wholeSegments[i].speakerIndex, streamed[i].speakerIndex);
        EXPECT_NEAR(wholeSegments[i].startFrame, streamed[i].startFrame, 1) << i;
        EXPECT_NEAR(wholeSegments[i].endFrame, streamed[i].endFrame, 1) << i;
    }
    ASSERT_GE(progress.size(), 2u);
    // Progress counts 16 kHz samples, not the 48 kHz input: ten seconds are 160000, and each chunk
    // adds 48 mel frames × 160 = 7680.
    EXPECT_EQ(progress[0], (std::array<int64_t, 3>{7680, 160000, 1}));
    EXPECT_EQ(progress[1], (std::array<int64_t, 3>{15360, 160000, 2}));
    // The recording has 160000 ÷ 160 + 1 = 1001 mel frames. The last 56 can only serve as right
    // context, so (1001 − 56) ÷ 48 gives 19 whole chunks and as many callbacks.
    EXPECT_EQ(static_cast<int64_t>(progress.size()), (160000 / 160 + 1 - 56) / 48);
    EXPECT_EQ(diarizer.numFramesProcessed(), whole->numFinalizedFrames());

    TemporaryFolder folder;
    const auto file = folder.path() / "two-tones.wav";
    platform::writeAudioFile(file, platform::AudioBuffer::mono(48000, audio));
    // This overload is given no sample rate, so the 48 kHz has to come from the file. The timeline
    // behind the dereferenced pointer lives until the end of the statement, which is enough
    // because segments() returns copies.
    const auto fromFile = segments(*diarizer.processComplete(file, false, true));
    ASSERT_EQ(fromFile.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(fromFile[i].speakerIndex, wholeSegments[i].speakerIndex);
        EXPECT_NEAR(fromFile[i].startFrame, wholeSegments[i].startFrame, 1) << i;
        EXPECT_NEAR(fromFile[i].endFrame, wholeSegments[i].endFrame, 1) << i;
    }
}

TEST_F(SortformerDiarizerTest, ShortRecordingsRunNoChunk)
{
    auto config = SortformerConfig::defaultConfig();
    config.debugMode = true;
    SortformerDiarizer diarizer(config);
    // The models are loaded with the default configuration, while debugMode is set only on the
    // diarizer's own.
    diarizer.initialize(load());
    int calls = 0;
    // Capturing starts after initialize(), so only output of processComplete() is compared, and
    // the exact match allows no second line.
    testing::internal::CaptureStdout();
    // 16367 samples give 16367 ÷ 160 + 1 = 103 mel frames. Less 56 of right context that leaves
    // 47, one short of the 48 a chunk needs.
    const auto timeline = diarizer.processComplete(testsupport::tone(300, 16367 / 16000.0, 16000), std::nullopt,
        std::nullopt, true, [&](int64_t, int64_t, int64_t) { ++calls; });
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[DEBUG] Phase 2 complete: diarizerChunks=0, totalProbs=0, totalFrames=0\n");
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(timeline->numFrames(), 0);
    EXPECT_EQ(diarizer.numFramesProcessed(), 0);

    // A stream that never made a chunk: the flush reports nothing.
    diarizer.addAudio(testsupport::tone(300, 1, 16000));
    EXPECT_FALSE(diarizer.finalizeSession());
    EXPECT_EQ(diarizer.timeline()->numFrames(), 0);
}

TEST_F(SortformerDiarizerTest, Float16EmbeddingsAndPlainNamesAgree)
{
    const auto audio = testsupport::twoTones(16000);
    std::vector<std::vector<float>> predictions;
    // The first entry is the plain model and serves as the reference for the two variants.
    for (const auto& model : {TinySortformer{}, TinySortformer{.float16Embeddings = true}, TinySortformer{.plainNames = true}}) {
        SortformerDiarizer diarizer;
        diarizer.initialize(load(model));
        predictions.push_back(diarizer.processComplete(audio, std::nullopt, false, true)->finalizedPredictions());
    }
    for (size_t variant = 1; variant < predictions.size(); ++variant) {
        // The sizes are asserted first because the loop below indexes both vectors by the length
        // of the reference.
        ASSERT_EQ(predictions[variant].size(), predictions[0].size());
        for (size_t i = 0; i < predictions[0].size(); ++i)
            ASSERT_NEAR(predictions[variant][i], predictions[0][i], 0.02) << variant << " at " << i;
    }
}

TEST_F(SortformerDiarizerTest, MissingOutputsNameWhatIsMissing)
{
    // Two rows set the rules. An output that is present but empty is reported like a missing one,
    // and when two are missing the predictions are named, so they are checked first.
    const std::pair<TinySortformer, std::string> cases[] = {
        {{.missing = {"predictions"}}, "Inference failed: Missing speaker_preds or speaker_preds_out"},
        {{.missing = {"lengths"}}, "Inference failed: Missing chunk_pre_encoder_lengths or chunk_pre_encoder_lengths_out"},
        {{.emptyLengths = true}, "Inference failed: Missing chunk_pre_encoder_lengths or chunk_pre_encoder_lengths_out"},
        {{.missing = {"embeddings"}}, "Inference failed: Missing chunk_pre_encoder_embs_out"},
        {{.missing = {"predictions", "embeddings"}}, "Inference failed: Missing speaker_preds or speaker_preds_out"},
    };
    // 1.1 s is 17600 samples, enough for the first chunk but not for a second, so inference is
    // tried once.
    const auto audio = testsupport::tone(300, 1.1, 16000);
    for (const auto& [model, text] : cases) {
        SortformerDiarizer diarizer;
        diarizer.initialize(load(model));
        try {
            diarizer.process(audio, std::nullopt);
            ADD_FAILURE() << text;
        } catch (const SortformerError& error) {
            EXPECT_EQ(error.kind(), SortformerErrorKind::inferenceFailed);
            EXPECT_EQ(error.what(), text);
        }
        // A chunk that failed must not count as processed.
        EXPECT_EQ(diarizer.numFramesProcessed(), 0);
    }
}

TEST_F(SortformerDiarizerTest, LocalModelIsCompiledIntoAFolderThatGoes)
{
    TemporaryFolder folder;
    const auto package = TinySortformer{}.write(folder.path() / "Sortformer.mlpackage");
    // Created before the load, so that the compile message is caught.
    CapturedLog log;
    const auto models = SortformerModels::load(SortformerConfig::defaultConfig(), package);
    // The models know where they were compiled, but that folder is already gone when load()
    // returns.
    EXPECT_FALSE(fs::exists(models.mainModel.url()));
    EXPECT_FALSE(fs::exists(models.mainModel.url().parent_path()));
    // The input shapes follow from the configuration: (1 + 6 + 7) × 8 = 112 mel frames of 128
    // bands, a FIFO of 40 and a cache of 188 embeddings of 512 values.
    EXPECT_EQ(models.chunkArray.shape(), (std::vector<int64_t>{1, 112, 128}));
    EXPECT_EQ(models.fifoArray.shape(), (std::vector<int64_t>{1, 40, 512}));
    EXPECT_EQ(models.spkcacheArray.shape(), (std::vector<int64_t>{1, 188, 512}));
    SortformerDiarizer diarizer;
    diarizer.initialize(package);
    EXPECT_TRUE(diarizer.isAvailable());
    EXPECT_TRUE(log.contains(platform::LogLevel::info, "Compiling main model..."));
    EXPECT_THROW(diarizer.initialize(folder.path() / "absent.mlpackage"), std::exception);
    // A failed initialize() must leave the models of the earlier one in place.
    EXPECT_TRUE(diarizer.isAvailable());

    diarizer.cleanup();
    EXPECT_FALSE(diarizer.isAvailable());
    // Cleanup goes further than clearing: a fresh state has 512 zeros here, whereas after
    // cleanup() the vector is empty.
    EXPECT_TRUE(diarizer.state().meanSilenceEmbedding.empty());
    EXPECT_FALSE(diarizer.timeline()->hasSegments());
}

TEST_F(SortformerDiarizerTest, EnrolledSpeakerComesBackByName)
{
    CapturedLog log;
    SortformerDiarizer diarizer;
    // Empty audio is turned away with a warning even before a model is loaded, whereas the first
    // test shows that non-empty audio throws at that point.
    EXPECT_FALSE(diarizer.enrollSpeaker({}, std::nullopt, "Ana", false));
    EXPECT_TRUE(log.contains(platform::LogLevel::warning, "Failed to enroll speaker named 'Ana' because no speech detected"));
    diarizer.initialize(load());

    EXPECT_FALSE(diarizer.enrollSpeaker(testsupport::tone(300, 16640 / 16000.0, 16000), std::nullopt, "Ana", false));
    EXPECT_TRUE(log.contains(platform::LogLevel::warning,
        "Failed to enroll speaker named 'Ana': not enough audio was provided. Please provide at least 1.04 seconds of speech."));

    const auto ana = diarizer.enrollSpeaker(testsupport::tone(300, 3, 48000), 48000.0, "Ana", false);
    ASSERT_TRUE(ana);
    EXPECT_EQ(ana->index(), 0);
    EXPECT_EQ(ana->name(), "Ana");
    // Enrolment leaves no segments and no processed frames, so the stream still starts at frame 0.
    // What remains is the named speaker and the voice's embeddings in the streaming state.
    EXPECT_FALSE(diarizer.timeline()->hasSegments());
    EXPECT_EQ(diarizer.numFramesProcessed(), 0);
    const auto state = diarizer.state();
    // The sample count is the one after resampling: 3 s are 48000 samples at 16 kHz, although
    // 144000 went in.
    EXPECT_TRUE(log.contains(platform::LogLevel::info, "Enrolled speaker named 'Ana' with 48000 samples (3.0s), spkcache=" + std::to_string(state.spkcacheLength) + ", fifo=" + std::to_string(state.fifoLength)));
    EXPECT_GT(state.fifoLength, 0);

    const auto bo = diarizer.enrollSpeaker(testsupport::tone(3000, 2, 16000), std::nullopt, "Bo", false);
    ASSERT_TRUE(bo);
    EXPECT_EQ(bo->index(), 1);
    EXPECT_EQ(diarizer.timeline()->speakers().size(), 2u);
    // Compares pointers: a second enrolment must keep the same speaker object, since callers may
    // hold on to it.
    EXPECT_EQ(diarizer.timeline()->speakers().at(0), ana);
    EXPECT_EQ(ana->name(), "Ana");

    // A named slot is not renamed without permission, and is with it.
    EXPECT_FALSE(diarizer.enrollSpeaker(testsupport::tone(300, 2, 16000), std::nullopt, "Cy", false));
    EXPECT_EQ(ana->name(), "Ana");
    EXPECT_TRUE(log.contains(platform::LogLevel::warning,
        "Failed to enroll speaker named 'Cy': diarizer matched existing speaker 'Ana' at index 0 and overwritingAssignedSpeakerName=false"));

    // Streamed audio of the enrolled voice lands in her slot, under her name.
    stream(diarizer, testsupport::tone(300, 4, 48000));
    diarizer.finalizeSession();
    const auto speakers = diarizer.timeline()->speakers();
    ASSERT_TRUE(speakers.contains(0));
    EXPECT_EQ(speakers.at(0), ana);
    EXPECT_EQ(speakers.at(0)->displayName(), "Ana");
    // Four seconds are 50 frames of 0.08 s; the lower bound leaves room for frames lost at the
    // edges.
    EXPECT_GT(speakers.at(0)->speechFrameCount(), 30);

    // A whole recording right after an enrolment keeps the enrolled speakers.
    diarizer.reset();
    EXPECT_TRUE(diarizer.timeline()->speakers().empty());
    // Bo lands in slot 1 although slot 0 is free. The slot follows the model's output for the
    // voice, not the order of enrolment.
    diarizer.enrollSpeaker(testsupport::tone(3000, 2, 16000), std::nullopt, "Bo", false);
    const auto whole = diarizer.processComplete(testsupport::tone(300, 3, 16000), std::nullopt, std::nullopt);
    EXPECT_EQ(whole->speakers().at(1)->name(), "Bo");
    EXPECT_FALSE(whole->speakers().at(0)->name());

    // With permission a named slot takes the new name.
    const auto bea = diarizer.enrollSpeaker(testsupport::tone(3000, 2, 16000), std::nullopt, "Bea", true);
    ASSERT_TRUE(bea);
    EXPECT_EQ(bea->name(), "Bea");
    EXPECT_TRUE(log.contains(platform::LogLevel::warning, "Newly-enrolled speaker named 'Bea' will overwrite the old one named Bo at index 1"));
    // Slot 0 has had no name since the reset, and enrolling without one keeps it that way.
    const auto anonymous = diarizer.enrollSpeaker(testsupport::tone(300, 2, 16000), std::nullopt, std::nullopt, true);
    ASSERT_TRUE(anonymous);
    EXPECT_FALSE(anonymous->name());
    EXPECT_TRUE(log.contains(platform::LogLevel::info, "Enrolled speaker (no name) with 32000 samples (2.0s), spkcache=" + std::to_string(diarizer.state().spkcacheLength) + ", fifo=" + std::to_string(diarizer.state().fifoLength)));
}

TEST_F(SortformerDiarizerTest, ReadersWhileAnotherThreadStreams)
{
    SortformerDiarizer diarizer;
    diarizer.initialize(load());
    const auto audio = testsupport::twoTones(48000);
    std::atomic<bool> done = false;
    std::thread writer([&] {
        stream(diarizer, audio);
        diarizer.finalizeSession();
        // Set last, after the flush, so that a reader that sees it knows the writer has nothing
        // more to add.
        done = true;
    });
    // Failures end the loop, so that the writer is joined.
    int reads = 0;
    int64_t seen = 0;
    bool consistent = true;
    // The body runs at least once, even if the writer finishes first. An ASSERT in here would
    // leave the function with the thread still joinable, which ends the program, so results are
    // gathered in a flag instead.
    do {
        const auto timeline = diarizer.timeline();
        // Count and predictions must come from one snapshot. Read separately, a chunk could arrive
        // in between and break the four values per frame. The count may also never fall from one
        // read to the next.
        const auto snapshot = timeline->takeSnapshot();
        consistent = static_cast<int64_t>(snapshot.finalizedPredictions.size()) == snapshot.numFinalizedFrames * 4
            && snapshot.numFinalizedFrames >= seen;
        seen = snapshot.numFinalizedFrames;
        // The frame count is read after the segments, so it can only be newer and the bound holds.
        // Read beforehand, it could lag behind a segment added meanwhile.
        for (const auto& [slot, speaker] : timeline->speakers())
            for (const auto& segment : speaker->finalizedSegments())
                consistent = consistent && segment.endFrame <= timeline->numFinalizedFrames();
        ++reads;
    } while (consistent && !done);
    writer.join();
    EXPECT_TRUE(consistent) << "after " << reads << " reads";
    EXPECT_EQ(segments(*diarizer.timeline()).size(), 2u);
}
