/*
 * Implements the decoder input as two hand-written lists over seven members: the names, and a
 * table from name to member. A reader takes names from the first and looks each up in the second,
 * so both must cover the same strings.
 */
#include "Quarlek/Features/TextDecoderInput.h"

namespace quarlek {

// Inside each initializer's parentheses the name means the parameter, outside them the member, so
// the moves go from argument to member.
TextDecoderInput::TextDecoderInput(platform::MultiArray input_ids, platform::MultiArray cache_length,
    platform::MultiArray key_cache, platform::MultiArray value_cache,
    platform::MultiArray kv_cache_update_mask,
    platform::MultiArray encoder_output_embeds,
    platform::MultiArray decoder_key_padding_mask)
    : input_ids(std::move(input_ids))
    , cache_length(std::move(cache_length))
    , key_cache(std::move(key_cache))
    , value_cache(std::move(value_cache))
    , kv_cache_update_mask(std::move(kv_cache_update_mask))
    , encoder_output_embeds(std::move(encoder_output_embeds))
    , decoder_key_padding_mask(std::move(decoder_key_padding_mask))
{
}

std::vector<std::string> TextDecoderInput::featureNames() const
{
    return {"input_ids", "cache_length", "key_cache", "value_cache", "kv_cache_update_mask", "encoder_output_embeds",
        "decoder_key_padding_mask"};
}

std::optional<platform::FeatureValue> TextDecoderInput::featureValue(const std::string& name) const
{
    // Pointers keep the table from copying seven arrays on each lookup; only the matching one goes
    // into a FeatureValue.
    const std::pair<const char*, const platform::MultiArray*> features[] = {
        {"input_ids", &input_ids},
        {"cache_length", &cache_length},
        {"key_cache", &key_cache},
        {"value_cache", &value_cache},
        {"kv_cache_update_mask", &kv_cache_update_mask},
        {"encoder_output_embeds", &encoder_output_embeds},
        {"decoder_key_padding_mask", &decoder_key_padding_mask},
    };
    for (const auto& [featureName, array] : features)
        if (name == featureName)
            return platform::FeatureValue(*array);
    return std::nullopt;
}

} // namespace quarlek
