#pragma once

#include "Platform/Values/Json.h"

#include <optional>
#include <string>
#include <string_view>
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

std::string_view rawValue(ToneProfile::Formality formality);
std::optional<ToneProfile::Formality> formalityFromRawValue(std::string_view raw);
void to_json(platform::Json& json, ToneProfile::Formality formality);
void from_json(const platform::Json& json, ToneProfile::Formality& formality);

// All five keys, named as the fields; reading requires every one of them and
// throws platform::JsonError otherwise.
void to_json(platform::Json& json, const ToneProfile& profile);
void from_json(const platform::Json& json, ToneProfile& profile);

} // namespace vondrel
