/*
 * Exercises the plain value types of the diarizer and the JSON export of embeddings through their
 * public calls. Most tests walk a table of inputs and expected results, so a new case is usually a
 * new row. The export tests build embeddings with one shared helper, write them into a temporary
 * folder and read the file back, checking both the content and the behaviour on failure. No state
 * passes from one test to another.
 */
#include "ZerrantAudio/Diarizer/DiarizationResult.h"
#include "ZerrantAudio/Diarizer/DiarizerConfig.h"
#include "ZerrantAudio/Diarizer/Offline/ExportPayload.h"
#include "ZerrantAudio/Diarizer/Offline/FrameMatrix.h"
#include "ZerrantAudio/Diarizer/Offline/SegmentationChunk.h"
#include "ZerrantAudio/Diarizer/Offline/SegmentationOutput.h"
#include "ZerrantAudio/Diarizer/Offline/TimedEmbedding.h"
#include "ZerrantAudio/Diarizer/SpeakerLocalIndex.h"
#include "ZerrantAudio/Logging/AppLogger.h"
#include "ZerrantAudio/ML/DiarizerError.h"

#include "Platform/Files/AtomicFile.h"
#include "Platform/Log/Logging.h"
#include "Platform/Testing/TemporaryFolder.h"
#include "Platform/Values/Json.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

using namespace zerrant;

TEST(DiarizerRecords, SpeakerLocalIndexFromLabels)
{
    // An index is the number after a capital S, less one: "S007" gives 6. Everything else gives 0,
    // including "S0", signs, trailing characters, lower case and a number too large to hold.
    const std::pair<const char*, int64_t> cases[] = {
        {"S1", 0}, {"S2", 1}, {"S10", 9}, {"S0", 0}, {"S", 0}, {"A3", 0}, {"Sx", 0}, {"S-3", 0}, {"S+3", 0},
        {"S3x", 0}, {"s3", 0}, {"", 0}, {"S99999999999999999999", 0}, {"S007", 6}, {"S3", 2}, {"S12", 11},
        {"S-4", 0}, {"X3", 0},
    };
    for (const auto& [label, index] : cases)
        EXPECT_EQ(speakerLocalIndex(label), index) << label;
}

TEST(DiarizerRecords, SegmentsGetFreshIdsAndTimingsTheirTotals)
{
    // Both segments carry the same values, so only the id made for each one can tell them apart;
    // equality therefore takes the id into account.
    const TimedSpeakerSegment a("S1", {0.5F}, 1.0F, 2.0F, 0.9F);
    const TimedSpeakerSegment b("S1", {0.5F}, 1.0F, 2.0F, 0.9F);
    EXPECT_NE(a.id, b.id);
    EXPECT_NE(a, b);

    // Inference adds the third to fifth stages, 3 + 4 + 5 = 12, while processing adds all six, 21.
    const auto timings = PipelineTimings::make(1, 2, 3, 4, 5, 6);
    EXPECT_EQ(timings.totalInferenceSeconds, 12);
    EXPECT_EQ(timings.totalProcessingSeconds, 21);
    // The exact text pins the key order as well as the values, and the two totals are written next
    // to the stages they come from.
    const platform::Json json = timings;
    EXPECT_EQ(json.dump(),
        R"({"modelCompilationSeconds":1.0,"audioLoadingSeconds":2.0,"segmentationSeconds":3.0,)"
        R"("embeddingExtractionSeconds":4.0,"speakerClusteringSeconds":5.0,"postProcessingSeconds":6.0,)"
        R"("totalInferenceSeconds":12.0,"totalProcessingSeconds":21.0})");
    EXPECT_EQ(json.get<PipelineTimings>(), timings);

    const DiarizationResult bare{{a}, std::nullopt, std::nullopt};
    EXPECT_FALSE(bare.speakerDatabase);
    EXPECT_EQ(DiarizerConfig::defaultConfig().numClusters, -1);
}

