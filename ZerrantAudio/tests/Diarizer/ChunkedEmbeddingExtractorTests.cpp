/*
 * Checks how the embedding extractor turns audio and per-speaker masks into one row of 256 values
 * per mask. A probe model that reports sums of its inputs shows how short audio and masks are
 * repeated to fill the window. A prediction counter shows when the model is not run at all, and
 * model variants with other outputs show what is converted, replaced by zeros or refused. The last
 * test covers the log line on construction and the in-place repetition on its own.
 */
#include "ZerrantAudio/Diarizer/Chunked/EmbeddingExtractor.h"
#include "PredictionCounter.h"
#include "ZerrantAudio/ML/DiarizerError.h"
#include "ZerrantAudio/Testing/ChunkedDiarizerTinyModels.h"

#include "Platform/Log/Logging.h"
#include "Platform/ML/CompiledModel.h"
#include "Platform/Testing/TemporaryFolder.h"
#include "Platform/Testing/ThrownError.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

using namespace zerrant;
namespace chunked = zerrant::testsupport::ChunkedDiarizerTinyModels;

namespace {

using testsupport::PredictionCounter;

// Each variant is written once into a folder named after its enum value, then loaded anew for each
// extractor.
EmbeddingExtractor extractor(chunked::Embedding variant = chunked::Embedding::standard)
{
    static platform::testsupport::TemporaryFolder folder;
    const auto at = folder / std::to_string(static_cast<int>(variant));
    if (!std::filesystem::exists(at))
        chunked::writeEmbedding(at, variant);
    return EmbeddingExtractor(platform::CompiledModel::load(at / "wespeaker_v2.mlmodelc"));
}

// The range is half-open, so ones(20, 280) sets 260 frames. It has to lie within the mask, as the
// fill does no bounds check.
std::vector<float> ones(int64_t from, int64_t to, int64_t frames = chunked::frames)
{
    std::vector<float> mask(static_cast<size_t>(frames), 0.0F);
    std::fill(mask.begin() + from, mask.begin() + to, 1.0F);
    return mask;
}

// Cosine distance: 0 for the same direction, 1 for unrelated vectors, 2 for opposite ones. An
// all-zero vector gives NaN, which fails both the greater-than and the less-than checks that use
// it.
double distance(const std::vector<float>& a, const std::vector<float>& b)
{
    const double dot = std::inner_product(a.begin(), a.end(), b.begin(), 0.0);
    return 1.0 - dot / std::sqrt(std::inner_product(a.begin(), a.end(), a.begin(), 0.0) * std::inner_product(b.begin(), b.end(), b.begin(), 0.0));
}

} // namespace

TEST(ChunkedEmbeddingExtractor, ShortAudioAndItsValidMaskFramesAreRepeatedToFillTheWindow)
{
    // The probe model answers with row 0's waveform sum, mask sum and count
    // of masked frames. The clip is 1.0 then 0.5, so every repetition shows.
    struct Case {
        const char* name;
        int64_t samples;
        double waveformSum;
        double maskSum; // the mask is 1 over frames 0-99 and 400-449
    };
    // For 4 s the clip sums to 32000 × 1.0 + 32000 × 0.5 = 48000. Two whole copies and the first
    // half, all ones, make 128000. Of its mask just frames 0-99 lie within the 236 valid ones, and
    // they appear three times, the last at 472-571, giving 300. Frames 400-449 lie past the clip's
    // end and drop out. A full window keeps both stretches, 100 + 50 = 150.
    const Case cases[] = {
        // V = (589 × 64000 + 80000) / 160000 = 236: frames 0-235 at 0, 236 and 472.
        {"4 s: clip, clip, first half", 64000, 2 * 48000.0 + 32000.0, 300},
        {"a full window is used as it is", 160000, 80000.0 + 40000.0, 150},
        {"audio past the window fills rows 1 and 2 only", 200000, 80000.0 + 40000.0, 150},
    };
    auto mask = ones(0, 100);
    std::fill(mask.begin() + 400, mask.begin() + 450, 1.0F);
    const auto probe = extractor(chunked::Embedding::probe);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> audio(static_cast<size_t>(c.samples), 0.5F);
        // Half of the clip, but at most half of the window, so the 200000-sample case has the same
        // first 160000 samples as the full window.
        std::fill_n(audio.begin(), std::min<int64_t>(c.samples, 160000) / 2, 1.0F);
        const auto embeddings = probe.getEmbeddings(audio, {mask}, 10.0F);
        ASSERT_EQ(embeddings.size(), 1u);
        ASSERT_EQ(embeddings[0].size(), 256u);
        // Exact equality works because all the samples are 1.0 or 0.5 and the sums are small
        // enough for a float to hold without rounding.
        EXPECT_EQ(embeddings[0][0], c.waveformSum);
        EXPECT_EQ(embeddings[0][1], c.maskSum);
        EXPECT_EQ(embeddings[0][2], c.maskSum);
        EXPECT_EQ(std::count(embeddings[0].begin() + 3, embeddings[0].end(), 0.0F), 253);
    }
}

