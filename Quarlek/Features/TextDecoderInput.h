/*
 * Bundles the seven arrays of a decoder step so they can be read by feature name. The constructor
 * takes them by value, and both overrides answer for the public members.
 */
#pragma once

#include "Platform/ML/FeatureProvider.h"
#include "Platform/ML/MultiArray.h"

#include <optional>
#include <string>
#include <vector>

namespace quarlek {

// Input of one text-decoder step. Feature names equal the member names.
class TextDecoderInput : public platform::FeatureProvider {
public:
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

    // A new member needs an entry in the definitions of this method and of featureValue(); neither
    // list is derived from the members.
    std::vector<std::string> featureNames() const override;
    std::optional<platform::FeatureValue> featureValue(const std::string& name) const override;
};

} // namespace quarlek
