#pragma once

#include "ZerrantAudio/Logging/AppLogger.h"

#include "Platform/ML/CompiledModel.h"
#include "Platform/ML/MultiArray.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

// What the English and the multilingual G2P encoder-decoders share: where
// their files lie, how they are loaded and how one greedy step is read.
namespace zerrant::G2PDecoding {

// Any value, the empty one included, counts: CI runners lack the models.
bool inContinuousIntegration();

// TtsCacheDirectory::baseDirectory() / "Models" / "kokoro"; only the base is
// created.
std::filesystem::path kokoroFolder();

// A compiled model loaded on the CPU only.
platform::CompiledModel loadOnCpu(const std::filesystem::path& folder);

// The id of the highest score at position n − 1 of logits [1, n, V] (ties
// keep the lower id, NaN never wins, V = 0 gives 0), read through the
// array's element type and strides. Nothing when the shape has no
// dimensions or holds fewer than n positions.
std::optional<int32_t> bestLastId(const platform::MultiArray& logits, int64_t n);

// Runs `load`. A failure while CI is set is logged as one warning, `warning`
// followed by the word, and gives false; otherwise it is thrown on.
bool loadedForWord(const std::function<void()>& load, const AppLogger& logger, std::string_view warning, std::string_view word);

// The named multi-array of one prediction; nothing when the prediction
// fails or lacks it (the caller reports its own error).
std::optional<platform::MultiArray> predictedArray(const platform::CompiledModel& model,
    const platform::FeatureProvider& inputs, const std::string& name);

// One greedy step: the best id at the last of n positions of "logits";
// nothing when the prediction fails or its logits cannot be read.
std::optional<int32_t> predictedNextId(const platform::CompiledModel& decoder, const platform::FeatureProvider& inputs, int64_t n);

} // namespace zerrant::G2PDecoding
