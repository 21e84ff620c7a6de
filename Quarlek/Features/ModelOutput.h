#pragma once

#include "Platform/ML/FeatureProvider.h"
#include "Platform/ML/MultiArray.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quarlek {

// The outputs of a model stage: another provider (a prediction result, or
// arrays held by name) read by feature name. An accessor of a feature the
// provider lacks, or holds as no array, gives nothing.
class ModelOutput : public platform::FeatureProvider {
public:
    explicit ModelOutput(std::shared_ptr<const platform::FeatureProvider> features);
    // The arrays held under their names, in order.
    explicit ModelOutput(std::vector<std::pair<std::string, platform::MultiArray>> arrays);

    const platform::FeatureProvider& features() const { return *features_; }

    std::vector<std::string> featureNames() const override;
    std::optional<platform::FeatureValue> featureValue(const std::string& name) const override;

protected:
    std::optional<platform::MultiArray> array(const std::string& name) const;
    // The array with 16-bit float elements.
    std::optional<platform::MultiArray> halfArray(const std::string& name) const;

private:
    std::shared_ptr<const platform::FeatureProvider> features_;
};

} // namespace quarlek
