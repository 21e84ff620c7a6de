/*
 * Runs the offline embedding stage on tiny models written to a temporary folder and checks which
 * speaker masks become embeddings, with what times, vectors and log lines. Most tests build frame
 * weights with `slotWeights`, wrap them in windows with `chunkAt`, and pass them through a channel
 * with `run`, against a minute of audio holding two tones. Expected voices are read from the
 * embedding itself: element 0 is high for the low tone and element 200 for the high one. The
 * fixture shares one model folder across its tests and collects the stage's log messages, so a
 * test that reads the log after several runs must clear the lines first.
 */
#include "ZerrantAudio/Audio/AudioSampleSource.h"
#include "ZerrantAudio/Diarizer/Offline/OfflineDiarizationError.h"
#include "ZerrantAudio/Diarizer/Offline/OfflineEmbeddingExtractor.h"
#include "ZerrantAudio/Diarizer/Offline/SegmentationOutput.h"
#include "ZerrantAudio/Testing/OfflineDiarizerTinyModels.h"

#include "Platform/Concurrency/CancellationError.h"
#include "Platform/Concurrency/Task.h"
#include "Platform/Log/Logging.h"
#include "Platform/ML/Testing/TinyModel.h"
#include "Platform/Testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <regex>

using namespace zerrant;
namespace fs = std::filesystem;
namespace diarizerTiny = zerrant::testsupport::OfflineDiarizerTinyModels;
using platform::FeatureDescription;
using platform::MultiArrayConstraint;
using platform::MultiArrayDataType;

namespace {

// frames × 3 weights with slot s active (1.0) over [from, to] inclusive.
struct SlotSpan {
    int64_t slot;
    int64_t from;
    int64_t to;
};
// Frames default to 589 and slots to 3, the shape that most tests use. Spans may cover the same
// frames in different slots, which is how the tests make overlapping speech.
FrameMatrix slotWeights(std::initializer_list<SlotSpan> spans, int64_t frames = 589, int64_t slots = 3)
{
    // Values are stored frame by frame: with 3 slots, frame 100 of slot 1 lands at 100 × 3 + 1 =
    // 301. Frames outside the spans stay silent.
    std::vector<float> values(static_cast<size_t>(frames * slots), 0.0F);
    for (const auto& span : spans)
        for (int64_t f = span.from; f <= span.to; ++f)
            values[f * slots + span.slot] = 1.0F;
    return FrameMatrix(frames, slots, std::move(values));
}

// At the default frame length a 589-frame window spans 589 × 0.017 = 10.013 s. The offset is the
// window's start in the audio, in seconds, and need not match the index.
SegmentationChunk chunkAt(int64_t index, double offset, FrameMatrix weights, double frameDuration = 0.017)
{
    return {index, offset, frameDuration, {}, std::move(weights)};
}

class EmbeddingExtraction : public ::testing::Test {
protected:
    // The models are written once for the whole suite because the tests just read them. Tests that
    // need other models write them to a scratch folder of their own.
    static void SetUpTestSuite()
    {
        folder = new platform::testsupport::TemporaryFolder();
        diarizerTiny::writeFBank(folder->path());
        diarizerTiny::writeEmbedding(folder->path());
        // Same voices, but this model takes 300 weights per mask, so 589-frame masks must be
        // resampled before they reach it.
        diarizerTiny::writeEmbedding(folder->path() / "300", 300);
        // This one takes 589 weights but a single mask per prediction, the counterpart to the
        // default model, which takes up to three.
        diarizerTiny::writeEmbedding(folder->path() / "single", 589, 1);
        diarizerTiny::writePldaRho(folder->path());
    }
    static void TearDownTestSuite() { delete folder; }

    // Loads the models again on each call, so extractors share no state with one another.
    // `embedding` is relative to the suite folder and picks the embedding model variant; the other
    // two models stay the same.
    static OfflineEmbeddingExtractor extractor(OfflineDiarizerConfig config = {}, const fs::path& embedding = "Embedding.mlmodelc")
    {
        const auto& root = folder->path();
        return OfflineEmbeddingExtractor(platform::CompiledModel::load(root / "FBank.mlmodelc"),
            platform::CompiledModel::load(root / embedding),
            PLDATransform(platform::CompiledModel::load(root / "PldaRho.mlmodelc"), std::vector<double>(128, 1.0)), config);
    }

    // Queues the whole list and closes the channel before extraction starts, all on the calling
    // thread. The channel must therefore accept the chunks with no reader waiting. `chunks` is
    // taken by value because its elements are moved out.
    static std::vector<TimedEmbedding> run(const OfflineEmbeddingExtractor& stage, const AudioSampleSource& source,
        std::vector<SegmentationChunk> chunks)
    {
        auto [sender, receiver] = platform::makeChannel<SegmentationChunk>();
        for (auto& chunk : chunks)
            sender.send(std::move(chunk));
        // Without this the stage would go on waiting for another window after the last one.
        sender.finish();
        return stage.extractEmbeddings(source, receiver);
    }

