/*
 * Presents the arrays of three model stages as named features. A caller moves the arrays in
 * through a constructor, and the consumer then asks for the names and fetches each value by name.
 * Values are built from the public members at the time of the call, so a member replaced between
 * two reads shows up in the second.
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
        if (name == "audio")
            return platform::FeatureValue(audio);
        // Any other name, including one that differs only in case, gives an empty optional rather
        // than an error.
        return std::nullopt;
    }
};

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
        // This literal and the one in featureNames() must change together.
        if (name == "melspectrogram_features")
            return platform::FeatureValue(melspectrogram_features);
        return std::nullopt;
    }
};

// Input of one text-decoder step. Feature names equal the member names.
class TextDecoderInput : public platform::FeatureProvider {
public:
    // All seven parameters have one type, so two swapped arguments still compile; the order here
    // is the order of the members below.
    TextDecoderInput(platform::MultiArray input_ids, platform::MultiArray cache_length, platform::MultiArray key_cache,
                     platform::MultiArray value_cache, platform::MultiArray kv_cache_update_mask,
                     platform::MultiArray encoder_output_embeds, platform::MultiArray decoder_key_padding_mask);

    platform::MultiArray input_ids;
    platform::MultiArray cache_length;
    platform::MultiArray key_cache;
    platform::MultiArray value_cache;
    platform::MultiArray kv_cache_update_mask;
    platform::MultiArray encoder_output_embeds;
    platform::MultiArray decoder_key_padding_mask;

    std::vector<std::string> featureNames() const override;
    std::optional<platform::FeatureValue> featureValue(const std::string& name) const override;
};

} // namespace quarlek
