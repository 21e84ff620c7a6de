/*
 * Moves tensors into and out of the TDT joint network and checks them before use. runJointPrepared
 * copies an encoder frame into memory the caller passes, lets canBack choose which outputs may
 * land in the caller's arrays, predicts, then reads the results by name through the small helpers.
 * prepareDecoderProjection stands apart and brings a projection in either axis order to one
 * layout. No state is kept between calls.
 */
#include "ZerrantAudio/ASR/Parakeet/TdtModelInference.h"

#include "ZerrantAudio/Shared/ASRError.h"

#include "Platform/DSP/Blas.h"

#include <limits>
#include <string>

namespace zerrant::TdtModelInference {

namespace {

using platform::MultiArray;
using platform::MultiArrayDataType;

// Both ends of the 32-bit range count as fitting. The BLAS copy takes its strides as int32_t, so a
// stride is tested here before it is narrowed.
bool fitsInt32(int64_t value)
{
    return value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max();
}

std::string extentsJoinedByX(const std::vector<int64_t>& shape)
{
    // {1, 640, 1} gives "1x640x1"; an empty shape gives an empty string.
    std::string text;
    for (size_t i = 0; i < shape.size(); ++i)
        text += (i ? "x" : "") + std::to_string(shape[i]);
    return text;
}

MultiArray requireOutput(const platform::FeatureProvider& outputs, const std::string& name)
{
    auto array = outputs.multiArray(name);
    if (!array)
        throw ASRError::processingFailed("Joint decision output missing " + name);
    return *array;
}

void requireType(const MultiArray& array, MultiArrayDataType type, const std::string& name)
{
    if (array.dataType() != type)
        throw ASRError::processingFailed(std::string(type == MultiArrayDataType::int32 ? "Expected Int32 for " : "Expected Float32 for ")
            + name + ", got " + std::to_string(platform::rawValue(array.dataType())));
}

} // namespace

MultiArray prepareDecoderProjection(const MultiArray& projection, std::optional<MultiArray> destination)
{
    // Rank is checked first because the later checks index shape[0] to shape[2]. The copy is the
    // last step, so a failed check leaves the destination's values as they were.
    const auto& shape = projection.shape();
    if (shape.size() != 3)
        throw ASRError::processingFailed("Invalid decoder projection rank: " + platform::shapeText(shape));
    if (shape[0] != 1)
        throw ASRError::processingFailed("Unsupported decoder batch dimension: " + std::to_string(shape[0]));
    if (projection.dataType() != MultiArrayDataType::float32)
        throw ASRError::processingFailed("Unsupported decoder projection type: " + std::string(platform::name(projection.dataType())));
    int hiddenAxis = 2;
    int timeAxis = 1;
    // The axis of size 640 decides the layout: [1, 1, 640] keeps hidden axis 2 and time axis 1,
    // while [1, 640, 1] swaps them. [1, 3, 640] passes here and fails on the time axis below.
    if (shape[2] != decoderHiddenSize) {
        if (shape[1] != decoderHiddenSize)
            throw ASRError::processingFailed("Decoder projection hidden size mismatch: " + platform::shapeText(shape));
        hiddenAxis = 1;
        timeAxis = 2;
    }
    if (shape[timeAxis] != 1)
        throw ASRError::processingFailed("Decoder projection time axis must be 1: " + platform::shapeText(shape));
    MultiArray target = destination ? *destination : MultiArray({1, decoderHiddenSize, 1}, MultiArrayDataType::float32);
    if (target.dataType() != MultiArrayDataType::float32 || target.shape() != std::vector<int64_t>{1, decoderHiddenSize, 1})
        throw ASRError::processingFailed("Prepared decoder step shape mismatch: " + extentsJoinedByX(target.shape()));
    // Stepping by each array's own stride lets one copy serve both layouts: only the hidden axis
    // is walked, as the other two have size 1.
    const int64_t sourceStride = projection.strides()[hiddenAxis];
    const int64_t destinationStride = target.strides()[1];
    if (!fitsInt32(destinationStride))
        throw ASRError::processingFailed("Decoder destination stride exceeds supported range");
    if (!fitsInt32(sourceStride))
        throw ASRError::processingFailed("Decoder projection stride exceeds supported range");
    platform::blas::copy(static_cast<int32_t>(decoderHiddenSize), projection.data<float>(), static_cast<int32_t>(sourceStride),
        target.data<float>(), static_cast<int32_t>(destinationStride));
    return target;
}

bool canBack(const platform::CompiledModel& model, const std::string& output, const MultiArray& backing)
{
    const auto* feature = model.modelDescription().output(output);
    // The pointers are tested first, as the model may not declare the output or may give it no
    // array constraint. Another kind of shape constraint is turned down even if its listed shape
    // equals the backing's.
    return feature && feature->multiArrayConstraint
        && feature->multiArrayConstraint->shapeConstraint.type == platform::ShapeConstraintType::unspecified
        && feature->multiArrayConstraint->shape == backing.shape() && feature->multiArrayConstraint->dataType == backing.dataType();
}

TdtJointResult runJointPrepared(const EncoderFrameView& frames, int64_t timeIndex, const platform::CompiledModel& jointModel,
    const ReusableJointInputProvider& provider, float* encoderDestination, int64_t encoderDestinationStride,
    const MultiArray& tokenIdBacking, const MultiArray& probabilityBacking, const MultiArray& durationBacking, bool readTopK)
{
    // The frame has to be in place before the prediction, which reads the encoder step through the
    // provider.
    frames.copyFrame(timeIndex, encoderDestination, encoderDestinationStride);
    platform::PredictionOptions options;
    // Each output is tested on its own, so one that does not fit merely loses its backing. The
    // results are read from `outputs` below, which works either way.
    for (const auto& [name, backing] :
        {std::pair{"token_id", tokenIdBacking}, std::pair{"token_prob", probabilityBacking}, std::pair{"duration", durationBacking}})
        if (canBack(jointModel, name, backing))
            options.outputBackings.emplace(name, backing);
    const auto outputs = jointModel.prediction(provider, options);

    const auto tokenId = requireOutput(outputs, "token_id");
    const auto probability = requireOutput(outputs, "token_prob");
    const auto duration = requireOutput(outputs, "duration");
    // Only element 0 is read below, so anything but exactly one element is refused; the rank is
    // free, and [1] passes as well as [1, 1, 1].
    if (tokenId.count() != 1 || probability.count() != 1 || duration.count() != 1)
        throw ASRError::processingFailed("Joint decision returned unexpected tensor shapes");
    requireType(tokenId, MultiArrayDataType::int32, "token_id");
    requireType(duration, MultiArrayDataType::int32, "duration");

    TdtJointResult result;
    result.tokenId = static_cast<int64_t>(tokenId.value(0));
    result.probability = static_cast<float>(probability.value(0));
    result.durationBin = static_cast<int64_t>(duration.value(0));
    if (readTopK) {
        auto ids = optionalInt32Array(outputs, "top_k_ids");
        auto logits = optionalFloat32Array(outputs, "top_k_logits");
        // Ids and logits belong together by index, so one without the other, or lists of unequal
        // length, fail. With both absent the result's pair stays absent.
        if (ids.has_value() != logits.has_value())
            throw ASRError::processingFailed("Joint decision top-K outputs must be present as a pair (top_k_ids + top_k_logits)");
        if (ids && ids->size() != logits->size())
            throw ASRError::processingFailed("Joint decision top-K length mismatch: " + std::to_string(ids->size()) + " vs "
                + std::to_string(logits->size()));
        result.topKIds = std::move(ids);
        result.topKLogits = std::move(logits);
    }
    return result;
}

std::optional<std::vector<int64_t>> optionalInt32Array(const platform::FeatureProvider& outputs, const std::string& name)
{
    const auto array = outputs.multiArray(name);
    if (!array)
        return std::nullopt;
    requireType(*array, MultiArrayDataType::int32, name);
    const auto values = array->toVector<int32_t>();
    return std::vector<int64_t>(values.begin(), values.end());
}

std::optional<std::vector<float>> optionalFloat32Array(const platform::FeatureProvider& outputs, const std::string& name)
{
    const auto array = outputs.multiArray(name);
    if (!array)
        return std::nullopt;
    requireType(*array, MultiArrayDataType::float32, name);
    return array->toVector<float>();
}

} // namespace zerrant::TdtModelInference
