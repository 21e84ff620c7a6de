#pragma once

#include "Platform/Values/Json.h"

#include <cstdint>
#include <limits>
#include <string>

namespace quarlek {

// Where the time of one transcription went: time stamps, seconds per stage
// and, in the fields named total…, run counts (held as floats).
struct TranscriptionTimings {
    // Time stamps not yet set hold the largest finite double.
    double pipelineStart = std::numeric_limits<double>::max();
    double firstTokenTime = std::numeric_limits<double>::max();
    // Not 0, so that the real-time factor of an empty input stays finite.
    double inputAudioSeconds = 0.001;
    double modelLoading = 0;
    double prewarmLoadTime = 0;
    double encoderLoadTime = 0;
    double decoderLoadTime = 0;
    double encoderSpecializationTime = 0;
    double decoderSpecializationTime = 0;
    double tokenizerLoadTime = 0;
    double audioLoading = 0;
    double audioProcessing = 0;
    double logmels = 0;
    double encoding = 0;
    double decodingInit = 0;
    double decodingLoop = 0;
    double decodingPredictions = 0;
    double decodingFiltering = 0;
    double decodingSampling = 0;
    double decodingFallback = 0;
    double decodingWindowing = 0;
    double decodingKvCaching = 0;
    double decodingWordTimestamps = 0;
    double decodingNonPrediction = 0;
    double totalAudioProcessingRuns = 0;
    double totalLogmelRuns = 0;
    double totalEncodingRuns = 0;
    double totalDecodingLoops = 0;
    double totalKVUpdateRuns = 0;
    double totalTimestampAlignmentRuns = 0;
    double totalDecodingFallbacks = 0;
    double totalDecodingWindows = 0;
    double fullPipeline = 0;

    bool operator==(const TranscriptionTimings&) const = default;

    double tokensPerSecond() const { return totalDecodingLoops / fullPipeline; }
    double realTimeFactor() const { return fullPipeline / inputAudioSeconds; }
    double speedFactor() const { return inputAudioSeconds / fullPipeline; }

    // The timings report, one message of 30 lines; `totalTokens` counts the
    // tokens kept in the result's segments.
    std::string report(int64_t totalTokens) const;
};

// An object with the 33 field names as keys, in field order; all are required when read.
void to_json(platform::Json& json, const TranscriptionTimings& timings);
void from_json(const platform::Json& json, TranscriptionTimings& timings);

} // namespace quarlek
