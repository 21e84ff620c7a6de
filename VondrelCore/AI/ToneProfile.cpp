#include "VondrelCore/AI/ToneProfile.h"

#include "Platform/Values/JsonFields.h"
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

void to_json(platform::Json& json, ToneProfile::Formality formality)
{
    json = std::string(rawValue(formality));
}

void from_json(const platform::Json& json, ToneProfile::Formality& formality)
{
    formality = kFormalities.decode(json);
}

namespace {

using platform::jsonField;

constexpr platform::JsonFields kToneProfileFields{
    jsonField("averageSentenceLength", &ToneProfile::averageSentenceLength),
    jsonField("formality", &ToneProfile::formality),
    jsonField("commonSignoffs", &ToneProfile::commonSignoffs),
    jsonField("idioms", &ToneProfile::idioms),
    jsonField("description", &ToneProfile::description),
};

} // namespace

void to_json(platform::Json& json, const ToneProfile& profile)
{
    kToneProfileFields.encode(json, profile);
}

void from_json(const platform::Json& json, ToneProfile& profile)
{
    kToneProfileFields.decode(json, profile);
}

} // namespace vondrel
