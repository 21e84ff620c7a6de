/*
 * Builds a small decoder model for tests by joining pieces of Python source with parameter tables
 * and a matching description. The model picks its token from a table by position and checks the
 * cache and masks it receives, so a mistake in the caller's cache handling shows up as the fault
 * token in the decoded output. Optional pieces of source, their parameters and their outputs hang
 * on the same conditions and must change together.
 */
#include "Quarlek/Testing/DecoderTestModel.h"

#include "Quarlek/Testing/WhisperTestTokenizer.h"

#include "Platform/ML/Testing/TinyModel.h"

#include <string>

namespace quarlek::testsupport {
namespace {

using platform::FeatureDescription;
using platform::MultiArray;
using Type = platform::MultiArrayDataType;

// Makes a one-dimensional table of exactly `size` entries: missing values become `fill` and
// surplus ones are dropped. Token ids stay exact, as a float holds whole numbers up to 2^24.
MultiArray table(const std::vector<int64_t>& values, int64_t size, float fill)
{
    std::vector<float> floats(size_t(size), fill);
    for (size_t i = 0; i < values.size() && i < floats.size(); ++i)
        floats[i] = float(values[i]);
    return MultiArray::fromValues({size}, floats);
}

} // namespace

std::filesystem::path DecoderTestModel::write(const std::filesystem::path& folder) const
{
    const auto vocabulary = std::to_string(kWhisperVocabularySize);
    platform::testsupport::TinyModel model;
    // Each mismatch adds to `faults`, which stays 0 only for a correct cache. At p = 3 the mask
    // must show four positions, three of them earlier. The fed token is rebuilt from two channels:
    // 196 * 256 + 83 = 50259. Only positions before p are compared, so a token fed at one step is
    // checked from the next step on.
    model.source = R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    token = inputs["input_ids"].float()[0]
    p = int(inputs["cache_length"][0])
    key = inputs["key_cache"][0, :, 0, :]
    value = inputs["value_cache"][0, :, 0, :]
    visible = (inputs["decoder_key_padding_mask"][0] == 0.0).float()
    hidden = (inputs["decoder_key_padding_mask"][0] == -10000.0).float()
    current = inputs["kv_cache_update_mask"][0].float()
    positions = torch.arange(visible.shape[0]).float()
    earlier = (positions < p).float()
    care = earlier * (self.expected_fed >= 0.0).float()
    fed = key[0] * 256.0 + key[1]
    faults = (visible.sum() - float(p + 1)).abs() + ((visible * earlier).sum() - float(p)).abs()
    faults = faults + (1.0 - visible[p]) + (visible + hidden - 1.0).abs().sum()
    faults = faults + (1.0 - current[p]) + (current.sum() - 1.0).abs()
    faults = faults + ((key[2] - positions - 1.0) * earlier).abs().sum() + ((key[3] - 1.0) * earlier).abs().sum()
    faults = faults + ((value[2] + positions + 1.0) * earlier).abs().sum()
    faults = faults + ((value[0] + key[0]) * earlier).abs().sum() + ((value[1] + key[1]) * earlier).abs().sum()
    faults = faults + ((fed - self.expected_fed) * care).abs().sum()
    target = int(self.script[p])
)";
    // Placed after the normal choice of target and before the fault test, so that a fault
    // overrides the quiet script too.
    if (!quietScript.empty())
        model.source += R"(
    if float(inputs["encoder_output_embeds"][0, 0, 0, 0]) == 0.0:
        target = int(self.quiet_script[p])
)";
    // Channel 3 of the first frame is added to token 50262. The token is split into quotient and
    // remainder because float16 cache entries hold whole numbers exactly only up to 2048. Negated
    // values make swapped key and value caches show up as a fault.
    model.source += R"(
    if float(faults) != 0.0:
        target = )" + std::to_string(faultToken) + R"(
    logits = torch.zeros([1, 1, )" + vocabulary + R"(])
    logits[0, 0, target] = 20.0
    language = inputs["encoder_output_embeds"][0, :, 0, 0]
    logits[0, 0, 50259:50259 + language.shape[0]] += language
    one = token * 0.0 + 1.0
    keys = torch.stack([torch.floor(token / 256.0), torch.remainder(token, 256.0), one * float(p + 1), one])
    keys = keys.reshape([1, 4, 1, 1])
    outputs = {"logits": logits, "key_cache_updates": keys, "value_cache_updates": -keys}
)";
    // One row with a single 1 at the scripted frame; its length follows the encoder output, so
    // `frames` must match that.
    if (withAlignment)
        model.source += R"(
    alignment = torch.zeros([1, inputs["encoder_output_embeds"].shape[3]])
    alignment[0, int(self.align_frames[p])] = 1.0
    outputs["alignment_heads_weights"] = alignment
)";
    model.source += R"(
    return outputs
)";
    // Tables span all cache positions, so any p below cachePositions is a valid index. The -1 fill
    // turns the token check off beyond the end of expectedFed: two entries with 224 positions
    // leave 222 unchecked.
    model.parameters = {
        {"script", table(script, cachePositions, 0)},
        {"expected_fed", table(expectedFed, cachePositions, -1)},
        {"align_frames", table(alignFrames, cachePositions, 0)},
    };
    // The source reads self.quiet_script only under this same condition.
    if (!quietScript.empty())
        model.parameters.push_back({"quiet_script", table(quietScript, cachePositions, 0)});
    model.description = description();
    return model.write(folder / "TextDecoder.mlmodelc");
}

platform::ModelDescription DecoderTestModel::description() const
{
    platform::ModelDescription result;
    // Both caches share this shape; its four channels are the four numbers the source stacks for
    // each step.
    const std::vector<int64_t> cacheShape{1, kEmbedDim, 1, cachePositions};
    result.inputs = {
        FeatureDescription::multiArray("input_ids", Type::int32, {1}),
        FeatureDescription::multiArray("cache_length", Type::int32, {1}),
        FeatureDescription::multiArray("key_cache", Type::float16, cacheShape),
        FeatureDescription::multiArray("value_cache", Type::float16, cacheShape),
        FeatureDescription::multiArray("kv_cache_update_mask", Type::int32, {1, cachePositions}),
        FeatureDescription::multiArray("encoder_output_embeds", Type::float16, {1, embedChannels, 1, frames}),
        FeatureDescription::multiArray("decoder_key_padding_mask", Type::float16, {1, cachePositions}),
    };
    // Names and shapes must agree with the dictionary that the source returns.
    result.outputs = {
        FeatureDescription::multiArray("logits", Type::float32, {1, 1, kWhisperVocabularySize}),
        FeatureDescription::multiArray("key_cache_updates", Type::float16, {1, kEmbedDim, 1, 1}),
        FeatureDescription::multiArray("value_cache_updates", Type::float16, {1, kEmbedDim, 1, 1}),
    };
    // Declared only when the source also fills this output.
    if (withAlignment)
        result.outputs.push_back(
            FeatureDescription::multiArray("alignment_heads_weights", Type::float16, {1, frames}));
    return result;
}

} // namespace quarlek::testsupport
