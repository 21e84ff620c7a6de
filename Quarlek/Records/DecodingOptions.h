#pragma once

#include "Platform/Values/Json.h"
#include "Quarlek/Records/ChunkingStrategy.h"
#include "Quarlek/Records/DecodingTask.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quarlek {

// The per-call settings of a transcription. Built with designated
// initialisers; a field left out takes the default below. `detectLanguage`
// left out becomes the negation of `usePrefillPrompt`, so a caller that
// switches the prefill prompt off gets language detection.
struct DecodingOptions {
    bool verbose = false;
    DecodingTask task = DecodingTask::transcribe;
    // Absent: the recogniser detects the language.
    std::optional<std::string> language;
    float temperature = 0.0f;
    float temperatureIncrementOnFallback = 0.2f;
    int64_t temperatureFallbackCount = 5;
    int64_t sampleLength = 224; // Constants::maxTokenContext
    int64_t topK = 5;
    bool usePrefillPrompt = true;
    bool detectLanguage = !usePrefillPrompt;
    bool skipSpecialTokens = false;
    bool withoutTimestamps = false;
    bool wordTimestamps = false;
    // Seconds; absent: no limit.
    std::optional<float> maxInitialTimestamp;
    // Samples; absent: the end of the audio.
    std::optional<int64_t> maxWindowSeek;
    // Start and end times, in seconds, of the stretches to transcribe.
    std::vector<float> clipTimestamps;
    float windowClipTime = 1.0f;
    std::optional<std::vector<int64_t>> promptTokens;
    std::optional<std::vector<int64_t>> prefixTokens;
    bool suppressBlank = false;
    std::vector<int64_t> suppressTokens;
    // An absent threshold switches its check off.
    std::optional<float> compressionRatioThreshold = 2.4f;
    std::optional<float> logProbThreshold = -1.0f;
    std::optional<float> firstTokenLogProbThreshold = -1.5f;
    std::optional<float> noSpeechThreshold = 0.6f;
    int64_t concurrentWorkerCount = 16;
    std::optional<ChunkingStrategy> chunkingStrategy;

    bool operator==(const DecodingOptions&) const = default;

    // The clip times as sample ranges for `contentFrames` samples: each time
    // × 16000 rounded (halves away from zero; a time with no sample index,
    // such as NaN, is left out); no times give one range from 0; an odd
    // count gets the sample count as the last end. Neither sorted nor clamped.
    std::vector<std::pair<int64_t, int64_t>> seekClips(int64_t contentFrames) const;
};

// Every non-optional field is written and required when read (no default is
// applied); optional fields are written only when present and read as absent
// when missing or null; other keys are ignored. Throws platform::JsonError.
void to_json(platform::Json& json, const DecodingOptions& options);
void from_json(const platform::Json& json, DecodingOptions& options);

} // namespace quarlek
