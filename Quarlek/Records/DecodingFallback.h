#pragma once

#include "Quarlek/Records/DecodingOptions.h"

#include <optional>
#include <string>

namespace quarlek {

// Whether a window must be decoded again at a higher temperature, and which
// check decided: "firstTokenLogProbThreshold", "silence",
// "compressionRatioThreshold" or "logProbThreshold".
struct DecodingFallback {
    bool needsFallback = false;
    std::string fallbackReason;

    bool operator==(const DecodingFallback&) const = default;

    // The checks in that order, the first that applies deciding; strict
    // comparisons, an absent threshold skips its check, NaN triggers none.
    // Nothing when no check applies.
    static std::optional<DecodingFallback> decide(const DecodingOptions& options, bool isFirstTokenLogProbTooLow,
        float noSpeechProb, float compressionRatio, float avgLogProb);
};

} // namespace quarlek
