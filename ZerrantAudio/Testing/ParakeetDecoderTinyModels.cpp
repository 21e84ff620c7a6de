/*
 * Writes a prediction network and a joint network whose outputs follow a script, and builds the
 * encoder tensors that step through it. The encoder's channel 0 picks a script row, and the
 * prediction network's channel 0 carries the last token fed, from which the joint finds its place
 * in that row. The joint therefore keeps no state of its own: progress through a row lives
 * entirely in what the decoding loop feeds back. The script is baked into the joint as a parameter
 * table, so a new script needs a new model.
 */
#include "ZerrantAudio/Testing/ParakeetDecoderTinyModels.h"

#include "ZerrantAudio/Testing/DiarizerBandKernels.h"

#include "Platform/ML/Testing/TinyModel.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace zerrant::testsupport::ParakeetDecoderTinyModels {

namespace fs = std::filesystem;
using DiarizerBandKernels::replaced;
using platform::FeatureDescription;
using platform::MultiArray;
using platform::MultiArrayDataType;

namespace {

// Thirteen columns: the blank's duration first, then token, duration, probability and alternative
// for each of three slots. The joint's program repeats this arithmetic as 1 + 4 * j to 4 + 4 * j,
// so both change together.
constexpr int64_t rowWidth = 1 + 4 * static_cast<int64_t>(tokensPerFrame);

MultiArray scriptTable(const std::vector<ScriptedFrame>& script)
{
    // At least one row exists even for an empty script, because the joint clamps its row index to
    // rows - 1 and then reads that row.
    const auto rows = static_cast<int64_t>(std::max<size_t>(script.size(), 1));
    // Slots without a token keep -1, which the joint tests for to tell an unused slot from a real
    // id. Token ids must therefore not be negative.
    std::vector<float> values(static_cast<size_t>(rows * rowWidth), -1.0f);
    for (size_t r = 0; r < script.size(); ++r) {
        const auto& frame = script[r];
        if (frame.tokens.size() > tokensPerFrame)
            throw std::invalid_argument("a scripted frame holds at most three tokens");
        float* row = values.data() + r * rowWidth;
        // Ids and durations travel as float32, which holds whole numbers exactly up to 2^24, so
        // the joint can compare ids for equality.
        row[0] = static_cast<float>(frame.blankDurationBin);
        for (size_t j = 0; j < frame.tokens.size(); ++j) {
            const auto& token = frame.tokens[j];
            row[1 + 4 * j] = static_cast<float>(token.token);
            row[2 + 4 * j] = static_cast<float>(token.durationBin);
            row[3 + 4 * j] = token.probability;
            row[4 + 4 * j] = static_cast<float>(token.alternative);
        }
    }
    if (script.empty())
        values[0] = 1;
    return MultiArray::fromValues({rows, rowWidth}, values);
}

} // namespace

fs::path writePredictionNetwork(const fs::path& folder, int64_t layers, PredictorLayout layout, std::string_view fileName)
{
    platform::testsupport::TinyModel model;
    // The token goes in front of the ramp, so it lands in channel 0, where the joint looks for it.
    // Multiplying c_in by zero and adding the token spreads that one value over the whole state
    // shape, whatever the number of layers.
    model.source = replaced(R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    token = inputs["targets"].float().reshape(1, 1, 1)
    projection = torch.cat([token, self.ramp], 1)
    return {"%NAME%": %PROJECTION%, "h_out": inputs["h_in"] + 1.0, "c_out": inputs["c_in"] * 0.0 + token}
)",
        "%PROJECTION%", layout == PredictorLayout::channelsLast ? "projection.permute(0, 2, 1)" : "projection");
    // The name changes in both the program and the description, so the model stays consistent in
    // itself and only a caller asking for "decoder" misses it.
    const std::string projectionName = layout == PredictorLayout::missingProjection ? "projection" : "decoder";
    model.source = replaced(model.source, "%NAME%", projectionName);
    // 639 values, 1 to 639; with the token in front, index i of the projection holds i.
    std::vector<float> ramp(predictorSize - 1);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<float>(i + 1);
    model.parameters = {{"ramp", MultiArray::fromValues({1, predictorSize - 1, 1}, ramp)}};
    const std::vector<int64_t> stateShape{layers, 1, predictorSize};
    model.description.inputs = {
        FeatureDescription::multiArray("targets", MultiArrayDataType::int32, {1, 1}),
        FeatureDescription::multiArray("target_length", MultiArrayDataType::int32, {1}),
        FeatureDescription::multiArray("h_in", MultiArrayDataType::float32, stateShape),
        FeatureDescription::multiArray("c_in", MultiArrayDataType::float32, stateShape),
    };
    // Follows the permute chosen above, which turns [1, 640, 1] into [1, 1, 640].
    const std::vector<int64_t> projectionShape = layout == PredictorLayout::channelsLast ? std::vector<int64_t>{1, 1, predictorSize}
                                                                                         : std::vector<int64_t>{1, predictorSize, 1};
    model.description.outputs = {
        FeatureDescription::multiArray(projectionName, MultiArrayDataType::float32, projectionShape),
        FeatureDescription::multiArray("h_out", MultiArrayDataType::float32, stateShape),
        FeatureDescription::multiArray("c_out", MultiArrayDataType::float32, stateShape),
    };
    return model.write(folder / fileName);
}