    // Gives the first match in logging order, or an empty string when there is none, so comparing
    // with "" tests that a line is absent or present. After two runs without a clear, the older
    // run's line would win.
    std::string lineStarting(const std::string& prefix)
    {
        std::lock_guard lock(mutex);
        for (const auto& line : lines)
            if (line.starts_with(prefix))
                return line;
        return "";
    }

    static platform::testsupport::TemporaryFolder* folder;
    std::mutex mutex;
    std::vector<std::string> lines;
    // Declared after the mutex and the lines so that it is built last and destroyed first: the
    // callback uses both, and they must outlive it. Messages of other categories are dropped.
    platform::ScopedLogSink sink{[this](const platform::LogRecord& record) {
        if (record.category == "OfflineEmbedding") {
            std::lock_guard lock(mutex);
            lines.push_back(record.message);
        }
    }};
};

platform::testsupport::TemporaryFolder* EmbeddingExtraction::folder = nullptr;

// 40 s of voice A, then 20 s of voice B.
const ArrayAudioSampleSource& voices()
{
    // Built on first use and then shared, since filling 60 × 16000 = 960000 samples for each run
    // would be wasted work. Windows starting before 30 s hear just voice A, those from 40 s on
    // just voice B.
    static const ArrayAudioSampleSource source = [] {
        std::vector<float> samples(60 * 16000, 0.0F);
        diarizerTiny::addTone(samples, 300.0, 0.0, 40.0);
        diarizerTiny::addTone(samples, 3000.0, 40.0, 60.0);
        return ArrayAudioSampleSource(std::move(samples));
    }();
    return source;
}

} // namespace

TEST_F(EmbeddingExtraction, AMaskGivesItsFramesTimesAndProjection)
{
    // One window at 20 s with slot 1 active in frames 100 to 250. The index 7 has no link to the
    // offset, which shows that the given offset places the window.
    const auto result = run(extractor(), voices(), {chunkAt(7, 20.0, slotWeights({{1, 100, 250}}))});
    ASSERT_EQ(result.size(), 1u);
    const auto& e = result.front();
    EXPECT_EQ(e.chunkIndex, 7);
    EXPECT_EQ(e.speakerIndex, 1);
    EXPECT_EQ(e.startFrame, 100);
    EXPECT_EQ(e.endFrame, 250);
    // Start is 20 + 100 × 0.017 = 21.7. The end frame is inclusive but the end time is the end of
    // that frame: 20 + 251 × 0.017 = 24.267.
    EXPECT_NEAR(e.startTime, 21.7, 1e-9);
    EXPECT_NEAR(e.endTime, 24.267, 1e-9);
    ASSERT_EQ(e.frameWeights.size(), 589u);
    EXPECT_EQ(e.frameWeights[100], 1.0F);
    EXPECT_EQ(e.frameWeights[251], 0.0F);
    ASSERT_EQ(e.embedding256.size(), 256u);
    EXPECT_GT(e.embedding256[0], 0.99F); // voice A: the low band
    ASSERT_EQ(e.rho128.size(), 128u);
    // The tiny PLDA model doubles its input. Doubling is exact in floating point, so a strict
    // comparison holds even across float and double.
    EXPECT_DOUBLE_EQ(e.rho128[5], 2.0 * e.embedding256[5]);
    // 151 active frames are 250 - 100 + 1, and the two empty masks are the silent slots 0 and 2.
    EXPECT_EQ(lineStarting("Embedding masks generated: "), "Embedding masks generated: 1 (meanActiveFrames=151.00, fallbackMasks=0, emptyMasks=2)");
    EXPECT_NE(lineStarting("Embedding timings: fbankTotal="), "");
}

