#pragma once

#include "Platform/Values/RawValueTable.h"

#include <string>
#include <string_view>

namespace zerrant {

// The language packs of the PocketTTS repository; the raw value is the
// pack's folder name.
enum class PocketTtsLanguage {
    english,
    french24L,
    german,
    german24L,
    italian,
    italian24L,
    portuguese,
    portuguese24L,
    spanish,
    spanish24L
};

constexpr platform::RawValueTable<PocketTtsLanguage, 10> rawValueTable(PocketTtsLanguage)
{
    return {"PocketTtsLanguage", {{
        {PocketTtsLanguage::english, "english"},
        {PocketTtsLanguage::french24L, "french_24l"},
        {PocketTtsLanguage::german, "german"},
        {PocketTtsLanguage::german24L, "german_24l"},
        {PocketTtsLanguage::italian, "italian"},
        {PocketTtsLanguage::italian24L, "italian_24l"},
        {PocketTtsLanguage::portuguese, "portuguese"},
        {PocketTtsLanguage::portuguese24L, "portuguese_24l"},
        {PocketTtsLanguage::spanish, "spanish"},
        {PocketTtsLanguage::spanish24L, "spanish_24l"},
    }}};
}

inline constexpr auto pocketTtsLanguages = rawValueTable(PocketTtsLanguage {}).allCases();

constexpr std::string_view rawValue(PocketTtsLanguage language) { return rawValueTable(language).rawValue(language); }
// Exact, case-sensitive.
constexpr std::optional<PocketTtsLanguage> pocketTtsLanguage(std::string_view raw)
{
    return rawValueTable(PocketTtsLanguage {}).fromRawValue(raw);
}
// "v2/<raw value>": the pack's folder in the repository and in its cache folder.
std::string repoSubdirectory(PocketTtsLanguage language);
// Transformer layers of the pack's flow-LM: 6, or 24 for the "24l" packs.
int layerCount(PocketTtsLanguage language);

// Which flow-LM step model a pack is loaded with.
enum class PocketTtsPrecision {
    fp16,
    int8
};

// The case name, as log lines print it.
std::string_view caseName(PocketTtsPrecision precision);

} // namespace zerrant
