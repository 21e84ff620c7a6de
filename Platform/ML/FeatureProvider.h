#pragma once

#include "Platform/ML/FeatureValue.h"

#include <optional>
#include <string>
#include <vector>

namespace platform {

// A set of named feature values: what a prediction takes and gives.
class FeatureProvider {
public:
    virtual ~FeatureProvider() = default;

    virtual std::vector<std::string> featureNames() const = 0;
    // Nothing for a name the provider does not carry.
    virtual std::optional<FeatureValue> featureValue(const std::string& name) const = 0;

    // The named feature when it is a multi-array.
    std::optional<MultiArray> multiArray(const std::string& name) const
    {
        auto value = featureValue(name);
        return value ? value->multiArrayValue() : std::nullopt;
    }
};

} // namespace platform