// A mask needs enough overlap-free frames to qualify. In a window of 589 frames a fifth is 117.8,
// so 101 active frames give nothing while 196 do.
TEST_F(EmbeddingExtraction, WhichMasksQualify)
{
    struct Case {
        const char* name;
        FrameMatrix weights;
        bool excludeOverlap;
        double minSegment;
        std::vector<int64_t> speakers; // slots that give an embedding, in order
        std::string summary;
    };
    // In the first case the turns have 196, 196 and 197 frames, a mean of 196.33. In the second
    // the two slots coincide, so no overlap-free frame is left and the fallback does not rescue
    // them. In the last, slot 0 has 230 such frames, enough for a fifth but short of the minimum
    // duration, so its full 261 frames are used; slot 1 has none and counts as empty.
    const Case cases[] = {
        {"three turns", slotWeights({{0, 0, 195}, {1, 196, 391}, {2, 392, 588}}), true, 1.0, {0, 1, 2},
            "Embedding masks generated: 3 (meanActiveFrames=196.33, fallbackMasks=0, emptyMasks=0)"},
        {"overlap leaves too little", slotWeights({{0, 0, 300}, {1, 0, 300}}), true, 1.0, {},
            "Embedding extractor produced no valid speaker masks"},
        {"overlap kept", slotWeights({{0, 0, 300}, {1, 0, 300}}), false, 1.0, {0, 1},
            "Embedding masks generated: 2 (meanActiveFrames=301.00, fallbackMasks=0, emptyMasks=1)"},
        {"under a fifth", slotWeights({{0, 0, 100}}), true, 1.0, {}, "Embedding extractor produced no valid speaker masks"},
        // 5 s is 294 frames: 230 overlap-free frames fall back to the whole mask.
        {"fallback keeps overlap", slotWeights({{0, 0, 260}, {1, 230, 260}}), true, 5.0, {0},
            "Embedding masks generated: 1 (meanActiveFrames=261.00, fallbackMasks=1, emptyMasks=2)"},
    };
    for (const auto& test : cases) {
        OfflineDiarizerConfig config;
        config.embedding.excludeOverlap = test.excludeOverlap;
        config.embedding.minSegmentDurationSeconds = test.minSegment;
        config.embedding.batchSize = 2; // a PLDA flush in the middle of a window
        // The same fixture serves all the cases, so without this the summary of an earlier case
        // would be found again.
        lines.clear();
        const auto result = run(extractor(config), voices(), {chunkAt(0, 0.0, test.weights)});
        std::vector<int64_t> speakers;
        for (const auto& e : result)
            speakers.push_back(e.speakerIndex);
        EXPECT_EQ(speakers, test.speakers) << test.name;
        // The short prefix also matches the timings line. The check relies on the mask summary, or
        // the message that no mask was valid, being logged before it.
        EXPECT_EQ(lineStarting("Embedding "), test.summary) << test.name;
        // The case is found by its name, so the string here and the one in the table must change
        // together or these checks no longer run.
        if (std::string(test.name) == "fallback keeps overlap") {
            ASSERT_EQ(result.size(), 1u);
            EXPECT_EQ(result[0].frameWeights[240], 1.0F); // an overlap frame, kept
            EXPECT_EQ(result[0].endFrame, 260);
        }
    }
}

// With mask similarity on, a slot whose mask resembles a cached one takes over that embedding
// without a prediction. The cache must not outlive its batch, which the third case shows by
// putting the windows in batches of one.
TEST_F(EmbeddingExtraction, TheSkipCacheServesOnlyItsOwnBatch)
{
    // Both windows use this very mask, so their similarity passes any threshold in the table and
    // the batch size alone separates the last two cases.
    const auto mask = slotWeights({{0, 50, 400}});
    // Window 0 hears voice A, window 1 voice B: a reused embedding shows as A's twice.
    const std::vector<SegmentationChunk> twoWindows{chunkAt(0, 0.0, mask), chunkAt(1, 45.0, mask)};
    struct Case {
        const char* name;
        OfflineDiarizerConfig::EmbeddingSkipStrategy strategy;
        int64_t batchSize;
        bool reused;
    };
    const Case cases[] = {
        {"none", OfflineDiarizerConfig::NoSkip{}, 32, false},
        {"similar, one batch", OfflineDiarizerConfig::MaskSimilarity{0.95F}, 32, true},
        {"similar, separate batches", OfflineDiarizerConfig::MaskSimilarity{0.95F}, 1, false},
    };
    for (const auto& test : cases) {
        OfflineDiarizerConfig config;
        config.embedding.skipStrategy = test.strategy;
        config.embedding.batchSize = test.batchSize;
        lines.clear();
        const auto result = run(extractor(config), voices(), twoWindows);
        ASSERT_EQ(result.size(), 2u) << test.name;
        // Compares the outcome of the equality with the expected flag, so one line covers both
        // directions. Different voices make an accidental match impossible to mistake for reuse.
        EXPECT_EQ(result[0].embedding256 == result[1].embedding256, test.reused) << test.name;
        EXPECT_EQ(lineStarting("Embedding timings: ").ends_with(", skipped=1/2"), test.reused) << test.name;
    }

    // A threshold of 0 reuses a cached slot even when the masks differ in length.
    OfflineDiarizerConfig config;
    // The second window has 300 frames of 10 / 300 s instead of 589, and a different active span.
    // The default batch size puts both windows in one batch, so the cached entry is still there.
    config.embedding.skipStrategy = OfflineDiarizerConfig::MaskSimilarity{0.0F};
    const auto result = run(extractor(config), voices(),
        {chunkAt(0, 0.0, mask), chunkAt(1, 45.0, slotWeights({{0, 20, 250}}, 300), 10.0 / 300)});
    ASSERT_EQ(result.size(), 2u);
    EXPECT_EQ(result[0].embedding256, result[1].embedding256);
    // Only the vector is reused: the weights reported are those of the window itself, at its own
    // length.
    EXPECT_EQ(result[1].frameWeights.size(), 300u);
}

