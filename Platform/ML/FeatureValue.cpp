/*
 * Tells which of the variant's three alternatives a feature value holds and hands it out only
 * through the accessor for that exact type; a mismatch gives nullopt, not an exception.
 */
#include "Platform/ML/FeatureValue.h"

namespace platform {

FeatureType FeatureValue::type() const
{
    if (std::holds_alternative<int64_t>(value_))
        return FeatureType::int64;
    if (std::holds_alternative<double>(value_))
        return FeatureType::float64;
    return FeatureType::multiArray;
}

std::optional<MultiArray> FeatureValue::multiArrayValue() const
{
    if (const auto* array = std::get_if<MultiArray>(&value_))
        return *array;
    return std::nullopt;
}

std::optional<int64_t> FeatureValue::int64Value() const
{
    // The scalars are not converted into each other: a value holding the double 3.0 gives nothing
    // here.
    if (const auto* value = std::get_if<int64_t>(&value_))
        return *value;
    return std::nullopt;
}

std::optional<double> FeatureValue::doubleValue() const
{
    if (const auto* value = std::get_if<double>(&value_))
        return *value;
    return std::nullopt;
}

} // namespace platform
