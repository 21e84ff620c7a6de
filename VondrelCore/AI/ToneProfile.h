#pragma once

#include "Platform/Values/Json.h"
#include "VondrelCore/Support/RawValues.h"

#include <string>
#include <vector>

namespace vondrel {

// The user's writing style; `description` is what prompts receive.
struct ToneProfile {
    enum class Formality {
        casual,
        neutral,
        formal
    };

    // Words per sentence.
    double averageSentenceLength = 0;
    Formality formality = Formality::neutral;
    // Most frequent first, at most 3.
    std::vector<std::string> commonSignoffs;
    // Most frequent first, at most 5.
    std::vector<std::string> idioms;
    std::string description;

    bool operator==(const ToneProfile&) const = default;
};

constexpr platform::RawValueTable<ToneProfile::Formality, 3> rawValueTable(ToneProfile::Formality)
{
    return {"ToneProfile.Formality", {{
        {ToneProfile::Formality::casual, "casual"},
        {ToneProfile::Formality::neutral, "neutral"},
        {ToneProfile::Formality::formal, "formal"},
    }}};
}

// All five keys, named as the fields; reading requires every one of them and
// throws platform::JsonError otherwise.
void to_json(platform::Json& json, const ToneProfile& profile);
void from_json(const platform::Json& json, ToneProfile& profile);

} // namespace vondrel
