#pragma once

#include "VondrelCore/Support/RawValues.h"

namespace vondrel {

// The orders of the model list; the raw value is the sort menu's label.
enum class ModelSortOption {
    recommended,
    size,
    quality,
    speed,
    newest
};

constexpr platform::RawValueTable<ModelSortOption, 5> rawValueTable(ModelSortOption)
{
    return {"ModelSortOption", {{
        {ModelSortOption::recommended, "Recommended"},
        {ModelSortOption::size, "Smallest First"},
        {ModelSortOption::quality, "Highest Quality"},
        {ModelSortOption::speed, "Fastest"},
        {ModelSortOption::newest, "Newest"},
    }}};
}

} // namespace vondrel