TEST_F(EmbeddingExtraction, BatchesOffsetsAndTheEndOfTheAudio)
{
    // Ten windows in batches of four: FBank and PLDA run three times each,
    // the last batch of both once the stream has ended.
    std::vector<SegmentationChunk> chunks;
    // Each window has one active slot, moving through 0, 1 and 2, so ten windows give ten
    // embeddings. That makes the FBank and PLDA batches fall alike: 4, 4 and 2.
    for (int64_t c = 0; c < 10; ++c)
        chunks.push_back(chunkAt(c, 0.5 * static_cast<double>(c), slotWeights({{c % 3, 0, 200}})));
    OfflineDiarizerConfig fours;
    fours.embedding.batchSize = 4;
    const auto many = run(extractor(fours), voices(), chunks);
    EXPECT_EQ(many.size(), 10u);
    EXPECT_TRUE(lineStarting("Embedding timings: ").ends_with("batches(fbank=3, plda=3)"));
    // Results keep the order of the windows across batch boundaries, including the partial last
    // batch.
    for (size_t i = 0; i < many.size(); ++i)
        EXPECT_EQ(many[i].chunkIndex, static_cast<int64_t>(i));

    // The offset and frame length of a window can be unusable. A NaN offset is replaced by index ×
    // window length, and a frame length of 0 by window length / frame count.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const auto placed = run(extractor(), voices(),
        {chunkAt(3, nan, slotWeights({{0, 0, 200}})), // placed at 3 × 10 s
            chunkAt(4, 55.0, slotWeights({{0, 0, 200}}), 0.0), // frames of 10 s / 589
            chunkAt(5, 60.0, slotWeights({{0, 0, 200}})), // starts at the end: skipped
            chunkAt(6, 1.0, FrameMatrix())}); // no weights: skipped
    ASSERT_EQ(placed.size(), 2u);
    EXPECT_DOUBLE_EQ(placed[0].startTime, 30.0);
    // The last active frame is 200, so the end lies 201 frames after 55 s, about 58.41 s.
    EXPECT_DOUBLE_EQ(placed[1].endTime, 55.0 + 201 * (10.0 / 589));
    EXPECT_GT(placed[1].embedding256[200], 0.99F); // 55 s: voice B, its tail zero-filled
}

TEST_F(EmbeddingExtraction, FailuresEndTheCall)
{
    const auto stage = extractor();
    auto [sender, receiver] = platform::makeChannel<SegmentationChunk>();
    sender.send(chunkAt(0, 0.0, slotWeights({{0, 0, 300}})));
    // The error travels through the channel behind a valid window. Extraction must rethrow it
    // rather than return the embedding of the window that came first.
    sender.finish(std::make_exception_ptr(OfflineDiarizationError::processingFailed("segmentation broke")));
    EXPECT_THROW(stage.extractEmbeddings(voices(), receiver), OfflineDiarizationError);

    lines.clear();
    // This channel is not finished, so after its one window the stage would wait without end.
    // Cancelling is what brings the call back.
    auto [open, waiting] = platform::makeChannel<SegmentationChunk>();
    open.send(chunkAt(0, 0.0, slotWeights({{0, 0, 300}})));
    // The task refers to the extractor and to the channel's receiving end, so both must live until
    // `wait` returns.
    platform::Task task([&, &waiting = waiting] { stage.extractEmbeddings(voices(), waiting); });
    task.cancel();
    EXPECT_THROW(task.wait(), platform::CancellationError);
    // A cancelled call ends before the mask summary, whether the cancel came before or after the
    // window was read.
    EXPECT_EQ(lineStarting("Embedding masks"), "");
}

TEST_F(EmbeddingExtraction, TheWholeOutputEntryAndResampling)
{
    // This entry takes a finished segmentation instead of a channel. The three counts of windows
    // differ on purpose: three announced, one offset, weights for two.
    SegmentationOutput output;
    output.numChunks = 3;
    output.numFrames = 589;
    output.numSpeakers = 3;
    output.frameDuration = 0.017;
    output.chunkOffsets = {41.0}; // the others fall back to index × 10 s
    output.speakerWeights = {slotWeights({{0, 0, 300}}), slotWeights({{2, 0, 300}})}; // none for window 2
    const auto result = extractor().extractEmbeddings(voices(), output);
    // Window 2 has no weights and so yields nothing, without an error.
    ASSERT_EQ(result.size(), 2u);
    EXPECT_EQ(result[0].startTime, 41.0);
    EXPECT_GT(result[0].embedding256[200], 0.99F); // B
    // Window 1 has no offset of its own and lands at 1 × 10 s, inside voice A, while window 0 at
    // 41 s hears voice B.
    EXPECT_EQ(result[1].startTime, 10.0);
    EXPECT_GT(result[1].embedding256[0], 0.99F); // A

    // A model taking 300 weights gets every mask resampled, with the same voices.
    const auto resampled = extractor({}, "300/Embedding.mlmodelc").extractEmbeddings(voices(), output);
    ASSERT_EQ(resampled.size(), 2u);
    // Samples six elements, 0, 51, 102 and so on up to 255. The tolerance is loose because
    // resampling 589 weights to 300 moves the edges of a mask slightly.
    for (size_t i = 0; i < 2; ++i)
        for (size_t j = 0; j < 256; j += 51)
            EXPECT_NEAR(resampled[i].embedding256[j], result[i].embedding256[j], 0.02) << i << ", " << j;
    EXPECT_EQ(resampled[0].frameWeights.size(), 589u); // kept at the window's resolution
}

