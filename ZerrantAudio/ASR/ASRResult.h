#pragma once

#include "ZerrantAudio/ASR/TokenTiming.h"
#include "ZerrantAudio/Shared/ASRPerformanceMetrics.h"

#include "Platform/Values/JsonFwd.h"

#include <optional>
#include <string>
#include <vector>

namespace zerrant {

// The outcome of one transcription by a Parakeet recogniser.
struct ASRResult {
    std::string text;
    float confidence = 0; // 0.1 to 1.0 on the recognisers' own paths
    double duration = 0; // seconds of audio: samples over the configured rate
    double processingTime = 0; // wall-clock seconds from start to result
    std::optional<std::vector<TokenTiming>> tokenTimings; // one per token, in transcript order
    std::optional<ASRPerformanceMetrics> performanceMetrics;
    std::optional<std::vector<std::string>> ctcDetectedTerms; // vocabulary terms keyword spotting found
    std::optional<std::vector<std::string>> ctcAppliedTerms; // vocabulary terms applied to the text

    // Seconds of audio per second of processing, computed in single precision:
    // infinite for a processing time of 0 (NaN when the duration is 0 too).
    float rtfx() const;

    // A copy with the text and both term lists replaced; everything else kept.
    ASRResult rescored(std::string text, std::optional<std::vector<std::string>> ctcDetectedTerms,
        std::optional<std::vector<std::string>> ctcAppliedTerms) const;

    bool operator==(const ASRResult&) const = default;
};

// Keys are the field names. "text", "confidence", "duration" and
// "processingTime" are required; the four optional fields are written only
// when present and read as absent when missing or null. Other keys are
// ignored. Reading throws platform::JsonError and leaves the target untouched.
void to_json(platform::Json& json, const ASRResult& result);
void from_json(const platform::Json& json, ASRResult& result);

} // namespace zerrant
