#pragma once

#include "Platform/Values/Json.h"
#include "Quarlek/Records/WordTiming.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quarlek {

// One timed piece of transcript with its tokens and quality measures.
struct TranscriptionSegment {
    int64_t id = 0;
    // Sample position (16 kHz) of the window that produced the segment.
    int64_t seek = 0;
    float start = 0;
    float end = 0;
    std::string text;
    std::vector<int64_t> tokens;
    // One map per decoded token: its id to its log-probability.
    std::vector<std::map<int64_t, float>> tokenLogProbs;
    float temperature = 0;
    float avgLogprob = 0;
    float compressionRatio = 0;
    float noSpeechProb = 0;
    // Present only when word timings were computed.
    std::optional<std::vector<WordTiming>> words;

    float duration() const { return end - start; }

    // Every field; text by canonical equivalence, floats by value (NaN never equal).
    friend bool operator==(const TranscriptionSegment& a, const TranscriptionSegment& b);
    // Agrees with ==.
    std::size_t hashValue() const;
};

// "tokenLogProbs" holds one object per token keyed by the id as decimal
// text; "words" is written only when present and may be missing when read.
void to_json(platform::Json& json, const TranscriptionSegment& segment);
void from_json(const platform::Json& json, TranscriptionSegment& segment);

} // namespace quarlek
