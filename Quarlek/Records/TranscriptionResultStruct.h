#pragma once

#include "Platform/Values/Json.h"
#include "Quarlek/Records/TranscriptionSegment.h"
#include "Quarlek/Records/TranscriptionTimings.h"

#include <optional>
#include <string>
#include <vector>

namespace quarlek {

// The plain value form of TranscriptionResult.
struct TranscriptionResultStruct {
    std::string text;
    std::vector<TranscriptionSegment> segments;
    std::string language;
    TranscriptionTimings timings;
    std::optional<float> seekTime;

    bool operator==(const TranscriptionResultStruct&) const = default;
};

// As TranscriptionResult's form, except that an absent "seekTime" is left out
// and may be missing when read.
void to_json(platform::Json& json, const TranscriptionResultStruct& result);
void from_json(const platform::Json& json, TranscriptionResultStruct& result);

} // namespace quarlek