TEST_F(EmbeddingExtraction, ShapesAndInputArrays)
{
    OfflineDiarizerConfig fiveSeconds;
    // The configured window is half of what the FBank model takes: 5 s at 16000 samples per second
    // is 80000, while the input shape stays at the model's 160000.
    fiveSeconds.segmentation.windowDurationSeconds = 5.0;
    fiveSeconds.embedding.batchSize = 64;
    const auto stage = extractor(fiveSeconds);
    EXPECT_EQ(stage.audioSampleCount, 80000);
    EXPECT_EQ(stage.fbankInputShape, (std::vector<int64_t>{1, 1, 160000}));
    EXPECT_EQ(stage.weightInputShape, (std::vector<int64_t>{1, 589}));
    EXPECT_EQ(stage.weightFrameCount, 589);
    // The configured batch of 64 is cut to 32, and a size of 0 below is raised to 1.
    EXPECT_EQ(stage.modelBatchLimit, 32);
    OfflineDiarizerConfig zero;
    zero.embedding.batchSize = 0;
    EXPECT_EQ(extractor(zero).modelBatchLimit, 1);
    // The extractors built above have logged their own configuration lines, and the first match
    // would be one of theirs.
    lines.clear();
    EXPECT_EQ(extractor().audioSampleCount, 160000);
    EXPECT_EQ(lineStarting("Offline embedding configured"),
        "Offline embedding configured with FBANK input audio[1×1×160000] → fbank_features; embedding "
        "consumes fbank_features + weights[1×589] (frames=589), maxBatch=32, output=embedding");

    const std::vector<float> ones(160000, 1.0F);
    // A short input is copied whole and zero-filled to the model's length. A long one is cut at
    // the window's 80000 samples, not at the 160000 that the array could hold.
    for (const auto& [given, filled] : {std::pair<int64_t, int64_t>{1000, 1000}, {160000, 80000}}) {
        const auto values = stage.makeAudioArray(ones.data(), given).toVector<float>();
        ASSERT_EQ(values.size(), 160000u);
        EXPECT_EQ(std::count(values.begin(), values.end(), 1.0F), filled) << given;
        EXPECT_EQ(values[filled - 1], 1.0F);
    }
    EXPECT_TRUE(stage.runFBankBatch({}).empty());

    using C = MultiArrayConstraint;
    const auto fixed = [](std::vector<int64_t> shape) { return C::fixed(MultiArrayDataType::float32, std::move(shape)); };
    const auto ranged = C::ranged(MultiArrayDataType::float32, {{1, 1}, {1, 1}, {0, std::nullopt}});
    const auto enumerated = C::enumerated(MultiArrayDataType::float32, {{1, 300}, {1, 589}});
    struct Case {
        const char* name;
        C constraint;
        // Expected when the caller's default is -1, so -1 here means that the constraint gave no
        // usable last dimension.
        int64_t last;
        int64_t rank;
        std::vector<int64_t> shape; // for desired [1, 1, 7]
    };
    // The last dimension is the last positive one: [1, 589, 0] gives 589. For the input shape, a
    // non-positive entry takes the desired value at its position, giving [1, 589, 7], and [0, 0]
    // keeps rank 2 and becomes [1, 1]. Without a shape the desired one is used whole. Of
    // enumerated shapes the first counts.
    const Case cases[] = {
        {"fixed", fixed({1, 1, 160000}), 160000, 3, {1, 1, 160000}},
        {"non-positive last", fixed({1, 589, 0}), 589, 3, {1, 589, 7}},
        {"nothing usable", fixed({0, 0}), -1, 2, {1, 1}},
        {"no shape", fixed({}), -1, 0, {1, 1, 7}},
        {"ranges", ranged, -1, 3, {1, 1, 7}},
        {"enumerated", enumerated, 300, 2, {1, 300}},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(OfflineEmbeddingExtractor::lastDimension(test.constraint, -1), test.last) << test.name;
        EXPECT_EQ(OfflineEmbeddingExtractor::rank(test.constraint), test.rank) << test.name;
        EXPECT_EQ(OfflineEmbeddingExtractor::inputShape(test.constraint, {1, 1, 7}), test.shape) << test.name;
    }
}

