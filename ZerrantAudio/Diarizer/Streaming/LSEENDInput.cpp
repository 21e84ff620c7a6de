/*
 * Holds the arrays for one model call and offers them by name. The features and the mask are
 * copied in before each call, while the recurrent state arrays serve both as inputs and as the
 * buffers for the matching outputs, so a call's new state is in place for the next one. Replacing
 * the state therefore requires bindOutputs to run again.
 */
#include "ZerrantAudio/Diarizer/Streaming/LSEENDInput.h"

#include "ZerrantAudio/Diarizer/Streaming/LSEENDError.h"
#include "ZerrantAudio/ML/ANEMemoryUtils.h"

#include "Platform/ML/FeatureValue.h"

#include <algorithm>
#include <utility>

namespace zerrant {

namespace {

// Compares element counts, not shapes, and does so before copying, so a mismatch leaves the
// destination unchanged. The destination must hold float32.
void copyChecked(std::span<const float> source, const platform::MultiArray& destination)
{
    if (static_cast<int64_t>(source.size()) != destination.count())
        throw LSEENDError::invalidInputSize("Input size mismatch: new=" + std::to_string(source.size())
            + " expected=" + std::to_string(destination.count()));
    std::copy(source.begin(), source.end(), destination.data<float>());
}

} // namespace

LSEENDInput::LSEENDInput(const LSEENDMetadata& metadata, std::optional<LSEENDState> state)
    : state_(state ? std::move(*state) : LSEENDState(metadata))
    , melFeatures_({1, (metadata.validate(), metadata.inputMelFrames()), metadata.nMels}, platform::MultiArrayDataType::float32)
    , decoderMask_({metadata.chunkSize}, platform::MultiArrayDataType::float32)
    , outputProbs_(ANEMemoryUtils::createAlignedArray({1, metadata.chunkSize, metadata.maxSpeakers},
          platform::MultiArrayDataType::float32, false))
{
    bindOutputs();
}

void LSEENDInput::bindOutputs()
{
    // Cleared first so that no entry still points at the arrays of a previous state.
    predictionOptions_.outputBackings.clear();
    predictionOptions_.outputBackings.emplace("probs", outputProbs_);
    const auto arrays = state_.arrays();
    // Position i must mean the same state array in outputNames, inputNames and arrays().
    for (size_t i = 0; i < LSEENDState::arrayCount; ++i)
        predictionOptions_.outputBackings.emplace(std::string(LSEENDState::outputNames[i]), arrays[i]);
}

void LSEENDInput::setState(LSEENDState state)
{
    state_ = std::move(state);
    // Without this the model would go on writing into the replaced state's arrays.
    bindOutputs();
}

std::vector<std::string> LSEENDInput::featureNames() const
{
    std::vector<std::string> names{"features"};
    for (const auto name : LSEENDState::inputNames)
        names.emplace_back(name);
    names.emplace_back("valid_mask");
    return names;
}

// Answers to the names listed by featureNames, so the two must change together; an unknown name
// gives nullopt.
std::optional<platform::FeatureValue> LSEENDInput::featureValue(const std::string& name) const
{
    if (name == "features")
        return platform::FeatureValue(melFeatures_);
    if (name == "valid_mask")
        return platform::FeatureValue(decoderMask_);
    const auto arrays = state_.arrays();
    for (size_t i = 0; i < LSEENDState::arrayCount; ++i)
        if (name == LSEENDState::inputNames[i])
            return platform::FeatureValue(arrays[i]);
    return std::nullopt;
}

void LSEENDInput::setDecoderMask(std::span<const float> mask) { copyChecked(mask, decoderMask_); }

void LSEENDInput::setMelFeatures(std::span<const float> features) { copyChecked(features, melFeatures_); }

void LSEENDInput::update(std::span<const float> features, std::span<const float> mask, int64_t warmup,
    bool countWarmupFromMask)
{
    setDecoderMask(mask);
    setMelFeatures(features);
    // Set last, so a size error above leaves the old count. Counting from the mask takes its
    // zeros: 0, 0, 1, 1, 1 gives 2, and the warmup argument is then ignored.
    warmupFrames = countWarmupFromMask ? std::count(mask.begin(), mask.end(), 0.0f) : warmup;
}

} // namespace zerrant
