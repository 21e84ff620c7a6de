#pragma once

#include "Platform/ML/FeatureDescription.h"
#include "Platform/ML/MultiArray.h"

#include <cstdint>
#include <optional>
#include <variant>

namespace platform {

// One named value going into or coming out of a model.
class FeatureValue {
public:
    FeatureValue(MultiArray array)
        : value_(std::move(array))
    {
    }
    FeatureValue(int64_t value)
        : value_(value)
    {
    }
    FeatureValue(double value)
        : value_(value)
    {
    }

    FeatureType type() const;
    // The array itself (same storage), when this value is one.
    std::optional<MultiArray> multiArrayValue() const;
    const MultiArray* multiArrayPointer() const { return std::get_if<MultiArray>(&value_); }
    std::optional<int64_t> int64Value() const;
    std::optional<double> doubleValue() const;

private:
    std::variant<MultiArray, int64_t, double> value_;
};

} // namespace platform