TEST_F(EmbeddingExtraction, ModelsWithoutTheirFeaturesAreRefused)
{
    platform::testsupport::TemporaryFolder scratch;
    // Returns its first input under `output`.
    auto model = [&](const std::string& name, std::vector<std::string> inputs, const std::string& output) {
        platform::testsupport::TinyModel tinyModel;
        tinyModel.source = "def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:\n    return {\"" + output
            + "\": inputs[\"" + inputs.front() + "\"]}\n";
        for (const auto& input : inputs)
            tinyModel.description.inputs.push_back(FeatureDescription::multiArray(input, MultiArrayDataType::float32, {1, 4}));
        tinyModel.description.outputs = {FeatureDescription::multiArray(output, MultiArrayDataType::float32, {1, 4})};
        return platform::CompiledModel::load(tinyModel.write(scratch / (name + ".mlmodelc")));
    };
    const auto& root = folder->path();
    const auto fbank = platform::CompiledModel::load(root / "FBank.mlmodelc");
    const auto embedding = platform::CompiledModel::load(root / "Embedding.mlmodelc");
    // The empty vector is enough here, as the constructor is expected to throw before anything is
    // projected.
    const PLDATransform plda(platform::CompiledModel::load(root / "PldaRho.mlmodelc"), {});
    // Each row lacks one required feature and pairs the faulty model with a good one, so the
    // message tells which check fired.
    const std::tuple<platform::CompiledModel, platform::CompiledModel, std::string> cases[] = {
        {model("a", {"samples"}, "fbank_features"), embedding,
            "FBANK model is missing `audio` multiarray input; required for offline pipeline"},
        {model("b", {"audio"}, "features"), embedding, "FBANK model missing `fbank_features` multiarray output"},
        {fbank, model("c", {"weights"}, "embedding"), "Embedding model missing `fbank_features` multiarray input"},
        {fbank, model("d", {"fbank_features"}, "embedding"), "Embedding model missing `weights` multiarray input"},
        {fbank, model("e", {"fbank_features", "weights"}, "vector"), "Embedding model missing `embedding` multiarray output"},
    };
    for (const auto& [fbankModel, embeddingModel, text] : cases) {
        try {
            // Reaching the next line means that the constructor accepted the model. An exception
            // of another type is not caught here and fails the test too.
            OfflineEmbeddingExtractor(fbankModel, embeddingModel, plda, {});
            ADD_FAILURE() << text;
        } catch (const OfflineDiarizationError& error) {
            EXPECT_EQ(error.kind(), OfflineDiarizationErrorKind::modelNotLoaded);
            EXPECT_EQ(error.message(), text);
        }
    }
}

namespace {

// Largest |a - b| / max(|a|, |b|, 1e-6) over two lists of vectors of one shape.
double largestRelativeDifference(const std::vector<std::vector<float>>& a, const std::vector<std::vector<float>>& b)
{
    // The loops follow the sizes of `a`, so `b` must be at least as large in both dimensions.
    // Empty lists give 0.
    double worst = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
        for (size_t j = 0; j < a[i].size(); ++j) {
            // The floor keeps two zeros from dividing 0 by 0 and stops tiny values from looking
            // far apart. For 0.5 and 0.50004 the result is about 0.00008, just inside the 1e-4
            // that the tests allow. The F suffix matters, since the list must hold one type.
            const double scale = std::max({std::abs(a[i][j]), std::abs(b[i][j]), 1e-6F});
            worst = std::max(worst, std::abs(static_cast<double>(a[i][j]) - b[i][j]) / scale);
        }
    return worst;
}

} // namespace

