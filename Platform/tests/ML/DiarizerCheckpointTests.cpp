/*
 * Runs the diarizer's models on stored inputs and compares their results with reference arrays
 * that DiarizerCheckpointFiles supplies. The numeric tests follow one path: arrayOf shapes raw
 * floats, output runs a prediction and flattens the named result, and relativeError reduces the
 * comparison to one number checked against a tolerance. The last two tests cover the assembled
 * DiarizerCheckpoint: the shapes its models accept, and the error text when a file belongs to
 * another model, which errorText captures. The tests keep no shared state; those that read the
 * repository's checkpoint files ask for the paths anew through repositoryFiles.
 */
#include "Platform/ML/CompiledModel.h"
#include "Platform/ML/Diarizer/DiarizerCheckpoint.h"
#include "Platform/ML/Diarizer/EmbeddingCheckpoint.h"
#include "Platform/ML/Diarizer/FilterbankFeatures.h"
#include "Platform/ML/Diarizer/PldaCheckpoint.h"
#include "Platform/ML/Diarizer/SegmentationCheckpoint.h"
#include "Platform/ML/ModelError.h"
#include "Platform/ML/Testing/DiarizerCheckpointFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

using namespace platform;
using testsupport::DiarizerCheckpointFiles;

namespace {

namespace fs = std::filesystem;

DiarizerCheckpoint::Files repositoryFiles() { return DiarizerCheckpoint::Files::inRepository(DiarizerCheckpointFiles::repository()); }

// The largest difference between the two, over the largest magnitude of
// `expected` (at least 1).
double relativeError(std::span<const float> actual, std::span<const float> expected)
{
    // A size mismatch is recorded without stopping, so the loop below stays within the shorter of
    // the two spans.
    EXPECT_EQ(actual.size(), expected.size());
    double difference = 0.0;
    // Starting at 1 makes the error absolute while every expected magnitude is below 1, so
    // near-zero references don't inflate it. With a largest expected magnitude of 20 and a largest
    // difference of 0.001, the result is 0.00005.
    double scale = 1.0;
    for (size_t i = 0; i < std::min(actual.size(), expected.size()); ++i) {
        difference = std::max(difference, std::abs(static_cast<double>(actual[i]) - expected[i]));
        scale = std::max(scale, std::abs(static_cast<double>(expected[i])));
    }
    return difference / scale;
}

MultiArray arrayOf(std::vector<int64_t> shape, const std::vector<float>& values)
{
    return MultiArray::fromValues(std::move(shape), std::span<const float>(values));
}

// Runs one prediction and returns the named output as a flat vector, which callers index by row
// times width plus column. A missing output fails the test but still returns, as an empty vector,
// so a following size check reports it as well.
std::vector<float> output(const CompiledModel& model, const DictionaryFeatureProvider& input, const std::string& name)
{
    const auto result = model.prediction(input);
    const auto array = result.multiArray(name);
    EXPECT_TRUE(array) << name;
    return array ? array->toVector<float>() : std::vector<float>{};
}

// Returns the message of the ModelError that body throws, after checking that its kind is
// invalidModule. Another type of exception passes through to the test framework.
std::string errorText(const std::function<void()>& body)
{
    try {
        body();
    } catch (const ModelError& error) {
        EXPECT_EQ(error.kind(), ModelError::Kind::invalidModule) << error.what();
        return error.what();
    }
    // This text contains none of the fragments the callers search for, so a load that succeeds
    // fails their check instead of passing unnoticed.
    return "nothing thrown";
}

} // namespace

