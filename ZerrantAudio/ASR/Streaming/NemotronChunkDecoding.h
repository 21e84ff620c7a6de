#pragma once

#include "Platform/ML/CompiledModel.h"
#include "Platform/ML/MultiArray.h"

#include <cstdint>
#include <exception>
#include <optional>
#include <span>
#include <vector>

namespace zerrant {

struct NemotronStreamingConfig;

struct NemotronModels {
    platform::CompiledModel preprocessor;
    platform::CompiledModel encoder;
    platform::CompiledModel decoder;
    platform::CompiledModel joint;
};

// What carries one Nemotron stream from chunk to chunk.
struct NemotronStreamStates {
    platform::MultiArray cacheChannel;
    platform::MultiArray cacheTime;
    platform::MultiArray cacheLen;
    std::optional<platform::MultiArray> melCache;
    platform::MultiArray hState;
    platform::MultiArray cState;
    int32_t lastToken = 0;
};

namespace NemotronChunkDecoding {

// Zero caches with element 0 of the length set to 1, no mel cache, zero
// prediction state [layers, 1, hidden], last token the blank.
NemotronStreamStates initialStates(const NemotronStreamingConfig& config);

struct ChunkOutcome {
    std::vector<int64_t> tokens;
    // A failure of the prediction/joint loop, after `tokens` were emitted;
    // the prediction state and last token are then those from before the chunk.
    std::exception_ptr failure;
};

// One chunk: preprocessor, encoder over the cached and new mel frames, then
// greedy decoding, at most 10 tokens per frame. Throws before the loop
// (ASRError::processingFailed "Preprocessor failed to produce mel output",
// "Encoder failed to produce output", an "encoded" that is not [1, D, F],
// the models' errors); a failure in the loop ("Decoder failed", "Joint
// failed", …) comes back in the outcome. `states` may be left part-way on
// either: a caller that would retry the chunk decodes into a copy.
ChunkOutcome decodeChunk(const NemotronModels& models, NemotronStreamStates& states,
    const NemotronStreamingConfig& config, std::span<const float> chunk);

} // namespace NemotronChunkDecoding

} // namespace zerrant