TEST_F(EmbeddingExtraction, MasksShareOnePredictionWithTheSameEmbeddings)
{
    const auto batched = extractor();
    const auto single = extractor({}, "single/Embedding.mlmodelc");
    // The limit comes from the model: the default one takes three masks per prediction, the other
    // one.
    EXPECT_EQ(batched.maskBatchLimit, 3);
    EXPECT_EQ(single.maskBatchLimit, 1);

    // A fixed seed gives the same features and masks on each run, so a failure can be repeated.
    std::mt19937 random(5);
    std::uniform_real_distribution<float> uniform(0.0F, 1.0F);
    platform::MultiArray features({1, 1000, 2}, MultiArrayDataType::float32);
    for (int64_t i = 0; i < features.count(); ++i)
        features.data<float>()[i] = uniform(random);
    struct Case {
        const char* name;
        std::vector<size_t> lengths; // of the masks, in order
    };
    // With three masks per prediction, four masks split into 3 + 1 and five into 3 + 2. The last
    // case mixes lengths in one group: 100 weights are padded to 589 and 700 are cut to it.
    const Case cases[] = {
        {"one mask", {589}},
        {"a full group", {589, 589, 589}},
        {"two groups, the last of one", {589, 589, 589, 589}},
        {"two groups", {589, 589, 589, 589, 589}},
        {"short masks zero-filled, long ones cut", {100, 700, 589}},
    };
    for (const auto& test : cases) {
        std::vector<std::vector<float>> masks;
        for (const auto length : test.lengths) {
            std::vector<float> mask(length);
            for (auto& w : mask)
                w = uniform(random);
            masks.push_back(std::move(mask));
        }
        const auto together = batched.computeEmbeddings(features, masks);
        std::vector<std::vector<float>> alone;
        // The reference path makes one prediction per mask, so a mask mixed up with its neighbour
        // in a group would show as a large difference.
        for (const auto& mask : masks)
            alone.push_back(single.computeEmbedding(features, single.makeWeightsArray(mask)));
        ASSERT_EQ(together.size(), masks.size()) << test.name;
        for (const auto& embedding : together)
            ASSERT_EQ(embedding.size(), 256u) << test.name;
        // Compared with a tolerance because summing in groups may round differently from summing
        // one mask at a time.
        EXPECT_LT(largestRelativeDifference(together, alone), 1e-4) << test.name;
    }
    EXPECT_TRUE(batched.computeEmbeddings(features, {}).empty());
}

// A caller that never reads the masks again: the embeddings come without
// them, the same in everything else.
TEST_F(EmbeddingExtraction, EmbeddingsWithoutTheirMasksAreTheSameOtherwise)
{
    std::vector<SegmentationChunk> chunks;
    // Two turns per window, 301 and 288 frames long, give 3 × 2 = 6 embeddings.
    for (int64_t c = 0; c < 3; ++c)
        chunks.push_back(chunkAt(c, 9.0 * static_cast<double>(c), slotWeights({{0, 0, 300}, {1, 301, 588}})));
    auto expected = run(extractor(), voices(), chunks);
    auto stage = extractor();
    // Must be set before the run, as it decides whether the weights are put into the results.
    stage.keepsFrameWeights = false;
    const auto bare = run(stage, voices(), chunks);
    ASSERT_EQ(expected.size(), 6u);
    // Clearing the weights after checking them lets the whole-struct comparison below cover the
    // remaining fields exactly.
    for (auto& embedding : expected) {
        EXPECT_EQ(embedding.frameWeights.size(), 589u);
        embedding.frameWeights.clear();
    }
    EXPECT_EQ(bare, expected);
}

TEST_F(EmbeddingExtraction, BothModelLayoutsGiveTheSameRun)
{
    // Three speakers per window, a reused slot and a PLDA flush inside a window.
    std::vector<SegmentationChunk> chunks;
    // The turn boundary moves by a frame per window, so masks of slots 0 and 1 differ slightly. On
    // odd windows the third span runs from 392 to 288 and is empty, leaving two speakers. That
    // makes 3 × 3 + 3 × 2 = 15 embeddings. Slot 2 has the same mask in windows 0 and 2, which
    // share a batch of four and so allow reuse.
    for (int64_t c = 0; c < 6; ++c)
        chunks.push_back(chunkAt(c, 9.0 * static_cast<double>(c),
            slotWeights({{0, 0, 195 + c}, {1, 196 + c, 391}, {2, 392, 588 - (c % 2) * 300}})));
    OfflineDiarizerConfig config;
    config.embedding.batchSize = 4;
    config.embedding.skipStrategy = OfflineDiarizerConfig::MaskSimilarity{0.999F};
    const auto together = run(extractor(config), voices(), chunks);
    const auto alone = run(extractor(config, "single/Embedding.mlmodelc"), voices(), chunks);
    ASSERT_EQ(together.size(), alone.size());
    // Guards against a comparison that passes because hardly anything was produced.
    ASSERT_GT(together.size(), 12u);
    std::vector<std::vector<float>> a, b;
    // Indices and weights must agree exactly, as they do not depend on the model layout. The
    // vectors are gathered and compared with a tolerance, the projection narrowed to float so that
    // one helper serves both.
    for (size_t i = 0; i < together.size(); ++i) {
        EXPECT_EQ(together[i].chunkIndex, alone[i].chunkIndex) << i;
        EXPECT_EQ(together[i].speakerIndex, alone[i].speakerIndex) << i;
        EXPECT_EQ(together[i].frameWeights, alone[i].frameWeights) << i;
        a.push_back(together[i].embedding256);
        b.push_back(alone[i].embedding256);
        a.emplace_back(together[i].rho128.begin(), together[i].rho128.end());
        b.emplace_back(alone[i].rho128.begin(), alone[i].rho128.end());
    }
    EXPECT_LT(largestRelativeDifference(a, b), 1e-4);
}

