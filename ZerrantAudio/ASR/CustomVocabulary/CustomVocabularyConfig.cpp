/*
 * Maps the keys of a vocabulary file to the config's members through one field table. Encoding and
 * decoding both use it, so the two directions cannot drift apart.
 */
#include "ZerrantAudio/ASR/CustomVocabulary/CustomVocabularyConfig.h"

#include "ZerrantAudio/ASR/CustomVocabulary/VocabularyJsonNumbers.h"

#include "Platform/Values/JsonFields.h"

namespace zerrant {

namespace {

// Thresholds go through the float32 pair, so 0.52f is written as 0.52 and a number such as 1e39 is
// refused; "terms" and "minTermLength" use the table's ordinary conversion.
constexpr platform::JsonFields kVocabularyConfigFields{
    platform::jsonField("alpha", &CustomVocabularyConfig::alpha).codedWith(float32Json, float32Value),
    platform::jsonField("terms", &CustomVocabularyConfig::terms),
    platform::jsonField("minCtcScore", &CustomVocabularyConfig::minCtcScore).codedWith(float32Json, float32Value),
    platform::jsonField("minSimilarity", &CustomVocabularyConfig::minSimilarity).codedWith(float32Json, float32Value),
    platform::jsonField("minCombinedConfidence", &CustomVocabularyConfig::minCombinedConfidence).codedWith(float32Json, float32Value),
    platform::jsonField("minTermLength", &CustomVocabularyConfig::minTermLength),
};

} // namespace

void to_json(platform::Json& json, const CustomVocabularyConfig& config)
{
    kVocabularyConfigFields.encode(json, config);
}

void from_json(const platform::Json& json, CustomVocabularyConfig& config)
{
    kVocabularyConfigFields.decode(json, config);
}

} // namespace zerrant
