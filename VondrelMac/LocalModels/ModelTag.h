#pragma once

#include "VondrelCore/Support/RawValues.h"

#include <QColor>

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

constexpr platform::RawValueTable<ModelTag, 8> rawValueTable(ModelTag)
{
    return {"ModelTag", {{
        {ModelTag::recommended, "Recommended"},
        {ModelTag::fast, "Fast"},
        {ModelTag::balanced, "Balanced"},
        {ModelTag::powerful, "Powerful"},
        {ModelTag::small, "Small"},
        {ModelTag::multilingual, "Multilingual"},
        {ModelTag::isNew, "New"},
        {ModelTag::cloud, "Cloud"},
    }}};
}

// The badge colour.
QColor color(ModelTag tag);

} // namespace vondrel
