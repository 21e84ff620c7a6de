#pragma once

#include "Quarlek/Records/DecodingCache.h"
#include "Quarlek/Records/DecodingFallback.h"
#include "Quarlek/Records/TranscriptionTimings.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quarlek {

// Everything the decoding of one window produced.
struct DecodingResult {
    std::string language;
    std::map<std::string, float> languageProbs;
    std::vector<int64_t> tokens;
    std::vector<std::map<int64_t, float>> tokenLogProbs;
    std::string text;
    float avgLogProb = 0;
    float noSpeechProb = 0;
    float temperature = 0;
    float compressionRatio = 0;
    std::optional<DecodingCache> cache;
    std::optional<TranscriptionTimings> timings;
    std::optional<DecodingFallback> fallback;

    // Empty texts, maps and lists, zero numbers, no cache, timings or fallback.
    static DecodingResult emptyResults() { return {}; }
};

} // namespace quarlek
