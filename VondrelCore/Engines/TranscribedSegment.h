#pragma once

#include "Platform/Values/Json.h"

#include <string>

namespace vondrel {

// One timed piece of recognised text, as a TranscriptionEngine returns it.
struct TranscribedSegment {
    double startSec = 0;
    double endSec = 0;
    std::string text;
    double confidence = 0;

    friend bool operator==(const TranscribedSegment&, const TranscribedSegment&) = default;
};

// Keys "startSec", "endSec", "text", "confidence"; all four are required.
void to_json(platform::Json& json, const TranscribedSegment& segment);
void from_json(const platform::Json& json, TranscribedSegment& segment);

} // namespace vondrel
