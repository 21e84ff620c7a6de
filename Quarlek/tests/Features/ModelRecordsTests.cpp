/*
 * Checks the types that carry arrays into and out of the Whisper models, and the stage object that
 * loads a model. Records are built from constant arrays with mostly distinct fills, so a reset or
 * lookup that touches the wrong array shows up as a wrong number. The loading test writes a small
 * working model to a temporary folder and follows it through prewarm, load, prediction, a failed
 * load and unload.
 */
#include "Quarlek/Features/AudioEncoderInput.h"
#include "Quarlek/Features/AudioEncoderOutput.h"
#include "Quarlek/Features/MelSpectrogramInput.h"
#include "Quarlek/Features/MelSpectrogramOutput.h"
#include "Quarlek/Features/TextDecoderInput.h"
#include "Quarlek/Features/TextDecoderOutput.h"
#include "Quarlek/Models/WhisperMLModel.h"
#include "Quarlek/Records/DecodingInputs.h"
#include "Quarlek/Records/DecodingResult.h"

#include "Platform/Files/TemporaryFolder.h"
#include "Platform/ML/DictionaryFeatureProvider.h"
#include "Platform/ML/ModelError.h"
#include "Platform/ML/Testing/TinyModel.h"

#include <gtest/gtest.h>

using namespace quarlek;
using platform::MultiArray;
using platform::MultiArrayDataType;

namespace {

MultiArray filled(std::vector<int64_t> shape, float value)
{
    MultiArray array(std::move(shape), MultiArrayDataType::float32);
    array.fill(value);
    return array;
}

// The fills act as markers. 0.5 in both masks is none of the values reset writes (0, 1, -10000),
// so an element it skips is caught, while 7, 3 and 9 mark arrays it must leave alone and 5 a cache
// length it must clear.
DecodingInputs decodingInputs(int64_t positions)
{
    return DecodingInputs({50258}, filled({1}, 7), filled({1}, 5), filled({2, positions}, 3),
        filled({2, positions}, 3), filled({positions}, 9), filled({positions}, 0.5f),
        filled({positions}, 0.5f));
}

// The model doubles its input, so a prediction can be checked by hand. The feature names must
// equal the ones MelSpectrogramInput and MelSpectrogramOutput use, since the loading test runs the
// model through those types.
std::filesystem::path writeMelModel(const std::filesystem::path& folder)
{
    platform::testsupport::TinyModel model;
    model.source = R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    return {"melspectrogram_features": inputs["audio"] * 2.0}
)";
    model.description.inputs = {
        platform::FeatureDescription::multiArray("audio", MultiArrayDataType::float32, {4})};
    model.description.outputs = {
        platform::FeatureDescription::multiArray("melspectrogram_features", MultiArrayDataType::float32, {4})};
    return model.write(folder / "MelSpectrogram.mlmodelc");
}

} // namespace

TEST(DecodingInputs, ResetHidesEveryPositionOfTheLastWindowWhateverTheContext)
{
    // A context shorter than the masks must not leave a stale position
    // visible; a longer one (or none) must not write past them.
    for (int64_t context : {224, 1, 10, 0, 225, 500}) {
        // With 12 positions, contexts 224, 225 and 500 all overrun the masks; with 224 positions
        // only 225 and 500 do, and 224 fits exactly.
        for (int64_t positions : {224, 12}) {
            auto inputs = decodingInputs(positions);
            inputs.reset(context);
            EXPECT_EQ(inputs.cacheLength.value(0), 0);
            // Position 0 stays visible (0 in the padding mask) and is the one slot marked in the
            // update mask; the loop below expects the reverse everywhere else.
            EXPECT_EQ(inputs.decoderKeyPaddingMask.value(0), 0);
            EXPECT_EQ(inputs.kvCacheUpdateMask.value(0), 1);
            for (int64_t p = 1; p < positions; ++p) {
                ASSERT_EQ(inputs.decoderKeyPaddingMask.value(p), -10000) << context << " " << p;
                ASSERT_EQ(inputs.kvCacheUpdateMask.value(p), 0) << context << " " << p;
            }
            EXPECT_EQ(inputs.keyCache.value(0), 3) << "the caches stay";
            EXPECT_EQ(inputs.alignmentWeights.value(positions - 1), 9);
            EXPECT_EQ(inputs.inputIds.value(0), 7);
            EXPECT_EQ(inputs.initialPrompt, std::vector<int64_t>{50258});
        }
    }
}

TEST(DecodingResult, EmptyResults)
{
    const auto empty = DecodingResult::emptyResults();
    EXPECT_TRUE(empty.language.empty());
    EXPECT_TRUE(empty.languageProbs.empty());
    EXPECT_TRUE(empty.tokens.empty());
    EXPECT_TRUE(empty.tokenLogProbs.empty());
    EXPECT_TRUE(empty.text.empty());
    EXPECT_EQ(empty.avgLogProb, 0);
    EXPECT_EQ(empty.noSpeechProb, 0);
    EXPECT_EQ(empty.temperature, 0);
    EXPECT_EQ(empty.compressionRatio, 0);
    EXPECT_FALSE(empty.cache);
    EXPECT_FALSE(empty.timings);
    EXPECT_FALSE(empty.fallback);
}

