#pragma once

#include "ZerrantAudio/ASR/CustomVocabulary/CustomVocabularyTerm.h"

#include "Platform/Values/JsonFwd.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace zerrant {

// The JSON form of a vocabulary file. Only "terms" is required; the
// thresholds the file leaves out take the readers' defaults.
struct CustomVocabularyConfig {
    std::optional<float> alpha;
    std::vector<CustomVocabularyTerm> terms;
    std::optional<float> minCtcScore;
    std::optional<float> minSimilarity;
    std::optional<float> minCombinedConfidence;
    std::optional<int64_t> minTermLength;

    friend bool operator==(const CustomVocabularyConfig&, const CustomVocabularyConfig&) = default;
};

// The keys in field order, the optional ones only when present; unknown keys
// are ignored and null counts as absent. Thresholds must be finite 32-bit
// floats and "minTermLength" an integer as platform::integerValue reads it.
// from_json throws platform::JsonError.
void to_json(platform::Json& json, const CustomVocabularyConfig& config);
void from_json(const platform::Json& json, CustomVocabularyConfig& config);

} // namespace zerrant