fs::path writeJoint(const fs::path& folder, const std::vector<ScriptedFrame>& script, Joint variant, int64_t encoderHiddenSize,
    int64_t blankId, std::string_view fileName)
{
    // For a row with tokens 10 and 11, feeding an unrelated id gives 10, feeding 10 gives 11, and
    // feeding 11 reaches an unused slot and gives a blank with the row's own duration. The search
    // does not stop at the first match: in a row 5, 7, 5, feeding 5 matches the last slot, so a
    // blank follows and 7 never comes out. The check against the slot count must come before the
    // row is read, as slot 3 would start at column 13, past the end. Levels beyond the script stay
    // on its last row.
    std::string source = R"(
def forward(self, inputs: Dict[str, Tensor]) -> Dict[str, Tensor]:
    level = inputs["encoder_step"][0, 0, 0]
    fed = inputs["decoder_step"][0, 0, 0]
    rows = self.table.size(0)
    r = int(torch.clamp(torch.round(level), 0.0, float(rows - 1)))
    row = self.table[r]
    following = 0
    for j in range(%SLOTS%):
        if bool(row[1 + 4 * j] >= 0.0) and (bool(row[1 + 4 * j] == fed) or bool(row[4 + 4 * j] == fed)):
            following = j + 1
    token = torch.zeros([1, 1, 1]) + %BLANK%
    alternative = torch.zeros([1, 1, 1]) + %BLANK%
    probability = torch.ones([1, 1, 1])
    duration = torch.zeros([1, 1, 1]) + row[0]
    if following < %SLOTS%:
        if bool(row[1 + 4 * following] >= 0.0):
            token = torch.zeros([1, 1, 1]) + row[1 + 4 * following]
            duration = torch.zeros([1, 1, 1]) + row[2 + 4 * following]
            probability = torch.zeros([1, 1, 1]) + row[3 + 4 * following]
            if bool(row[4 + 4 * following] >= 0.0):
                alternative = torch.zeros([1, 1, 1]) + row[4 + 4 * following]
    ids = torch.cat([token, alternative], 2)
    logits = torch.cat([torch.zeros([1, 1, 1]) + 3.0, torch.zeros([1, 1, 1]) + 1.0], 2)
    return {"token_id": token, "token_prob": %PROBABILITY%, "duration": duration, "top_k_ids": %IDS%, "top_k_logits": %LOGITS%}
)";
    std::string probability = "probability";
    std::string ids = "ids";
    std::string logits = "logits";
    std::vector<int64_t> idShape{1, 1, 2};
    std::vector<int64_t> logitShape{1, 1, 2};
    std::vector<int64_t> probabilityShape{1, 1, 1};
    auto idType = MultiArrayDataType::int32;
    // These variants change the returned expression and the declared shape together: 2 + 2 + 1 ids
    // against 2 + 2 logits.
    if (variant == Joint::unequalTopK) {
        ids = "torch.cat([ids, ids, token], 2)";
        logits = "torch.cat([logits, logits], 2)";
        idShape = {1, 1, 5};
        logitShape = {1, 1, 4};
    } else if (variant == Joint::twoProbabilities) {
        probability = "torch.cat([probability, probability], 2)";
        probabilityShape = {1, 1, 2};
    } else if (variant == Joint::float32TopKIds) {
        idType = MultiArrayDataType::float32;
    }
    platform::testsupport::TinyModel model;
    // The ".0" makes the blank id a float literal, like the table values it stands in for.
    model.source = replaced(replaced(replaced(replaced(replaced(source, "%SLOTS%", std::to_string(tokensPerFrame)), "%BLANK%",
                                                  std::to_string(blankId) + ".0"),
                                         "%PROBABILITY%", probability),
                                "%IDS%", ids),
        "%LOGITS%", logits);
    model.parameters = {{"table", scriptTable(script)}};
    model.description.inputs = {
        FeatureDescription::multiArray("encoder_step", MultiArrayDataType::float32, {1, encoderHiddenSize, 1}),
        FeatureDescription::multiArray("decoder_step", MultiArrayDataType::float32, {1, predictorSize, 1}),
    };
    // The program returns all five entries in every variant. Leaving one out of the description is
    // what makes it missing, so the order and conditions here define the variant.
    auto& outputs = model.description.outputs;
    if (variant != Joint::missingTokenId)
        outputs.push_back(FeatureDescription::multiArray("token_id",
            variant == Joint::float32TokenId ? MultiArrayDataType::float32 : MultiArrayDataType::int32, {1, 1, 1}));
    if (variant != Joint::missingTokenProb)
        outputs.push_back(FeatureDescription::multiArray("token_prob", MultiArrayDataType::float32, probabilityShape));
    if (variant != Joint::missingDuration)
        outputs.push_back(FeatureDescription::multiArray("duration", MultiArrayDataType::int32, {1, 1, 1}));
    if (variant != Joint::noTopK)
        outputs.push_back(FeatureDescription::multiArray("top_k_ids", idType, idShape));
    if (variant != Joint::noTopK && variant != Joint::unpairedTopK)
        outputs.push_back(FeatureDescription::multiArray("top_k_logits", MultiArrayDataType::float32, logitShape));
    return model.write(folder / fileName);
}