TEST(WhisperMLModel, LoadPrewarmAndUnload)
{
    platform::TemporaryFolder folder;
    const auto path = writeMelModel(folder.path());
    WhisperMLModel stage;
    EXPECT_EQ(stage.modelState(), ModelState::unloaded);

    // The true argument asks for a prewarm: the state is back at unloaded when the call returns,
    // so a second, ordinary load is needed before predicting.
    stage.loadModel(path, platform::ComputeUnits::cpuAndGPU, true);
    EXPECT_EQ(stage.modelState(), ModelState::unloaded) << "a prewarm load keeps nothing";

    stage.loadModel(path, platform::ComputeUnits::cpuAndGPU);
    ASSERT_EQ(stage.modelState(), ModelState::loaded);
    EXPECT_EQ(stage.model->configuration().computeUnits, platform::ComputeUnits::cpuAndGPU);

    // The stage's input and output names are the model's.
    const auto result = stage.model->prediction(MelSpectrogramInput(MultiArray::fromValues({4}, std::vector<float>{1, 2, 3, 4})));
    const MelSpectrogramOutput output(std::make_shared<platform::DictionaryFeatureProvider>(result));
    ASSERT_TRUE(output.melspectrogramFeatures());
    EXPECT_EQ(output.melspectrogramFeatures()->toVector<float>(), (std::vector<float>{2, 4, 6, 8}));
    EXPECT_EQ(output.melspectrogram_featuresShapedArray()->dataType(), MultiArrayDataType::float16);

    // Runs while a model is loaded on purpose: starting from unloaded, a failure could not show
    // whether the earlier model survives.
    EXPECT_THROW(stage.loadModel(folder / "Missing.mlmodelc", platform::ComputeUnits::cpuOnly), platform::ModelError);
    EXPECT_EQ(stage.modelState(), ModelState::loaded) << "a failed load keeps the model";
    stage.unloadModel();
    EXPECT_EQ(stage.modelState(), ModelState::unloaded);
}

TEST(ModelFeatures, InputsNameTheirArrays)
{
    const MelSpectrogramInput mel(filled({4}, 1));
    EXPECT_EQ(mel.featureNames(), std::vector<std::string>{"audio"});
    EXPECT_FALSE(mel.featureValue("melspectrogram_features"));
    // Identity, not equality: the lookup must return the very array that was passed in, not a copy
    // with equal contents.
    EXPECT_TRUE(mel.multiArray("audio")->isSameArray(mel.audio));

    const AudioEncoderInput encoder(filled({4}, 1));
    EXPECT_EQ(encoder.featureNames(), std::vector<std::string>{"melspectrogram_features"});
    EXPECT_FALSE(encoder.featureValue("audio"));

    // Fills 1 to 7 follow the argument order, so a swapped name shows as a wrong number: input_ids
    // reads 1 and decoder_key_padding_mask reads 7.
    TextDecoderInput decoder(filled({1}, 1), filled({1}, 2), filled({2}, 3), filled({2}, 4), filled({2}, 5),
        filled({2}, 6), filled({2}, 7));
    EXPECT_EQ(decoder.featureNames().size(), 7u);
    const auto replacement = filled({2}, 42);
    // Lookups must read the field at call time; a name table filled in the constructor would still
    // return the array of sixes.
    decoder.kv_cache_update_mask = replacement;
    EXPECT_TRUE(decoder.multiArray("kv_cache_update_mask")->isSameArray(replacement));
    EXPECT_EQ(decoder.multiArray("decoder_key_padding_mask")->value(0), 7);
    EXPECT_EQ(decoder.multiArray("input_ids")->value(0), 1);
    EXPECT_FALSE(decoder.featureValue("logits"));
}

TEST(ModelFeatures, DecoderOutputsAndTheOptionalAlignmentWeights)
{
    // Three arguments leave the alignment weights out, so their name is missing from featureNames
    // and both accessors come back empty.
    const TextDecoderOutput built(filled({3}, 1), filled({2}, 2), filled({2}, 3));
    EXPECT_EQ(built.featureNames(), (std::vector<std::string>{"logits", "key_cache_updates", "value_cache_updates"}));
    EXPECT_FALSE(built.alignment_heads_weights());
    EXPECT_FALSE(built.alignment_heads_weightsShapedArray());
    EXPECT_EQ(built.logits()->value(2), 1);
    EXPECT_EQ(built.value_cache_updatesShapedArray()->dataType(), MultiArrayDataType::float16);

    // 0.25 is exact in binary, so the later comparison with a double needs no tolerance.
    auto prediction = std::make_shared<platform::DictionaryFeatureProvider>(platform::DictionaryFeatureProvider{
        {"logits", filled({3}, 1)}, {"alignment_heads_weights", filled({4}, 0.25f)}});
    const TextDecoderOutput read(prediction);
    ASSERT_TRUE(read.alignment_heads_weights());
    EXPECT_EQ(read.alignment_heads_weights()->value(3), 0.25);
    EXPECT_FALSE(read.key_cache_updates()) << "a model that lacks a required output gives nothing";

    const AudioEncoderOutput encoder(filled({2}, 5));
    EXPECT_EQ(encoder.featureNames(), std::vector<std::string>{"encoder_output_embeds"});
    EXPECT_EQ(encoder.encoder_output_embeds()->value(1), 5);
}
