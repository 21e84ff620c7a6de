/*
 * Ties each model size to its text name through one constexpr table, from which both the name
 * lookup and the list of cases are drawn. Whether a variant is multilingual is decided apart from
 * that, by a switch over the enumerators, so the text of a name plays no part in it. A new variant
 * therefore touches the enum, the table with its entry count and, if it is English-only, the
 * switch.
 */
#pragma once

#include "Platform/Values/RawValueTable.h"

#include <string_view>

namespace quarlek {

// The size family of a model.
enum class ModelVariant {
    tiny,
    tinyEn,
    base,
    baseEn,
    small,
    smallEn,
    medium,
    mediumEn,
    large,
    largev2,
    largev3
};

namespace ModelVariants {
// The count 11 matches the enumerators one for one, so a new row also needs a higher count. The
// text can't be derived from the enumerator's spelling: tinyEn is "tiny.en" and largev3 is
// "large-v3".
inline constexpr platform::RawValueTable<ModelVariant, 11> descriptions{"ModelVariant", {{
                                                                                            {ModelVariant::tiny, "tiny"},
                                                                                            {ModelVariant::tinyEn, "tiny.en"},
                                                                                            {ModelVariant::base, "base"},
                                                                                            {ModelVariant::baseEn, "base.en"},
                                                                                            {ModelVariant::small, "small"},
                                                                                            {ModelVariant::smallEn, "small.en"},
                                                                                            {ModelVariant::medium, "medium"},
                                                                                            {ModelVariant::mediumEn, "medium.en"},
                                                                                            {ModelVariant::large, "large"},
                                                                                            {ModelVariant::largev2, "large-v2"},
                                                                                            {ModelVariant::largev3, "large-v3"},
                                                                                        }}};
inline constexpr auto allCases = descriptions.allCases();
} // namespace ModelVariants

inline std::string_view description(ModelVariant variant) { return ModelVariants::descriptions.rawValue(variant); }

// The English-only families are not.
constexpr bool isMultilingual(ModelVariant variant)
{
    switch (variant) {
    case ModelVariant::tinyEn:
    case ModelVariant::baseEn:
    case ModelVariant::smallEn:
    case ModelVariant::mediumEn:
        return false;
    // Anything not listed above counts as multilingual, which covers the large variants; an
    // English-only variant added to the enum must be listed or it ends up here.
    default:
        return true;
    }
}

} // namespace quarlek
