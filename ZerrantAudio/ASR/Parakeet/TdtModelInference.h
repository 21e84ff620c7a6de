#pragma once

#include "ZerrantAudio/ASR/EncoderFrameView.h"
#include "ZerrantAudio/ASR/Parakeet/ReusableJointInputProvider.h"
#include "ZerrantAudio/ASR/Parakeet/TdtJointResult.h"

#include "Platform/ML/CompiledModel.h"

#include <optional>
#include <string>
#include <vector>

// The joint network's step and the projection copy of the TDT decoder. Each
// call builds its own prediction options, so decoders never share them.
// Errors are ASRError::processingFailed; prediction errors pass unchanged.
namespace zerrant::TdtModelInference {

inline constexpr int64_t decoderHiddenSize = 640;

// Copies a prediction-network output ([1, 640, 1] or [1, 1, 640], float32)
// into `destination` (a new [1, 640, 1] array when absent) and returns it.
platform::MultiArray prepareDecoderProjection(const platform::MultiArray& projection,
    std::optional<platform::MultiArray> destination = std::nullopt);

// Copies frame `timeIndex` into the provider's encoder step (through
// `encoderDestination` and its stride), runs the joint and reads its three
// scalars (written into the one-element backings when the model declares
// them so) and, when asked, the top-K pair.
TdtJointResult runJointPrepared(const EncoderFrameView& frames, int64_t timeIndex, const platform::CompiledModel& jointModel,
    const ReusableJointInputProvider& provider, float* encoderDestination, int64_t encoderDestinationStride,
    const platform::MultiArray& tokenIdBacking, const platform::MultiArray& probabilityBacking,
    const platform::MultiArray& durationBacking, bool readTopK);

// The named output's values (row-major through its strides), or none when it
// is missing or no array; another element type fails ("Expected Int32 for
// top_k_ids, got 65568").
std::optional<std::vector<int64_t>> optionalInt32Array(const platform::FeatureProvider& outputs, const std::string& name);
std::optional<std::vector<float>> optionalFloat32Array(const platform::FeatureProvider& outputs, const std::string& name);

// Whether the model declares `output` with exactly the backing's fixed shape
// and element type:
// a backing for anything else would fail the prediction itself.
bool canBack(const platform::CompiledModel& model, const std::string& output, const platform::MultiArray& backing);

} // namespace zerrant::TdtModelInference
