/*
 * Offers a single audio array to a model under the feature name "audio".
 */
#pragma once

#include "Platform/ML/FeatureProvider.h"
#include "Platform/ML/MultiArray.h"

#include <optional>
#include <string>
#include <vector>

namespace quarlek {

// Input of the mel-spectrogram model: one audio window.
class MelSpectrogramInput : public platform::FeatureProvider {
public:
    explicit MelSpectrogramInput(platform::MultiArray audio)
        : audio(std::move(audio))
    {
    }
    platform::MultiArray audio;

    std::vector<std::string> featureNames() const override { return {"audio"}; }
    std::optional<platform::FeatureValue> featureValue(const std::string& name) const override
    {
        // The name must match exactly and stay equal to the one in featureNames(), or a listed
        // feature would give nothing.
        if (name == "audio")
            return platform::FeatureValue(audio);
        return std::nullopt;
    }
};

} // namespace quarlek
