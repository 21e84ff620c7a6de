#include "VondrelCore/AI/ToneProfile.h"

#include "Platform/Values/JsonFields.h"

namespace vondrel {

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
