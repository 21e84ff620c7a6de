/*
 * Checks how a decoder projection is brought into the step layout, how a duration index is looked
 * up, how one joint call returns its results, and how a full TDT decode fails. Small generated
 * models, written to a temporary folder and loaded as CompiledModel, stand for the networks, and a
 * script of frames fixes what the joint emits. Failures are compared by their full message text,
 * so rewording an error in the decoder means changing the tables here too.
 */
#include "ZerrantAudio/ASR/Parakeet/TdtDecoderV3.h"
#include "ZerrantAudio/ASR/Parakeet/TdtModelInference.h"
#include "ZerrantAudio/Shared/ASRError.h"
#include "ZerrantAudio/Testing/ParakeetDecoderTinyModels.h"

#include "Platform/Files/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zerrant {
namespace {

namespace parakeetTiny = testsupport::ParakeetDecoderTinyModels;
using platform::CompiledModel;
using platform::MultiArray;
using platform::MultiArrayDataType;

TEST(TdtModelInference, ProjectionsOfEitherLayoutFillTheStepAndOthersAreRefused)
{
    // Both arrays hold the same 640 values under different shapes. Multiples of 0.5 in this range
    // are exact in float and all differ, so a mixed-up axis or stride shows as an unequal vector.
    MultiArray channelsFirst({1, 640, 1}, MultiArrayDataType::float32);
    MultiArray channelsLast({1, 1, 640}, MultiArrayDataType::float32);
    for (int64_t i = 0; i < 640; ++i) {
        channelsFirst.setValue(i, static_cast<double>(i) * 0.5);
        channelsLast.setValue(i, static_cast<double>(i) * 0.5);
    }
    // A padded destination, as the aligned step buffers are.
    const MultiArray padded({1, 640, 1}, MultiArrayDataType::float32, {640 * 16, 16, 1});
    // The comparison is in logical order: with a stride of 16, element 1 of the destination lies
    // at offset 16 and element 639 at 10224. The second call passes no destination and must give
    // the same values.
    EXPECT_EQ(TdtModelInference::prepareDecoderProjection(channelsLast, padded).toVector<float>(), channelsFirst.toVector<float>());
    EXPECT_EQ(TdtModelInference::prepareDecoderProjection(channelsFirst).toVector<float>(), channelsFirst.toVector<float>());

    // Each row breaks one condition. The last two use a valid projection and a bad destination;
    // the int32 one has the right shape, yet is reported with the same shape text, 1x640x1.
    const struct {
        MultiArray projection;
        std::optional<MultiArray> destination;
        std::string message;
    } cases[] = {
        {MultiArray({1, 640}, MultiArrayDataType::float32), {}, "Invalid decoder projection rank: [1, 640]"},
        {MultiArray({2, 640, 1}, MultiArrayDataType::float32), {}, "Unsupported decoder batch dimension: 2"},
        {MultiArray({1, 640, 1}, MultiArrayDataType::float16), {}, "Unsupported decoder projection type: float16"},
        {MultiArray({1, 512, 1}, MultiArrayDataType::float32), {}, "Decoder projection hidden size mismatch: [1, 512, 1]"},
        {MultiArray({1, 640, 640}, MultiArrayDataType::float32), {}, "Decoder projection time axis must be 1: [1, 640, 640]"},
        {channelsFirst, channelsLast, "Prepared decoder step shape mismatch: 1x1x640"},
        {channelsFirst, MultiArray({1, 640, 1}, MultiArrayDataType::int32), "Prepared decoder step shape mismatch: 1x640x1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parakeetTiny::processingFailure([&] { TdtModelInference::prepareDecoderProjection(c.projection, c.destination); }), c.message);
}

TEST(TdtModelInference, DurationBinsOutsideTheTableAreRefused)
{
    // The table has five entries, so 4 is the last valid index and 5 the first one past it. The
    // index is signed, so -1 tests the lower bound separately.
    const std::vector<int> bins{0, 1, 2, 3, 4};
    EXPECT_EQ(TdtDecoderV3::mapDurationBin(4, bins), 4);
    for (int64_t index : {5, -1})
        EXPECT_EQ(parakeetTiny::processingFailure([&] { TdtDecoderV3::mapDurationBin(index, bins); }), "Duration bin index out of range: " + std::to_string(index));
}

TEST(TdtModelInference, JointAndPredictionNetworkFaultsEndTheDecodingWithTheirTexts)
{
    platform::TemporaryFolder folder("tdt-inference-");
    const auto predictor = CompiledModel::load(parakeetTiny::writePredictionNetwork(folder.path()));
    // Frame 1 emits token 300 with bin 1, frame 2 emits 301 with bin 5. A joint whose outputs are
    // accepted therefore still fails, but only after one token has been decoded.
    const std::vector<parakeetTiny::ScriptedFrame> script{{}, {{{300, 1}}, 1}, {{{301, 5}}, 1}, {}};
    const TdtDecoderV3::Vocabulary vocabulary{{300, "a"}, {301, "b"}};
    // The hint decides whether the top-K outputs are read, which is why unpairedTopK appears twice
    // with different messages. The predictor layout has a default, so only the last row needs to
    // name one.
    const struct {
        parakeetTiny::Joint joint;
        bool languageHint;
        std::string message;
        parakeetTiny::PredictorLayout predictor = parakeetTiny::PredictorLayout::channelsFirst;
    } cases[] = {
        {parakeetTiny::Joint::missingTokenId, false, "Joint decision output missing token_id"},
        {parakeetTiny::Joint::missingTokenProb, false, "Joint decision output missing token_prob"},
        {parakeetTiny::Joint::missingDuration, false, "Joint decision output missing duration"},
        {parakeetTiny::Joint::twoProbabilities, false, "Joint decision returned unexpected tensor shapes"},
        {parakeetTiny::Joint::unpairedTopK, true, "Joint decision top-K outputs must be present as a pair (top_k_ids + top_k_logits)"},
        {parakeetTiny::Joint::unequalTopK, true, "Joint decision top-K length mismatch: 5 vs 4"},
        {parakeetTiny::Joint::float32TopKIds, true, "Expected Int32 for top_k_ids, got 65568"},
        // A float32 output is not backed by the int32 array, nor read as integers.
        {parakeetTiny::Joint::float32TokenId, false, "Expected Int32 for token_id, got 65568"},
        // Without a hint the top-K pair is never read: the run reaches bin 5 at frame 2.
        {parakeetTiny::Joint::unpairedTopK, false, "Duration bin index out of range: 5"},
        {parakeetTiny::Joint::standard, true, "Duration bin index out of range: 5"},
        {parakeetTiny::Joint::standard, false, "Invalid decoder output", parakeetTiny::PredictorLayout::missingProjection},
    };
    // Numbered subfolders keep the model files of one row apart from those of the others and from
    // the shared predictor in the parent folder.
    int written = 0;
    for (const auto& c : cases) {
        const auto sub = folder.path() / std::to_string(++written);
        std::filesystem::create_directories(sub);
        const auto joint = CompiledModel::load(parakeetTiny::writeJoint(sub, script, c.joint));
        const auto decoderModel = c.predictor == parakeetTiny::PredictorLayout::channelsFirst
            ? predictor
            : CompiledModel::load(parakeetTiny::writePredictionNetwork(sub, 2, c.predictor));
        const TdtDecoderV3 decoder(TdtConfig{}, parakeetTiny::defaultEncoderHiddenSize);
        // A new state for each row, so the check on lastToken below cannot be affected by an
        // earlier run.
        TdtDecoderState state(2);
        EXPECT_EQ(parakeetTiny::processingFailure([&] {
            // The vocabulary is passed with and without a hint, so two rows with the same joint
            // differ by the hint alone.
            decoder.decode(parakeetTiny::scriptedEncoderOutput(4), 4, 4, decoderModel, joint, state, 0, true, 0,
                c.languageHint ? std::optional(Language::english) : std::nullopt, &vocabulary);
        }),
            c.message);
        // This matters most in the rows that fail on bin 5: token 300 was already emitted at frame
        // 1, and the caller's state must still not show it.
        EXPECT_FALSE(state.lastToken) << "nothing is written back on an error";
    }
}

TEST(TdtModelInference, TheJointWritesItsScalarsIntoTheBackingsAndReadsTheTopKPair)
{
    platform::TemporaryFolder folder("tdt-joint-");
    // Frame 1 carries token 300, bin 3, probability 0.25 and 301 as the runner-up. Frame 0 is left
    // empty, so reading the wrong frame cannot produce these results.
    const auto joint = CompiledModel::load(parakeetTiny::writeJoint(folder.path(), {{}, {{{300, 3, 0.25f, 301}}, 1}}));
    const auto encoderOutput = parakeetTiny::scriptedEncoderOutput(2);
    const EncoderFrameView frames(encoderOutput, 2, parakeetTiny::defaultEncoderHiddenSize);
    // The stride of 16 between channels must match the 16 handed to runJointPrepared below, which
    // receives only a raw pointer and cannot see the layout of this array.
    const MultiArray encoderStep({1, parakeetTiny::defaultEncoderHiddenSize, 1}, MultiArrayDataType::float32, {16384, 16, 1});
    const MultiArray decoderStep({1, 640, 1}, MultiArrayDataType::float32);
    // The provider is built over the same arrays that the call fills, so a frame copied through
    // the raw pointer is what the joint gets as input.
    const ReusableJointInputProvider provider(encoderStep, decoderStep);
    // Asking for a name the provider does not serve gives an empty result, not an error.
    EXPECT_FALSE(provider.featureValue("Encoder_step"));
    const MultiArray tokenId({1, 1, 1}, MultiArrayDataType::int32);
    const MultiArray probability({1, 1, 1}, MultiArrayDataType::float32);
    const MultiArray duration({1, 1, 1}, MultiArrayDataType::int32);
    // The pass with top-K comes first, so the second one also proves that the pair is not carried
    // over when it is not asked for.
    for (bool topK : {true, false}) {
        const auto result = TdtModelInference::runJointPrepared(frames, 1, joint, provider, encoderStep.data<float>(), 16, tokenId,
            probability, duration, topK);
        EXPECT_EQ(encoderStep.value(0), 1) << "frame 1 was copied in";
        EXPECT_EQ(result.tokenId, 300);
        EXPECT_EQ(result.probability, 0.25f);
        EXPECT_EQ(result.durationBin, 3);
        // The backings are checked as well as the result, since correct values could also come
        // from arrays that the model allocated itself.
        EXPECT_EQ(tokenId.value(0), 300);
        EXPECT_EQ(probability.value(0), 0.25);
        EXPECT_EQ(duration.value(0), 3);
        EXPECT_EQ(result.topKIds, topK ? std::optional(std::vector<int64_t>{300, 301}) : std::nullopt);
        EXPECT_EQ(result.topKLogits, topK ? std::optional(std::vector<float>{3, 1}) : std::nullopt);
    }
}

} // namespace
} // namespace zerrant
