#pragma once

#include <QColor>

#include <array>
#include <optional>
#include <string_view>

namespace vondrel {

// A badge of a catalogue model, also used to filter the model list; the raw
// value is the badge's label.
enum class ModelTag { recommended, fast, balanced, powerful, small, multilingual, isNew, cloud };

namespace ModelTags {
inline constexpr std::array allCases = {ModelTag::recommended, ModelTag::fast, ModelTag::balanced, ModelTag::powerful,
    ModelTag::small, ModelTag::multilingual, ModelTag::isNew, ModelTag::cloud};
} // namespace ModelTags

std::string_view rawValue(ModelTag tag);
// Exact, case-sensitive match of a label.
std::optional<ModelTag> modelTagFromRawValue(std::string_view raw);
// The badge colour.
QColor color(ModelTag tag);

} // namespace vondrel