TEST(SegmentationCheckpoint, ComputesTheFiltersAndLogProbabilitiesOfThePyTorchDefinition)
{
    const auto files = repositoryFiles();
    // The filters decide the tone's scores, which the instance norms hide
    // from noise: compared as they are.
    EXPECT_LT(relativeError(SegmentationCheckpoint::filterTaps(files.segmentation), DiarizerCheckpointFiles::expected("sinc.taps")), 1e-6);

    const auto model = SegmentationCheckpoint::load(files.segmentation);
    const auto signals = DiarizerCheckpointFiles::signalNames();
    const auto n = static_cast<int64_t>(signals.size());
    std::vector<float> audio;
    // Signals are appended in the order of signalNames, so signal s becomes row s of the batch and
    // the scores can be cut apart by the same index.
    for (const auto& signal : signals) {
        const auto samples = DiarizerCheckpointFiles::audio(signal);
        audio.insert(audio.end(), samples.begin(), samples.end());
    }
    const auto scores = output(model, DictionaryFeatureProvider{{"audio", arrayOf({n, 1, 160000}, audio)}}, "segments");
    const auto expected = DiarizerCheckpointFiles::expected("segmentation.logprobs");
    // Fatal, because the subspans taken below would run past the end of a shorter result.
    ASSERT_EQ(scores.size(), static_cast<size_t>(n * 589 * 7));
    // One window gives 589 rows of 7 scores, 4123 values, so the second signal's scores start at
    // offset 4123.
    const size_t window = 589 * 7;
    for (size_t s = 0; s < signals.size(); ++s) {
        SCOPED_TRACE(signals[s]);
        // A pure tone leaves channels near the norms' epsilon, where float32
        // kernels of another order part further.
        const double tolerance = signals[s] == "tone" ? 2e-3 : 2e-4;
        EXPECT_LT(relativeError(std::span<const float>(scores).subspan(s * window, window),
                      std::span<const float>(expected).subspan(s * window, window)),
            tolerance);
    }
    // One window alone gives the same as within the batch.
    const auto first = DiarizerCheckpointFiles::audio(signals.back());
    // The last signal is run alone and compared with the last row of the batch. Both sides come
    // from the same model, so the bound is tighter than those against the reference.
    const auto alone = output(model, DictionaryFeatureProvider{{"audio", arrayOf({1, 1, 160000}, first)}}, "segments");
    EXPECT_LT(relativeError(alone, std::span<const float>(scores).subspan((signals.size() - 1) * window, window)), 1e-5);
}

TEST(FilterbankFeatures, ComputesTheFeaturesOfTheIndependentReference)
{
    const auto model = FilterbankFeatures::make();
    for (const auto& signal : DiarizerCheckpointFiles::signalNames()) {
        SCOPED_TRACE(signal);
        const auto features = output(model, DictionaryFeatureProvider{{"audio", arrayOf({1, 1, 160000}, DiarizerCheckpointFiles::audio(signal))}},
            "fbank_features");
        EXPECT_LT(relativeError(features, DiarizerCheckpointFiles::expected(signal + ".fbank")), 1e-5);
    }
    // The tone's digital silence sits on the log's floor: features there
    // are the floor less the bin's mean, the same in every silent frame.
    const auto tone = output(model, DictionaryFeatureProvider{{"audio", arrayOf({1, 1, 160000}, DiarizerCheckpointFiles::audio("tone"))}},
        "fbank_features");
    // Rows are 80 features wide, so this compares feature 5 of frames 900 and 990, at offsets
    // 72005 and 79205 of the 79840 values. The comparison is exact: one changed bit between the
    // two silent frames fails it.
    EXPECT_EQ(tone[900 * 80 + 5], tone[990 * 80 + 5]);
}

TEST(EmbeddingCheckpoint, ComputesTheMaskedEmbeddingsOfThePyTorchDefinition)
{
    const auto files = repositoryFiles();
    const auto model = EmbeddingCheckpoint::load(files.embedding);
    const auto fbank = FilterbankFeatures::make();
    // Three masks of 589 weights, laid end to end. All three are applied to the same window of
    // features, giving three embeddings of 256 values.
    const auto masks = DiarizerCheckpointFiles::expected("masks.weights");
    for (const auto& signal : DiarizerCheckpointFiles::signalNames()) {
        SCOPED_TRACE(signal);
        const auto expected = DiarizerCheckpointFiles::expected(signal + ".embedding");
        // From the script's own features, then from ours.
        const auto features = DiarizerCheckpointFiles::expected(signal + ".fbank");
        // Starting from the reference features keeps an error in the filterbank out of this
        // comparison. If this check passes and the chained one below fails, the difference enters
        // with our own features.
        const auto embeddings = output(model,
            DictionaryFeatureProvider{{"fbank_features", arrayOf({1, 998, 80}, features)}, {"weights", arrayOf({3, 589}, masks)}}, "embedding");
        EXPECT_LT(relativeError(embeddings, expected), 1e-4);
        const auto ours = fbank.prediction(DictionaryFeatureProvider{{"audio", arrayOf({1, 1, 160000}, DiarizerCheckpointFiles::audio(signal))}});
        // The filterbank's output array is handed over as it is, without going through arrayOf, so
        // this also shows that its shape fits the embedding's input.
        const auto chained = output(model, DictionaryFeatureProvider{{"fbank_features", *ours.multiArray("fbank_features")},
                                               {"weights", arrayOf({3, 589}, masks)}},
            "embedding");
        EXPECT_LT(relativeError(chained, expected), 1e-4);
        // A mask alone gives its row of the batch.
        const std::vector<float> second(masks.begin() + 589, masks.begin() + 2 * 589);
        // The second mask occupies values 589 to 1177 of masks, and its embedding is values 256 to
        // 511 of the batch result. Picking a row other than the first would expose a model that
        // mixes up or merges the rows.
        const auto single = output(model,
            DictionaryFeatureProvider{{"fbank_features", arrayOf({1, 998, 80}, features)}, {"weights", arrayOf({1, 589}, second)}}, "embedding");
        EXPECT_LT(relativeError(single, std::span<const float>(embeddings).subspan(256, 256)), 1e-5);
    }
}

