/*
 * Checks that the generated embedding models tell plain tones apart: the same frequency gives
 * close vectors, different frequencies give distant ones, and the mask decides which frames count.
 * Inputs are built as a batch of three waveforms and three masks, run through a model loaded from
 * a temporary folder, and the output is split into rows for comparison. A second test goes through
 * the model variants, whose output differs in content, data type, width or name.
 */
#include "ZerrantAudio/Testing/ChunkedDiarizerTinyModels.h"
#include "ZerrantAudio/Testing/OfflineDiarizerTinyModels.h"

#include "Platform/ML/CompiledModel.h"
#include "Platform/Testing/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

namespace chunked = zerrant::testsupport::ChunkedDiarizerTinyModels;
using zerrant::testsupport::OfflineDiarizerTinyModels::addTone;
using platform::MultiArray;
using platform::MultiArrayDataType;

namespace {

constexpr size_t kSamples = chunked::windowSamples;
constexpr size_t kFrames = chunked::frames;

// One batch row: a tone of the given frequency between two times in seconds, and the half-open
// range of frames its mask lets through.
struct VoiceRow {
    double frequency;
    double from;
    double to;
    size_t maskFrom; // frames with weight 1
    size_t maskTo;
};

// Builds the fixed batch of three. Rows not given stay silent with an all-zero mask; more than
// three would write past the buffers.
platform::DictionaryFeatureProvider inputs(const std::vector<VoiceRow>& rows)
{
    std::vector<float> waveform(3 * kSamples, 0.0F);
    std::vector<float> mask(3 * kFrames, 0.0F);
    for (size_t r = 0; r < rows.size(); ++r) {
        std::vector<float> voice(kSamples, 0.0F);
        addTone(voice, rows[r].frequency, rows[r].from, rows[r].to);
        std::copy(voice.begin(), voice.end(), waveform.begin() + static_cast<std::ptrdiff_t>(r * kSamples));
        std::fill(mask.begin() + static_cast<std::ptrdiff_t>(r * kFrames + rows[r].maskFrom),
            mask.begin() + static_cast<std::ptrdiff_t>(r * kFrames + rows[r].maskTo), 1.0F);
    }
    return {{"waveform", MultiArray::fromValues({3, static_cast<int64_t>(kSamples)}, waveform)},
        {"mask", MultiArray::fromValues({3, static_cast<int64_t>(kFrames)}, mask)}};
}

// Expects a two-dimensional array, since the second dimension is taken as the row width.
std::vector<std::vector<float>> rowsOf(const MultiArray& array)
{
    const auto values = array.toVector<float>();
    const auto width = static_cast<size_t>(array.shape()[1]);
    std::vector<std::vector<float>> rows;
    for (size_t r = 0; r < static_cast<size_t>(array.shape()[0]); ++r)
        rows.emplace_back(values.begin() + static_cast<std::ptrdiff_t>(r * width),
            values.begin() + static_cast<std::ptrdiff_t>((r + 1) * width));
    return rows;
}

// Gives 0 for the same direction and 1 for orthogonal vectors, whatever their lengths. Neither
// vector may have a zero norm, as that would give 0 / 0. The 0.0 start value makes the sums run in
// double.
double cosineDistance(const std::vector<float>& a, const std::vector<float>& b)
{
    const double dot = std::inner_product(a.begin(), a.end(), b.begin(), 0.0);
    const double na = std::sqrt(std::inner_product(a.begin(), a.end(), a.begin(), 0.0));
    const double nb = std::sqrt(std::inner_product(b.begin(), b.end(), b.begin(), 0.0));
    return 1.0 - dot / (na * nb);
}

} // namespace

