#pragma once

#include "Platform/Values/Json.h"

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

namespace quarlek {

// How a file with more than one channel becomes mono.
struct AudioInputConfig {
    // Take one channel; an index outside the channels takes channel 0.
    struct SpecificChannel {
        int64_t index = 0;
        bool operator==(const SpecificChannel&) const = default;
    };
    // Mix the listed channels (all when absent), scaled to keep the loudest
    // chosen channel's peak.
    struct SumChannels {
        std::optional<std::vector<int64_t>> channels;
        bool operator==(const SumChannels&) const = default;
    };
    using ChannelMode = std::variant<SpecificChannel, SumChannels>;

    ChannelMode channelMode = SumChannels{};

    bool operator==(const AudioInputConfig&) const = default;
};

// {"specificChannel": {"_0": 2}}, {"sumChannels": {"_0": [0, 1]}} and, for
// an absent list, {"sumChannels": {}}. Reading wants exactly one key; throws
// platform::JsonError.
platform::Json encodeChannelMode(const AudioInputConfig::ChannelMode& mode);
AudioInputConfig::ChannelMode decodeChannelMode(const platform::Json& json);

} // namespace quarlek
