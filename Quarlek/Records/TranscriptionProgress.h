#pragma once

#include "Quarlek/Records/TranscriptionTimings.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quarlek {

// What the decoder reports to the caller while a window is being decoded.
struct TranscriptionProgress {
    TranscriptionTimings timings;
    std::string text;
    std::vector<int64_t> tokens;
    std::optional<float> temperature;
    std::optional<float> avgLogprob;
    std::optional<float> compressionRatio;
    int64_t windowId = 0;

    bool operator==(const TranscriptionProgress&) const = default;
};

// The decoding callback: false asks the decoder to stop the current window
// early; no answer lets it go on.
using TranscriptionCallback = std::function<std::optional<bool>(const TranscriptionProgress&)>;

} // namespace quarlek
