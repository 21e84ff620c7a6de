#pragma once

#include "Platform/Values/RawValueTable.h"

#include <optional>
#include <string_view>

namespace vondrel {

// The orders of the model list; the raw value is the sort menu's label.
enum class ModelSortOption {
    recommended,
    size,
    quality,
    speed,
    newest
};

namespace ModelSortOptions {
inline constexpr platform::RawValueTable<ModelSortOption, 5> rawValues{"ModelSortOption", {{
                                                                                              {ModelSortOption::recommended, "Recommended"},
                                                                                              {ModelSortOption::size, "Smallest First"},
                                                                                              {ModelSortOption::quality, "Highest Quality"},
                                                                                              {ModelSortOption::speed, "Fastest"},
                                                                                              {ModelSortOption::newest, "Newest"},
                                                                                          }}};
inline constexpr auto allCases = rawValues.allCases();
} // namespace ModelSortOptions

inline std::string_view rawValue(ModelSortOption option) { return ModelSortOptions::rawValues.rawValue(option); }
inline std::optional<ModelSortOption> modelSortOptionFromRawValue(std::string_view raw)
{
    return ModelSortOptions::rawValues.fromRawValue(raw);
}

} // namespace vondrel
