#pragma once

#include "Platform/ML/FeatureProvider.h"

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// Feature values held by name, in the order they were set. Prediction results
// come as one, in the order the model declares its outputs.
class DictionaryFeatureProvider : public FeatureProvider {
public:
    DictionaryFeatureProvider() = default;
    DictionaryFeatureProvider(std::initializer_list<std::pair<std::string, MultiArray>> arrays);
    explicit DictionaryFeatureProvider(std::vector<std::pair<std::string, FeatureValue>> values);

    // Adds a value, or replaces the one of the same name in its place.
    void set(const std::string& name, FeatureValue value);

    std::vector<std::string> featureNames() const override;
    std::optional<FeatureValue> featureValue(const std::string& name) const override;
    const FeatureValue* find(const std::string& name) const;
    size_t size() const { return values_.size(); }

private:
    std::vector<std::pair<std::string, FeatureValue>> values_;
};

} // namespace platform
