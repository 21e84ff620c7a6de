#pragma once

#include "Platform/Values/RawValueTable.h"

#include <QColor>

#include <optional>
#include <string_view>

namespace vondrel {

// A badge of a catalogue model, also used to filter the model list; the raw
// value is the badge's label.
enum class ModelTag {
    recommended,
    fast,
    balanced,
    powerful,
    small,
    multilingual,
    isNew,
    cloud
};

namespace ModelTags {
inline constexpr platform::RawValueTable<ModelTag, 8> rawValues{"ModelTag", {{
                                                                                {ModelTag::recommended, "Recommended"},
                                                                                {ModelTag::fast, "Fast"},
                                                                                {ModelTag::balanced, "Balanced"},
                                                                                {ModelTag::powerful, "Powerful"},
                                                                                {ModelTag::small, "Small"},
                                                                                {ModelTag::multilingual, "Multilingual"},
                                                                                {ModelTag::isNew, "New"},
                                                                                {ModelTag::cloud, "Cloud"},
                                                                            }}};
inline constexpr auto allCases = rawValues.allCases();
} // namespace ModelTags

inline std::string_view rawValue(ModelTag tag) { return ModelTags::rawValues.rawValue(tag); }
// Exact, case-sensitive match of a label.
inline std::optional<ModelTag> modelTagFromRawValue(std::string_view raw) { return ModelTags::rawValues.fromRawValue(raw); }
// The badge colour.
QColor color(ModelTag tag);

} // namespace vondrel