TEST(PldaCheckpoint, ProjectsAsTheReferenceEigenproblemDoesUpToEachDimensionsSign)
{
    const auto files = repositoryFiles();
    const auto plda = PldaCheckpoint::load(files.transform, files.plda);
    const auto expectedPsi = DiarizerCheckpointFiles::expectedDoubles("plda.psi");
    ASSERT_EQ(plda.psi.size(), 128u);
    // The tolerance scales with each value and has no floor, unlike relativeError: an expected 0.5
    // allows a difference of 5e-10.
    for (size_t i = 0; i < 128; ++i)
        EXPECT_NEAR(plda.psi[i], expectedPsi[i], 1e-9 * std::abs(expectedPsi[i])) << i;
    // Read from the back, the values must not decrease, which means psi itself runs from largest
    // to smallest; equal neighbours are allowed.
    EXPECT_TRUE(std::is_sorted(plda.psi.rbegin(), plda.psi.rend()));

    const auto embeddings = DiarizerCheckpointFiles::expected("plda.embeddings");
    const auto rows = static_cast<int64_t>(embeddings.size() / 256);
    const auto rho = output(plda.model, DictionaryFeatureProvider{{"embeddings", arrayOf({rows, 256}, embeddings)}}, "rho");
    const auto expected = DiarizerCheckpointFiles::expected("plda.rho");
    ASSERT_EQ(rho.size(), expected.size());
    // An eigenvector's sign is the solver's choice; VBx does not see it.
    for (size_t d = 0; d < 128; ++d) {
        // One sign is chosen for the whole dimension, from the first row whose expected value is
        // clearly away from zero, since the sign of a tiny value could be rounding. If that row
        // expects -2.0 and rho holds 2.0, the sign is -1.
        double sign = 0.0;
        for (int64_t r = 0; r < rows && sign == 0.0; ++r)
            if (std::abs(expected[r * 128 + d]) > 1e-3)
                sign = (rho[r * 128 + d] > 0) == (expected[r * 128 + d] > 0) ? 1.0 : -1.0;
        // Every row is then held to that one sign, so a column that flips partway through fails.
        // The tolerance is 1e-4, growing with expected magnitudes above 1.
        for (int64_t r = 0; r < rows; ++r)
            EXPECT_NEAR(sign * rho[r * 128 + d], expected[r * 128 + d], 1e-4 * std::max(1.0F, std::abs(expected[r * 128 + d])))
                << "row " << r << ", dimension " << d;
    }
}

