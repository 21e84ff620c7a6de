/*
 * Runs a window's quality figures through an ordered chain of checks and returns the verdict of
 * the first that applies.
 */
#include "Quarlek/Records/DecodingFallback.h"

namespace quarlek {

std::optional<DecodingFallback> DecodingFallback::decide(const DecodingOptions& options,
    bool isFirstTokenLogProbTooLow, float noSpeechProb,
    float compressionRatio, float avgLogProb)
{
    if (isFirstTokenLogProbTooLow)
        return DecodingFallback{true, "firstTokenLogProbThreshold"};
    // Silence ends the chain without a retry: noSpeechProb 0.7 against the default 0.6 settles it,
    // even if avgLogProb is -2 and would fail the default -1 below.
    if (options.noSpeechThreshold && *options.noSpeechThreshold < noSpeechProb)
        return DecodingFallback{false, "silence"};
    if (options.compressionRatioThreshold && *options.compressionRatioThreshold < compressionRatio)
        return DecodingFallback{true, "compressionRatioThreshold"};
    if (options.logProbThreshold && avgLogProb < *options.logProbThreshold)
        return DecodingFallback{true, "logProbThreshold"};
    return std::nullopt;
}

} // namespace quarlek
