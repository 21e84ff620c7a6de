#include "VondrelCore/AI/ToneProfile.h"

#include "VondrelCore/Records/JsonNumbers.h"
#include "Platform/Values/RawValueTable.h"

namespace vondrel {

namespace {
constexpr platform::RawValueTable<ToneProfile::Formality, 3> kFormalities{"ToneProfile.Formality", {{
    {ToneProfile::Formality::casual, "casual"},
    {ToneProfile::Formality::neutral, "neutral"},
    {ToneProfile::Formality::formal, "formal"},
}}};
}

std::string_view rawValue(ToneProfile::Formality formality)
{
    return kFormalities.rawValue(formality);
}

std::optional<ToneProfile::Formality> formalityFromRawValue(std::string_view raw)
{
    return kFormalities.fromRawValue(raw);
}

void to_json(platform::Json& json, const ToneProfile& profile)
{
    json = platform::Json::object();
    json["averageSentenceLength"] = profile.averageSentenceLength;
    json["formality"] = std::string(rawValue(profile.formality));
    json["commonSignoffs"] = profile.commonSignoffs;
    json["idioms"] = profile.idioms;
    json["description"] = profile.description;
}

void from_json(const platform::Json& json, ToneProfile& profile)
{
    using platform::requiredValue;
    profile.averageSentenceLength = requiredNumber(json, "averageSentenceLength");
    if (!json.contains("formality"))
        throw platform::JsonError("Missing key \"formality\".");
    profile.formality = kFormalities.decode(json.at("formality"));
    profile.commonSignoffs = requiredValue<std::vector<std::string>>(json, "commonSignoffs");
    profile.idioms = requiredValue<std::vector<std::string>>(json, "idioms");
    profile.description = requiredValue<std::string>(json, "description");
}

} // namespace vondrel
