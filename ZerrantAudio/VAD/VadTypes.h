/*
 * Holds the detector's settings, the memory passed between chunks, the per-chunk result and the
 * error type. A result's outputState is the input state for the next chunk of the same stream.
 */
#pragma once

#include "Platform/ML/ComputeUnits.h"
#include "Platform/Values/KindedError.h"
#include "Platform/Values/RawValueTable.h"

#include <optional>
#include <string>
#include <vector>

namespace zerrant {

struct VadConfig {
    // A chunk at or above this probability is voice.
    float defaultThreshold = 0.85f;
    bool debugMode = false;
    // Used when load fetches the model; a model supplied by the caller is taken as it is.
    platform::ComputeUnits computeUnits = platform::ComputeUnits::cpuAndNeuralEngine;
};

// The network's memory between chunks of one stream: 128 hidden and 128 cell
// values, and the last 64 samples of the previous chunk.
struct VadState {
    // The zeros here and below are the start of a stream, so a default VadState suits a first
    // chunk. The lengths are only defaults, not enforced by the type.
    std::vector<float> hiddenState = std::vector<float>(128, 0.0f);
    std::vector<float> cellState = std::vector<float>(128, 0.0f);
    std::vector<float> context = std::vector<float>(64, 0.0f);
    bool operator==(const VadState&) const = default;
};

struct VadResult {
    float probability = 0;
    bool isVoiceActive = false;
    // In seconds, covering the chunk's preparation and the prediction, but not the wait for the
    // lock.
    double processingTime = 0;
    VadState outputState;
};

enum class VadErrorKind {
    modelProcessingFailed,
    notInitialized,
    modelLoadingFailed
};

class VadError : public platform::KindedError<VadError, VadErrorKind> {
public:
    // "Model processing failed: " + the text.
    static VadError modelProcessingFailed(const std::string& text)
    {
        // The bare text is handed over separately from the prefixed message.
        return VadError(Kind::modelProcessingFailed, text, "Model processing failed: " + text);
    }
    static VadError notInitialized() { return VadError(Kind::notInitialized, {}, "VAD system not initialized"); }
    static VadError modelLoadingFailed() { return VadError(Kind::modelLoadingFailed, {}, "Failed to load VAD model"); }

    // A new kind needs its own row here and a larger count.
    static constexpr platform::RawValueTable<Kind, 3> kindNames{"VadError", {{
                                                                                {Kind::modelProcessingFailed, "modelProcessingFailed"},
                                                                                {Kind::notInitialized, "notInitialized"},
                                                                                {Kind::modelLoadingFailed, "modelLoadingFailed"},
                                                                            }}};

private:
    using KindedError::KindedError;
};

} // namespace zerrant