TEST(DiarizerRecords, TimingsSharesAndSlowestStage)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<std::string> names{"Model Compilation", "Audio Loading", "Segmentation", "Embedding Extraction",
        "Speaker Clustering", "Post Processing"};
    struct Case {
        std::array<double, 6> stages;
        const char* slowest;
    };
    // The results fit a scan that starts from the first stage and moves on only for a strictly
    // greater value. A NaN in the first place therefore stays the answer, since no number compares
    // greater than it.
    const Case cases[] = {
        {{0, 0, 0, 0, 0, 0}, "Model Compilation"},
        {{1, 2, 3, 4, 5, 5}, "Speaker Clustering"}, // the later of equal stages does not win
        {{2, 2, 2, 2, 2, 2}, "Model Compilation"},
        {{0, 0, 0, 0, 0, 0.5}, "Post Processing"},
        {{0, 9, 0, 9, 0, 0}, "Audio Loading"},
        {{1, nan, 0, 3, 0, 0}, "Embedding Extraction"}, // a NaN stage never wins
        {{nan, 4, 0, 0, 0, 0}, "Model Compilation"},
    };
    for (const auto& c : cases) {
        const auto& t = c.stages;
        const auto timings = PipelineTimings::make(t[0], t[1], t[2], t[3], t[4], t[5]);
        EXPECT_EQ(timings.slowestStage(), c.slowest);
        const auto percentages = timings.stagePercentages();
        // The negated comparison also catches a NaN total, for which a test such as total <= 0
        // would be false. Zero and NaN totals both give an empty map instead of shares divided by
        // them.
        if (!(timings.totalProcessingSeconds > 0)) {
            EXPECT_TRUE(percentages.empty());
            continue;
        }
        // Stops the test here if a stage is absent, before the lookups by name below.
        ASSERT_EQ(percentages.size(), 6u);
        double sum = 0;
        for (size_t i = 0; i < names.size(); ++i) {
            EXPECT_DOUBLE_EQ(percentages.at(names[i]), t[i] / timings.totalProcessingSeconds * 100) << names[i];
            sum += percentages.at(names[i]);
        }
        EXPECT_NEAR(sum, 100, 1e-9);
    }
    // Segmentation takes 3 of 20 seconds, hence 15 percent.
    const auto worked = PipelineTimings::make(1, 2, 3, 4, 5, 5);
    EXPECT_EQ(worked.totalProcessingSeconds, 20);
    EXPECT_DOUBLE_EQ(worked.stagePercentages().at("Segmentation"), 15);
}

TEST(DiarizerRecords, DiarizerErrorsInDeclaredOrderWithTheirTexts)
{
    // Rows stand in the order of the enum, because the loop compares each row's position with the
    // numeric value of its kind. A kind inserted in the middle needs its row at the same place.
    const std::tuple<DiarizerError, const char*, const char*> errors[] = {
        {DiarizerError::processingFailed("chunk 3"), "processingFailed", "Processing failed: chunk 3"},
        {DiarizerError::notInitialized(), "notInitialized", "Diarization system not initialized. Call initialize() first."},
        {DiarizerError::modelDownloadFailed(), "modelDownloadFailed", "Failed to download required models."},
        {DiarizerError::modelCompilationFailed(), "modelCompilationFailed", "Failed to compile CoreML models."},
        {DiarizerError::embeddingExtractionFailed(), "embeddingExtractionFailed",
            "Failed to extract speaker embedding from audio."},
        {DiarizerError::invalidAudioData(), "invalidAudioData", "Invalid audio data provided."},
        {DiarizerError::memoryAllocationFailed(), "memoryAllocationFailed", "Failed to allocate ANE-aligned memory."},
        {DiarizerError::invalidArrayBounds(), "invalidArrayBounds", "Array bounds exceeded for zero-copy view."},
    };
    for (size_t i = 0; i < std::size(errors); ++i) {
        const auto& [error, name, text] = errors[i];
        EXPECT_EQ(static_cast<size_t>(error.kind()), i) << name;
        EXPECT_EQ(DiarizerError::kindNames.rawValue(error.kind()), name);
        EXPECT_STREQ(error.what(), text);
    }
    // An empty detail leaves the prefix and its trailing space. The description instead writes the
    // case like a call, with the detail in quotes.
    EXPECT_STREQ(DiarizerError::processingFailed("").what(), "Processing failed: ");
    EXPECT_EQ(DiarizerError::processingFailed("x").description(), "processingFailed(\"x\")");
}

TEST(DiarizerRecords, FrameMatrixIsSharedAndRowMajor)
{
    // Three rows of two columns: at(2, 1) reads element 2 * 2 + 1 = 5, and row 1 starts at element
    // 2.
    const FrameMatrix weights(3, 2, {0, 1, 2, 3, 4, 5});
    EXPECT_EQ(weights.at(2, 1), 5);
    EXPECT_EQ(weights.row(1)[0], 2);
    const SegmentationChunk chunk{4, 8.0, 0.017, FrameMatrix::zeros(3, 7), weights};
    SegmentationOutput output;
    output.speakerWeights.push_back(chunk.speakerWeights);
    // The output holds the chunk's block, not a copy of it.
    EXPECT_EQ(output.speakerWeights[0].values().data(), weights.values().data());
    // Three values cannot fill four cells, so construction throws.
    EXPECT_THROW(FrameMatrix(2, 2, {1, 2, 3}), std::invalid_argument);
    // The same six values in another shape are a different matrix.
    EXPECT_NE(weights, FrameMatrix(2, 3, {0, 1, 2, 3, 4, 5}));
}

