#pragma once

#include "Platform/ML/MultiArrayConstraint.h"
#include "Platform/Values/RawValueTable.h"

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Kinds of feature a model takes or gives. Scalars reach the module as
// 0-dimensional tensors (int64, float64).
enum class FeatureType {
    int64,
    float64,
    multiArray
};

constexpr RawValueTable<FeatureType, 3> rawValueTable(FeatureType)
{
    return {"FeatureType", {{
        {FeatureType::int64, "int64"},
        {FeatureType::float64, "double"},
        {FeatureType::multiArray, "multiArray"},
    }}};
}

// One input or output of a model.
struct FeatureDescription {
    std::string name;
    FeatureType type = FeatureType::multiArray;
    bool isOptional = false;
    std::optional<MultiArrayConstraint> multiArrayConstraint; // multi-array features only

    static FeatureDescription multiArray(std::string name, MultiArrayConstraint constraint, bool isOptional = false)
    {
        return {std::move(name), FeatureType::multiArray, isOptional, std::move(constraint)};
    }
    static FeatureDescription multiArray(std::string name, MultiArrayDataType dataType, std::vector<int64_t> shape)
    {
        return multiArray(std::move(name), MultiArrayConstraint::fixed(dataType, std::move(shape)));
    }
    static FeatureDescription scalar(std::string name, FeatureType type, bool isOptional = false)
    {
        return {std::move(name), type, isOptional, std::nullopt};
    }

    friend bool operator==(const FeatureDescription&, const FeatureDescription&) = default;
};

} // namespace platform
