/*
 * Declares a plain transcript segment and its JSON conversions.
 */
#pragma once

#include "Platform/Values/Json.h"
#include "Platform/Values/Uuid.h"

#include <cstdint>
#include <string>

namespace vondrel {

// One transcript segment.
struct SnapshotTranscriptSegment {
    platform::Uuid id;
    double startSec;
    double endSec;
    std::string text;
    double confidence;
    int64_t speakerLocalID;

    // Compares the doubles exactly, without a tolerance, so a segment holding a NaN is not even
    // equal to itself.
    bool operator==(const SnapshotTranscriptSegment&) const = default;
};

void to_json(platform::Json& json, const SnapshotTranscriptSegment& record);
// Throws platform::JsonError.
void from_json(const platform::Json& json, SnapshotTranscriptSegment& record);

} // namespace vondrel