std::vector<ScriptedFrame> spelled(std::span<const int64_t> tokens, int64_t frames, int64_t firstFrame, int64_t spacing)
{
    // Starts with blank rows of default duration; tokens are then dropped in. `frames` must not be
    // negative, since it becomes an unsigned size.
    std::vector<ScriptedFrame> script(static_cast<size_t>(frames));
    for (size_t i = 0; i < tokens.size(); ++i) {
        // Three tokens with the defaults land on frames 1, 3 and 5, so the script needs at least
        // six frames.
        const int64_t frame = firstFrame + static_cast<int64_t>(i) * spacing;
        if (frame < 0 || frame >= frames)
            throw std::invalid_argument("token " + std::to_string(i) + " falls outside the script's frames");
        // Replaces the row's tokens, so with a spacing of 0 just the last token would remain.
        script[static_cast<size_t>(frame)].tokens = {{tokens[i], 1}};
    }
    return script;
}

MultiArray encoderOutput(std::span<const float> levels, EncoderLayout layout, int64_t encoderHiddenSize)
{
    const auto frames = static_cast<int64_t>(levels.size());
    MultiArray array(layout == EncoderLayout::hiddenFirst ? std::vector<int64_t>{1, encoderHiddenSize, frames}
                                                          : std::vector<int64_t>{1, frames, encoderHiddenSize},
        MultiArrayDataType::float32);
    // A decoder that reads the wrong channel gets -1, which the joint clamps to row 0, so a
    // mixed-up layout shows as the wrong tokens instead of passing unnoticed.
    array.fill(-1);
    for (int64_t t = 0; t < frames; ++t) {
        // The level always sits in hidden channel 0; only the position of the time index changes
        // between the layouts.
        if (layout == EncoderLayout::hiddenFirst)
            array.setValue({0, 0, t}, levels[static_cast<size_t>(t)]);
        else
            array.setValue({0, t, 0}, levels[static_cast<size_t>(t)]);
    }
    return array;
}

MultiArray scriptedEncoderOutput(int64_t frames, EncoderLayout layout, int64_t encoderHiddenSize)
{
    // Whole-number levels survive the joint's rounding unchanged, so frame and row numbers
    // coincide as long as the script has that many rows.
    std::vector<float> levels(static_cast<size_t>(frames));
    for (size_t t = 0; t < levels.size(); ++t)
        levels[t] = static_cast<float>(t);
    return encoderOutput(levels, layout, encoderHiddenSize);
}

} // namespace zerrant::testsupport::ParakeetDecoderTinyModels