TEST(ChunkedTinyModels, EmbeddingsTellVoicesApartThroughTheirMasks)
{
    platform::testsupport::TemporaryFolder folder;
    const auto model = platform::CompiledModel::load(chunked::writeEmbedding(folder.path()));
    // Three voices, then the same three at other times and under partial masks.
    const auto first = rowsOf(*model.prediction(inputs({{300, 0, 10, 0, kFrames}, {1000, 0, 10, 0, kFrames},
                                                     {3000, 0, 10, 0, kFrames}})).multiArray("embedding"));
    const auto second = rowsOf(*model.prediction(inputs({{300, 6, 9, 360, 530}, {1000, 1, 3, 60, 170},
                                                      {3000, 2, 10, 120, 580}})).multiArray("embedding"));
    ASSERT_EQ(first.size(), 3u);
    ASSERT_EQ(first[0].size(), 256u);
    for (size_t a = 0; a < 3; ++a) {
        // The vectors are expected to have unit length, within 0.001.
        EXPECT_NEAR(std::sqrt(std::inner_product(first[a].begin(), first[a].end(), first[a].begin(), 0.0)), 1.0, 1e-3);
        EXPECT_LT(cosineDistance(first[a], second[a]), 0.02) << a;
        for (size_t b = 0; b < 3; ++b)
            if (a != b) {
                EXPECT_GT(cosineDistance(first[a], first[b]), 0.95) << a << " " << b;
            }
    }

    // The mask picks the voice out of a mixed waveform: 300 Hz then 3 kHz.
    std::vector<float> mixed(kSamples, 0.0F);
    addTone(mixed, 300, 0, 5);
    addTone(mixed, 3000, 5, 10);
    // Only the masks of these rows matter, as both waveforms are replaced below. Frames 290 to
    // 299, around the change of tone at 5 s, belong to neither mask.
    auto provider = inputs({{300, 0, 0, 0, 290}, {300, 0, 0, 300, kFrames}});
    auto waveform = provider.multiArray("waveform")->toVector<float>();
    std::copy(mixed.begin(), mixed.end(), waveform.begin());
    std::copy(mixed.begin(), mixed.end(), waveform.begin() + static_cast<std::ptrdiff_t>(kSamples));
    // The waveform was edited in a separate buffer, so it has to be set on the provider again
    // before the prediction.
    provider.set("waveform", MultiArray::fromValues({3, static_cast<int64_t>(kSamples)}, waveform));
    const auto picked = rowsOf(*model.prediction(provider).multiArray("embedding"));
    // Row 0 may hear only 300 Hz and must match the first voice; row 1 may hear only 3000 Hz and
    // must match the third.
    EXPECT_LT(cosineDistance(picked[0], first[0]), 0.02);
    EXPECT_LT(cosineDistance(picked[1], first[2]), 0.02);
}

TEST(ChunkedTinyModels, EmbeddingVariants)
{
    platform::testsupport::TemporaryFolder folder;
    // Each variant is written to its own subfolder, so one model cannot overwrite another.
    const auto load = [&](chunked::Embedding variant) {
        return platform::CompiledModel::load(chunked::writeEmbedding(folder / std::to_string(static_cast<int>(variant)), variant));
    };
    const auto given = inputs({{300, 0, 2, 10, 20}, {1000, 0, 10, 0, 5}});

    const auto probe = rowsOf(*load(chunked::Embedding::probe).prediction(given).multiArray("embedding"));
    const auto waveform = given.multiArray("waveform")->toVector<float>();
    for (size_t r = 0; r < 3; ++r) {
        const auto begin = waveform.begin() + static_cast<std::ptrdiff_t>(r * kSamples);
        // The probe's first value is the sum of the row's samples, which shows that each waveform
        // reaches the model in its own row.
        EXPECT_NEAR(probe[r][0], std::accumulate(begin, begin + static_cast<std::ptrdiff_t>(kSamples), 0.0), 1e-2) << r;
    }
    // The next two values both equal the sum of the mask: frames 10 to 19 give 10, frames 0 to 4
    // give 5, and the row not given gives 0.
    EXPECT_EQ((std::vector<float>{probe[0][1], probe[0][2], probe[1][1], probe[1][2], probe[2][1], probe[2][2]}),
        (std::vector<float>{10, 10, 5, 5, 0, 0}));

    const auto standard = load(chunked::Embedding::standard).prediction(given).multiArray("embedding");
    const auto half = load(chunked::Embedding::float16Output).prediction(given).multiArray("embedding");
    ASSERT_TRUE(half);
    EXPECT_EQ(half->dataType(), MultiArrayDataType::float16);
    EXPECT_LT(cosineDistance(rowsOf(*half)[0], rowsOf(*standard)[0]), 1e-3);
    EXPECT_EQ(load(chunked::Embedding::shortOutput).prediction(given).multiArray("embedding")->shape(), (std::vector<int64_t>{3, 200}));
    // This variant has an output called features and none called embedding; looking up the absent
    // name gives an empty result instead of an exception.
    const auto none = load(chunked::Embedding::noEmbedding).prediction(given);
    EXPECT_FALSE(none.multiArray("embedding"));
    EXPECT_TRUE(none.multiArray("features"));
}
