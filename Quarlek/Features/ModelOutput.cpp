/*
 * Backs model outputs with a single feature provider, either handed in or built from named arrays.
 * Every lookup is forwarded to it.
 */
#include "Quarlek/Features/ModelOutput.h"

#include "Platform/ML/DictionaryFeatureProvider.h"

namespace quarlek {

// The pointer must not be null, as the lookups dereference it without a check.
ModelOutput::ModelOutput(std::shared_ptr<const platform::FeatureProvider> features)
    : features_(std::move(features))
{
}

ModelOutput::ModelOutput(std::vector<std::pair<std::string, platform::MultiArray>> arrays)
{
    std::vector<std::pair<std::string, platform::FeatureValue>> values;
    // Names are copied and arrays moved out, which costs the caller nothing since the vector is
    // this constructor's own.
    for (auto& [name, array] : arrays)
        values.emplace_back(name, platform::FeatureValue(std::move(array)));
    features_ = std::make_shared<platform::DictionaryFeatureProvider>(std::move(values));
}

std::vector<std::string> ModelOutput::featureNames() const { return features_->featureNames(); }

std::optional<platform::FeatureValue> ModelOutput::featureValue(const std::string& name) const
{
    return features_->featureValue(name);
}

std::optional<platform::MultiArray> ModelOutput::array(const std::string& name) const
{
    return features_->multiArray(name);
}

std::optional<platform::MultiArray> ModelOutput::halfArray(const std::string& name) const
{
    auto value = array(name);
    // Without this test an absent feature would dereference an empty optional.
    if (!value)
        return std::nullopt;
    return value->converted(platform::MultiArrayDataType::float16);
}

} // namespace quarlek