TEST(DiarizerCheckpoint, GivesTheModelsTheOfflineDiarizerLooksFor)
{
    const auto files = repositoryFiles();
    ASSERT_TRUE(files.present());
    const auto models = DiarizerCheckpoint::load(files);
    // One row of the table below: an input or output of a model, with a shape its constraint must
    // accept and one it must refuse.
    struct Feature {
        const CompiledModel* model;
        bool input;
        const char* name;
        std::vector<int64_t> allowed;
        std::vector<int64_t> refused;
    };
    // Each pair brackets a limit. Segmentation takes a batch of 32 but not 33, the filterbank
    // takes a single window, and the embedding takes 32 masks yet one set of features.
    const Feature features[] = {
        {&models.segmentation, true, "audio", {32, 1, 160000}, {33, 1, 160000}},
        {&models.segmentation, false, "segments", {32, 589, 7}, {1, 589, 9}},
        {&models.fbank, true, "audio", {1, 1, 160000}, {2, 1, 160000}},
        {&models.fbank, false, "fbank_features", {1, 998, 80}, {1, 1000, 80}},
        {&models.embedding, true, "fbank_features", {1, 998, 80}, {2, 998, 80}},
        {&models.embedding, true, "weights", {32, 589}, {1, 125}},
        {&models.embedding, false, "embedding", {3, 256}, {3, 128}},
        {&models.pldaRho, true, "embeddings", {32, 256}, {1, 128}},
        {&models.pldaRho, false, "rho", {32, 128}, {32, 256}},
    };
    for (const auto& feature : features) {
        SCOPED_TRACE(feature.name);
        const auto& description = feature.model->modelDescription();
        const auto* found = feature.input ? description.input(feature.name) : description.output(feature.name);
        // Fatal, because the checks that follow dereference both the description and its
        // constraint.
        ASSERT_TRUE(found && found->multiArrayConstraint);
        EXPECT_EQ(found->multiArrayConstraint->dataType, MultiArrayDataType::float32);
        EXPECT_TRUE(found->multiArrayConstraint->allows(feature.allowed));
        EXPECT_FALSE(found->multiArrayConstraint->allows(feature.refused));
    }
    // The runtime's checks of a loaded model's inputs stand before the computation.
    const auto refusal = [&](const DictionaryFeatureProvider& input) {
        try {
            models.pldaRho.prediction(input);
        } catch (const ModelError& error) {
            return error.kind();
        }
        // Stands for no error at all; it differs from both kinds expected below, so an accepted
        // input fails the comparison.
        return ModelError::Kind::modelNotFound;
    };
    // 2 by 128 holds the same 256 values as a valid 1 by 256 row, so the shape is refused although
    // the count would fit.
    EXPECT_EQ(refusal(DictionaryFeatureProvider{{"embeddings", arrayOf({2, 128}, std::vector<float>(256, 1.0F))}}),
        ModelError::Kind::inputShapeMismatch);
    EXPECT_EQ(refusal(DictionaryFeatureProvider{{"weights", arrayOf({1, 256}, std::vector<float>(256, 1.0F))}}), ModelError::Kind::missingInput);
    EXPECT_EQ(models.fbank.configuration().computeUnits, ComputeUnits::cpuOnly);
    EXPECT_EQ(models.pldaPsi.size(), 128u);
    // Frozen for inference like a loaded model: the same answers.
    const auto optimized = models.embedding.optimizedForInference();
    EXPECT_TRUE(optimized.configuration().optimizesForInference);
    const DictionaryFeatureProvider input{{"fbank_features", arrayOf({1, 998, 80}, DiarizerCheckpointFiles::expected("noise.fbank"))},
        {"weights", arrayOf({1, 589}, std::vector<float>(589, 1.0F))}};
    // Compared for exact equality, with no tolerance: optimizing must not change a single value.
    EXPECT_EQ(output(optimized, input, "embedding"), output(models.embedding, input, "embedding"));
}

TEST(DiarizerCheckpoint, NamesWhatAFileOfAnotherModelLacks)
{
    const auto files = repositoryFiles();
    const auto plain = DiarizerCheckpointFiles::readers() / "plain.bin";
    const auto stored = DiarizerCheckpointFiles::readers() / "stored.npz";
    EXPECT_NE(errorText([&] { SegmentationCheckpoint::load(plain); }).find("has no tensor sincnet.wav_norm1d.weight"), std::string::npos);
    EXPECT_NE(errorText([&] { EmbeddingCheckpoint::load(plain); }).find("has no tensor resnet.conv1.weight"), std::string::npos);
    // Here and in the next check a genuine checkpoint is given to the other model's loader, so the
    // failure comes from a missing tensor in a readable file.
    EXPECT_NE(errorText([&] { EmbeddingCheckpoint::load(files.segmentation); }).find("has no tensor resnet.conv1.weight"), std::string::npos);
    EXPECT_NE(errorText([&] { SegmentationCheckpoint::load(files.embedding); }).find("has no tensor sincnet.wav_norm1d.weight"),
        std::string::npos);
    EXPECT_NE(errorText([&] { PldaCheckpoint::load(stored, files.plda); }).find("has no array mean1"), std::string::npos);
    // The first argument is the right file, so loading gets past it and the complaint concerns the
    // second.
    EXPECT_NE(errorText([&] { PldaCheckpoint::load(files.transform, files.transform); }).find("has no array tr"), std::string::npos);

    // A PLDA sound on its own, for embeddings of another width.
    auto narrow = files;
    narrow.transform = DiarizerCheckpointFiles::readers() / "hostile" / "plda-narrow" / "xvec_transform.npz";
    narrow.plda = DiarizerCheckpointFiles::readers() / "hostile" / "plda-narrow" / "plda.npz";
    // Shows that the pair loads by itself, so the refusal below comes from comparing its 192
    // values with the embedding's 256, a check made when DiarizerCheckpoint brings the models
    // together.
    EXPECT_NO_THROW(PldaCheckpoint::load(narrow.transform, narrow.plda));
    EXPECT_NE(errorText([&] { DiarizerCheckpoint::load(narrow); })
                  .find(narrow.transform.string() + " holds a PLDA for embeddings of 192 values, but the speaker embedding "
                      + files.embedding.string() + " gives 256"),
        std::string::npos);
}
