/*
 * Turns encoder frames into token ids by greedy search. For each frame the prediction network runs
 * on the last token and state, and the joint network combines its output with the frame and
 * returns a token. A blank moves on to the next frame and the end-of-utterance token ends the
 * call; another token is recorded and, with the new state, feeds the next step. That state stays
 * in the object between calls until reset().
 */
#include "ZerrantAudio/ASR/Streaming/RnntDecoder.h"

#include "ZerrantAudio/ASR/EncoderFrameView.h"
#include "ZerrantAudio/ASR/Streaming/RnntDecoderError.h"
#include "ZerrantAudio/Shared/ASRError.h"

namespace zerrant {

using platform::DictionaryFeatureProvider;
using platform::MultiArray;
using platform::MultiArrayDataType;

namespace {

MultiArray requiredOutput(const DictionaryFeatureProvider& output, const std::string& name)
{
    auto array = output.multiArray(name);
    if (!array)
        throw RnntDecoderError::missingOutput(name);
    return *array;
}

// The last step of a [1, 640, U] output, seen in place.
MultiArray lastStep(const MultiArray& decoderOutput)
{
    const auto& shape = decoderOutput.shape();
    if (shape.size() != 3 || shape[2] < 2)
        return decoderOutput;
    const auto& strides = decoderOutput.strides();
    // For shape [1, 640, 2] with strides [1280, 2, 1] the view starts at element 1 and takes every
    // second value, 640 in all.
    return decoderOutput.view((shape[2] - 1) * strides[2], {shape[0], shape[1], 1}, strides);
}

} // namespace

RnntDecoder::RnntDecoder(platform::CompiledModel decoderModel, platform::CompiledModel jointModel)
    : decoderModel_(std::move(decoderModel))
    , jointModel_(std::move(jointModel))
{
    reset();
}

void RnntDecoder::reset()
{
    // Fresh arrays rather than a fill: the old ones may be a model's outputs.
    hState_ = MultiArray({layers, 1, hiddenSize}, MultiArrayDataType::float32);
    cState_ = MultiArray({layers, 1, hiddenSize}, MultiArrayDataType::float32);
    lastToken_ = blankId;
}

RnntDecoder::DecodeResult RnntDecoder::decode(const MultiArray& encoderOutput, int64_t startFrame, int64_t frameLimit,
    bool ignoreFrameLimit)
{
    DecodeResult result;
    const auto& shape = encoderOutput.shape();
    // Refused even for an empty range: an output of another rank is a fault
    // of the caller, not an output without frames.
    if (shape.size() != 3)
        throw ASRError::processingFailed("Invalid encoder output shape: " + platform::shapeText(shape));
    const int64_t frames = shape[2];
    // With 20 frames, a limit of 16 ends at 16 and a limit of 40 ends at 20; ignoring the limit
    // gives 20 in both cases.
    const int64_t end = ignoreFrameLimit || frames < frameLimit ? frames : frameLimit;
    if (end <= startFrame)
        return result;
    const EncoderFrameView view(encoderOutput, frames, shape[1]);
    const int64_t width = view.hiddenSize();

    MultiArray targetLength = MultiArray::fromValues({1}, std::vector<int32_t>{1});
    for (int64_t t = std::max<int64_t>(startFrame, 0); t < end; ++t) {
        MultiArray frame({1, width, 1}, MultiArrayDataType::float32);
        view.copyFrame(t, frame.data<float>(), 1);
        // The bound keeps a frame whose joint result never turns blank from looping forever;
        // decoding then goes on with the next frame.
        for (int symbol = 0; symbol < maxSymbolsPerStep; ++symbol) {
            const auto prediction = decoderModel_.prediction(DictionaryFeatureProvider{
                {"targets", MultiArray::fromValues({1, 1}, std::vector<int32_t>{lastToken_})},
                {"target_length", targetLength},
                {"h_in", hState_},
                {"c_in", cState_},
            });
            const auto decoderStep = lastStep(requiredOutput(prediction, "decoder"));
            const auto decision = jointModel_.prediction(DictionaryFeatureProvider{
                {"encoder_step", frame},
                {"decoder_step", decoderStep},
            });
            const auto token = static_cast<int32_t>(requiredOutput(decision, "token_id").value(0));
            if (token == eouId) {
                result.eouDetected = true;
                return result;
            }
            // The new h and c are dropped on a blank, so the next frame starts from the same token
            // and state as this step did.
            if (token == blankId)
                break;
            // Both outputs are fetched before anything is stored, so a missing one leaves the
            // token, the state and the result in step with each other.
            auto h = requiredOutput(prediction, "h_out");
            auto c = requiredOutput(prediction, "c_out");
            result.tokenIds.push_back(token);
            result.tokenFrames.push_back(t);
            lastToken_ = token;
            hState_ = std::move(h);
            cState_ = std::move(c);
        }
    }
    return result;
}

} // namespace zerrant