namespace {

// Builds an embedding whose 0.1F and 1.0 / 3.0 have no exact binary form, so an equal result after
// decoding shows that enough digits were written.
TimedEmbedding sampleEmbedding(int64_t chunk, double start)
{
    TimedEmbedding embedding;
    embedding.chunkIndex = chunk;
    embedding.speakerIndex = 1;
    embedding.startFrame = 10;
    embedding.endFrame = 10;
    embedding.frameWeights = {0, 1};
    embedding.startTime = start;
    embedding.endTime = start + 0.016875;
    embedding.embedding256 = {0.1F, -2.5F};
    embedding.rho128 = {1.0 / 3.0};
    return embedding;
}

} // namespace

TEST(DiarizerRecords, ExportWritesEveryEmbeddingAndDecodesBack)
{
    platform::testsupport::TemporaryFolder folder;
    // The test does not create "out" itself; the export has to make the folder before it can
    // write.
    const auto path = folder / "out" / "embeddings.json";
    // Declared ahead of the sink, which holds a reference to it, so that it is destroyed after the
    // sink.
    std::vector<std::string> lines;
    platform::ScopedLogSink sink([&](const platform::LogRecord& record) { lines.push_back(record.message); });

    const std::vector<TimedEmbedding> embeddings{sampleEmbedding(0, 0.5), sampleEmbedding(3, 6.1)};
    exportEmbeddings(embeddings, {4}, path, AppLogger("OfflineDiarizer"));

    const auto json = platform::parseJson(platform::readFile(path));
    ASSERT_TRUE(json.is_array());
    ASSERT_EQ(json.size(), 2u);
    // Frame weights are set on the sample but left out of the file.
    EXPECT_FALSE(json[0].contains("frameWeights"));
    EXPECT_EQ(json[0]["cluster"], 4);
    EXPECT_EQ(json[1]["cluster"], -1); // the cluster list was one short
    const auto decoded = json.get<std::vector<ExportPayload>>();
    EXPECT_EQ(decoded, (std::vector<ExportPayload>{ExportPayload::from(embeddings[0], 4), ExportPayload::from(embeddings[1], -1)}));
    // Comparing the whole list also proves that the export logs this one line and nothing else.
    EXPECT_EQ(lines, std::vector<std::string>{"Exported 2 embeddings to " + path.string()});

    auto missing = json[0];
    missing.erase("rho128");
    EXPECT_THROW(missing.get<ExportPayload>(), platform::JsonError);
    // A number given as a string is refused, not converted, even when its text is a valid integer.
    auto wrongType = json[0];
    wrongType["chunkIndex"] = "0";
    EXPECT_THROW(wrongType.get<ExportPayload>(), platform::JsonError);
}

// JSON has no form for NaN or infinity, so the export throws. The old content must survive, which
// means a failed export may not truncate or replace the target first.
TEST(DiarizerRecords, ExportRefusesNonFiniteValuesAndKeepsTheOldFile)
{
    platform::testsupport::TemporaryFolder folder;
    const auto path = folder / "embeddings.json";
    platform::writeFileAtomically(path, std::string("old"));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Each entry spoils one field, covering both times and both vectors, so a check left out for
    // any of them shows up on its own.
    const std::function<void(TimedEmbedding&)> faults[] = {
        [&](TimedEmbedding& e) { e.startTime = nan; },
        [&](TimedEmbedding& e) { e.endTime = std::numeric_limits<double>::infinity(); },
        [&](TimedEmbedding& e) { e.embedding256[1] = std::nanf(""); },
        [&](TimedEmbedding& e) { e.rho128[0] = nan; },
    };
    for (const auto& fault : faults) {
        // A new sample for each round keeps one fault from hiding the next.
        auto embedding = sampleEmbedding(0, 1.0);
        fault(embedding);
        EXPECT_THROW(exportEmbeddings({embedding}, {0}, path, AppLogger("OfflineDiarizer")), platform::JsonError);
        EXPECT_EQ(platform::readFile(path), "old");
    }
}
