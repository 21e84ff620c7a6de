/*
 * Converts a channel mode to a JSON object and back. The single key names the alternative, and the
 * object beneath it holds that alternative's data under "_0".
 */
#include "Quarlek/Audio/AudioInputConfig.h"

#include <string>

namespace quarlek {

platform::Json encodeChannelMode(const AudioInputConfig::ChannelMode& mode)
{
    platform::Json payload = platform::Json::object();
    platform::Json json = platform::Json::object();
    if (const auto* specific = std::get_if<AudioInputConfig::SpecificChannel>(&mode)) {
        payload["_0"] = specific->index;
        json["specificChannel"] = std::move(payload);
    } else {
        const auto& sum = std::get<AudioInputConfig::SumChannels>(mode);
        // An absent list writes no "_0", which keeps it distinct from an empty list, written as
        // [].
        if (sum.channels)
            payload["_0"] = *sum.channels;
        json["sumChannels"] = std::move(payload);
    }
    return json;
}

AudioInputConfig::ChannelMode decodeChannelMode(const platform::Json& json)
{
    // This has to come before begin() is used, since an empty object has no entry to read.
    if (!json.is_object() || json.size() != 1)
        throw platform::JsonError("Invalid number of keys found, expected one.");
    const auto entry = json.begin();
    const std::string& key = entry.key();
    const platform::Json& payload = entry.value();
    if (!payload.is_object())
        platform::throwUnexpected(payload, "an object for the key \"" + key + "\"");
    if (key == "specificChannel")
        return AudioInputConfig::SpecificChannel{platform::requiredValue<int64_t>(payload, "_0")};
    // The list is optional, so a missing or null "_0" gives an absent one, whereas specificChannel
    // throws without its index.
    if (key == "sumChannels")
        return AudioInputConfig::SumChannels{platform::optionalValue<std::vector<int64_t>>(payload, "_0")};
    throw platform::JsonError("Unknown channel mode \"" + key + "\".");
}

} // namespace quarlek
