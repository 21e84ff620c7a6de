#include "ZerrantAudio/ASR/CustomVocabulary/CustomVocabularyConfig.h"

#include "ZerrantAudio/ASR/CustomVocabulary/VocabularyJsonNumbers.h"

#include "Platform/Values/JsonFields.h"

namespace zerrant {

namespace {

using Config = CustomVocabularyConfig;

constexpr platform::JsonFields kConfigFields{
    platform::jsonField("alpha", &Config::alpha).codedWith(float32Json, float32Value),
    platform::jsonField("terms", &Config::terms),
    platform::jsonField("minCtcScore", &Config::minCtcScore).codedWith(float32Json, float32Value),
    platform::jsonField("minSimilarity", &Config::minSimilarity).codedWith(float32Json, float32Value),
    platform::jsonField("minCombinedConfidence", &Config::minCombinedConfidence).codedWith(float32Json, float32Value),
    platform::jsonField("minTermLength", &Config::minTermLength),
};

} // namespace

void to_json(platform::Json& json, const CustomVocabularyConfig& config)
{
    kConfigFields.encode(json, config);
}

void from_json(const platform::Json& json, CustomVocabularyConfig& config)
{
    kConfigFields.decode(json, config);
}

} // namespace zerrant
