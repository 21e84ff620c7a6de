#pragma once

#include "Platform/ML/FeatureProvider.h"

namespace zerrant {

// The joint network's two inputs over buffers the decoding loop rewrites in
// place, so one provider serves every joint call of a decoding call.
class ReusableJointInputProvider : public platform::FeatureProvider {
public:
    ReusableJointInputProvider(platform::MultiArray encoderStep, platform::MultiArray decoderStep)
        : encoderStep_(std::move(encoderStep))
        , decoderStep_(std::move(decoderStep))
    {
    }

    std::vector<std::string> featureNames() const override { return {"encoder_step", "decoder_step"}; }
    std::optional<platform::FeatureValue> featureValue(const std::string& name) const override
    {
        if (name == "encoder_step")
            return platform::FeatureValue(encoderStep_);
        if (name == "decoder_step")
            return platform::FeatureValue(decoderStep_);
        return std::nullopt;
    }

    const platform::MultiArray& encoderStep() const { return encoderStep_; }
    const platform::MultiArray& decoderStep() const { return decoderStep_; }

private:
    platform::MultiArray encoderStep_;
    platform::MultiArray decoderStep_;
};

} // namespace zerrant