TEST(ChunkedEmbeddingExtractor, MasksBelowTheThresholdGetZerosWithoutAModelRun)
{
    const auto model = extractor();
    // The voices change at 5 s, near frame 296, so the masks 20-280 and 320-580 used below each
    // cover one voice.
    const auto audio = chunked::mixedVoices(10.0, {{300, 0.0, 5.0}, {3000, 5.0, 10.0}});
    const std::vector<float> zeros(256, 0.0F);
    {
        PredictionCounter counter;
        auto nine = ones(0, 9);
        // The middle mask sums to 9, below the threshold of 10. Its row of zeros keeps its place,
        // so embedding i still belongs to mask i, and the model runs twice for three masks.
        const auto embeddings = model.getEmbeddings(audio, {ones(20, 280), nine, ones(320, 580)}, 10.0F);
        EXPECT_EQ(counter.count(), 2);
        ASSERT_EQ(embeddings.size(), 3u);
        EXPECT_EQ(embeddings[1], zeros);
        EXPECT_NE(embeddings[0], zeros);
        EXPECT_GT(distance(embeddings[0], embeddings[2]), 0.9); // two voices
        // The same voice through another stretch of its mask.
        EXPECT_LT(distance(embeddings[0], model.getEmbeddings(audio, {ones(40, 200)}, 10.0F)[0]), 0.01);
    }
    {
        PredictionCounter counter;
        EXPECT_TRUE(model.getEmbeddings(audio, {}, 10.0F).empty());
        // A mask without frames sums to 0, so it falls below the threshold and gets zeros like any
        // other weak mask. It is not refused for its length.
        EXPECT_EQ(model.getEmbeddings(audio, {std::vector<float>{}}, 10.0F), std::vector<std::vector<float>>{zeros});
        EXPECT_EQ(counter.count(), 0);
    }
}

TEST(ChunkedEmbeddingExtractor, OutputsAreReadOrRefusedByTheirShape)
{
    const auto audio = chunked::mixedVoices(10.0, {{1000, 0.0, 10.0}});
    const std::vector<std::vector<float>> masks{ones(0, 589)};
    const auto expected = extractor().getEmbeddings(audio, masks, 10.0F)[0];
    // Makes sure the reference holds a value well away from zero, or the comparison within 0.001
    // could pass on rows of near-zeros.
    ASSERT_GT(std::abs(expected[100]), 0.05F);

    // float16 is widened, within its precision.
    const auto widened = extractor(chunked::Embedding::float16Output).getEmbeddings(audio, masks, 10.0F)[0];
    ASSERT_EQ(widened.size(), 256u);
    for (size_t i = 0; i < widened.size(); ++i)
        EXPECT_NEAR(widened[i], expected[i], 1e-3) << i;

    // A model without the expected output gives a row of zeros and no error, unlike the wrong
    // shapes below.
    EXPECT_EQ(extractor(chunked::Embedding::noEmbedding).getEmbeddings(audio, masks, 10.0F),
        (std::vector<std::vector<float>>{std::vector<float>(256, 0.0F)}));

    const auto shortOutput = extractor(chunked::Embedding::shortOutput);
    // Both cases use the model with the short output. The second still reports the mask length, so
    // the masks are checked before the output is read.
    const auto refusals = {
        std::make_pair(std::vector<std::vector<float>>{ones(0, 589)}, "Processing failed: Embedding output must hold 256 values per row"),
        std::make_pair(std::vector<std::vector<float>>{ones(0, 589), ones(0, 100, 100)}, "Processing failed: Masks must all hold 589 frames, got one of 100"),
    };
    for (const auto& [given, text] : refusals) {
        const auto error = platform::testsupport::thrownError<DiarizerError>([&] { shortOutput.getEmbeddings(audio, given, 10.0F); });
        ASSERT_TRUE(error) << text;
        EXPECT_EQ(error->kind(), DiarizerError::Kind::processingFailed);
        EXPECT_TRUE(std::string(error->what()).starts_with(text)) << error->what();
    }
}

TEST(ChunkedEmbeddingExtractor, AnnouncesItselfAndRepeatsAHalfFilledRow)
{
    std::vector<std::pair<platform::LogLevel, std::string>> lines;
    {
        platform::ScopedLogSink sink([&](const platform::LogRecord& record) {
            if (record.category == "EmbeddingExtractor")
                lines.emplace_back(record.level, record.message);
        });
        // Built for its log line alone and dropped at once, while the sink is still in scope.
        extractor();
    }
    EXPECT_EQ(lines, (std::vector<std::pair<platform::LogLevel, std::string>>{
                         {platform::LogLevel::info, "EmbeddingExtractor ready with ANE memory optimizer"}}));

    // The values to repeat already sit at the front of the storage. The last copy is cut where the
    // row ends, as in 1, 2 after two full copies of 1, 2, 3, and a row that is already full stays
    // as it is.
    const struct {
        std::vector<float> start;
        int64_t length;
        std::vector<float> expected;
    } cases[] = {
        {{1, 2, 3}, 8, {1, 2, 3, 1, 2, 3, 1, 2}},
        {{4}, 3, {4, 4, 4}},
        {{1, 2}, 2, {1, 2}},
    };
    for (const auto& c : cases) {
        std::vector<float> storage(static_cast<size_t>(c.length), 0.0F);
        std::copy(c.start.begin(), c.start.end(), storage.begin());
        EmbeddingExtractor::repeatToFill(storage.data(), static_cast<int64_t>(c.start.size()), c.length);
        EXPECT_EQ(storage, c.expected);
    }
}
