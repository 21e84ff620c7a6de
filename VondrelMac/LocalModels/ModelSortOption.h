#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace vondrel {

// The orders of the model list; the raw value is the sort menu's label.
enum class ModelSortOption { recommended, size, quality, speed, newest };

namespace ModelSortOptions {
inline constexpr std::array allCases = {ModelSortOption::recommended, ModelSortOption::size, ModelSortOption::quality,
    ModelSortOption::speed, ModelSortOption::newest};
} // namespace ModelSortOptions

std::string_view rawValue(ModelSortOption option);
std::optional<ModelSortOption> modelSortOptionFromRawValue(std::string_view raw);

} // namespace vondrel
