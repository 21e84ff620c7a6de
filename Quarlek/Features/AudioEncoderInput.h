/*
 * Wraps one mel array as a model input whose values are looked up by name, with featureNames
 * announcing the single name that featureValue answers.
 */
#pragma once

#include "Platform/ML/FeatureProvider.h"
#include "Platform/ML/MultiArray.h"

#include <optional>
#include <string>
#include <vector>

namespace quarlek {

// Input of the audio encoder: the log-mel features.
class AudioEncoderInput : public platform::FeatureProvider {
public:
    explicit AudioEncoderInput(platform::MultiArray melspectrogram_features)
        : melspectrogram_features(std::move(melspectrogram_features))
    {
    }
    platform::MultiArray melspectrogram_features;

    std::vector<std::string> featureNames() const override { return {"melspectrogram_features"}; }
    std::optional<platform::FeatureValue> featureValue(const std::string& name) const override
    {
        // The name must match the one in featureNames exactly; a different name yields nullopt
        // rather than an error.
        if (name == "melspectrogram_features")
            return platform::FeatureValue(melspectrogram_features);
        return std::nullopt;
    }
};

} // namespace quarlek
