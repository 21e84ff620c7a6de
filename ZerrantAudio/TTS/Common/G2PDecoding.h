#pragma once

#include "Platform/ML/CompiledModel.h"
#include "Platform/ML/MultiArray.h"

#include <cstdint>
#include <filesystem>
#include <optional>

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

} // namespace zerrant::G2PDecoding