TEST_F(EmbeddingExtraction, HowManyMasksAModelTakesAtOnce)
{
    platform::testsupport::TemporaryFolder scratch;
    using C = MultiArrayConstraint;
    // Lists shapes that differ in their row count: counts 1 and 2 with a rest of 589 give [1, 589]
    // and [2, 589].
    const auto rows = [](std::vector<int64_t> counts, int64_t rest) {
        std::vector<std::vector<int64_t>> shapes;
        for (const auto n : counts)
            shapes.push_back({n, rest});
        return C::enumerated(MultiArrayDataType::float32, std::move(shapes));
    };
    struct Case {
        const char* name;
        C weights;
        C output;
        std::string returned; // the model's "embedding" expression
        int64_t limit;
    };
    // Sums each mask and repeats the sum over four columns, so a row of the output depends on its
    // own mask alone.
    const std::string allRows = "w.sum(1, True).repeat(1, 4)";
    // The limit is the longest run of row counts from 1 upward that both weights and output
    // accept: 1, 2, 4 stops at 2, and an output with rows 1 and 2 bounds weights that allow 3.
    // Ranges up to 40 are capped at 32.
    const Case cases[] = {
        {"single", C::fixed(MultiArrayDataType::float32, {1, 589}), C::fixed(MultiArrayDataType::float32, {1, 4}), allRows, 1},
        {"one to four", rows({1, 2, 3, 4}, 589), rows({1, 2, 3, 4}, 4), allRows, 4},
        {"a gap stops the count", rows({1, 2, 4}, 589), rows({1, 2, 3, 4}, 4), allRows, 2},
        {"the output takes one row", rows({1, 2, 3}, 589), C::fixed(MultiArrayDataType::float32, {1, 4}), allRows, 1},
        {"the output's rows bound it", rows({1, 2, 3}, 589), rows({1, 2}, 4), allRows, 2},
        {"ranged rows", C::ranged(MultiArrayDataType::float32, {{1, 40}, {589, 589}}),
            C::ranged(MultiArrayDataType::float32, {{1, 40}, {4, 4}}), allRows, 32},
        {"returns fewer rows than masks", rows({1, 2}, 589), rows({1, 2}, 4), "w[0:1].sum(1, True).repeat(1, 4)", 2},
    };
    const auto& root = folder->path();
    const auto fbank = platform::CompiledModel::load(root / "FBank.mlmodelc");
    // The test models ignore the feature values and read just the weights, so this array merely
    // has to exist with the right shape.
    const auto features = fbank.prediction(platform::DictionaryFeatureProvider{
        {"audio", platform::MultiArray({1, 1, 160000}, MultiArrayDataType::float32)}}).multiArray("fbank_features");
    ASSERT_TRUE(features);
    // Two masks exceed the limit of the single-row models, which must then split them over two
    // predictions.
    const std::vector<std::vector<float>> masks(2, std::vector<float>(589, 0.5F));
    int index = 0;
    for (const auto& test : cases) {
        platform::testsupport::TinyModel model;
        model.source = "def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:\n    w = inputs[\"weights\"]\n"
                       "    return {\"embedding\": "
            + test.returned + "}\n";
        model.description.inputs = {FeatureDescription::multiArray("fbank_features", MultiArrayDataType::float32, {1, 1000, 2}),
            FeatureDescription::multiArray("weights", test.weights)};
        model.description.outputs = {FeatureDescription::multiArray("embedding", test.output)};
        const OfflineEmbeddingExtractor stage(fbank,
            platform::CompiledModel::load(model.write(scratch.path() / (std::to_string(index++) + ".mlmodelc"))),
            PLDATransform(platform::CompiledModel::load(root / "PldaRho.mlmodelc"), {}), {});
        // The last model declares two rows and returns one. Its limit is still 2, since that is
        // read from the description and not from a prediction.
        EXPECT_EQ(stage.maskBatchLimit, test.limit) << test.name;
        if (test.returned == allRows) {
            const auto embeddings = stage.computeEmbeddings(*features, masks);
            // Each mask sums to 589 × 0.5 = 294.5, a value that float holds exactly, so the result
            // must be equal however the masks were grouped.
            EXPECT_EQ(embeddings, std::vector<std::vector<float>>(2, std::vector<float>(4, 294.5F))) << test.name;
            continue;
        }
        try {
            // The row count of the result is compared with the number of masks sent, so a missing
            // row raises an error instead of leaving a speaker without an embedding.
            stage.computeEmbeddings(*features, masks);
            ADD_FAILURE() << test.name;
        } catch (const OfflineDiarizationError& error) {
            EXPECT_EQ(error.kind(), OfflineDiarizationErrorKind::processingFailed) << test.name;
            EXPECT_EQ(error.message(), "Embedding model returned 1×4 for 2 speaker masks") << test.name;
        }
    }
}
