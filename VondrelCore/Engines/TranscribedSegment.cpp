/*
 * Converts a TranscribedSegment to and from JSON through a single field table.
 */
#include "VondrelCore/Engines/TranscribedSegment.h"

#include "Platform/Values/JsonFields.h"

namespace vondrel {

namespace {

using platform::jsonField;

// Encoding and decoding both read this table, so a key changed here changes in both directions,
// and JSON written under the old key no longer matches.
constexpr platform::JsonFields kTranscribedSegmentFields{
    jsonField("startSec", &TranscribedSegment::startSec),
    jsonField("endSec", &TranscribedSegment::endSec),
    jsonField("text", &TranscribedSegment::text),
    jsonField("confidence", &TranscribedSegment::confidence),
};

} // namespace

void to_json(platform::Json& json, const TranscribedSegment& segment) { kTranscribedSegmentFields.encode(json, segment); }

void from_json(const platform::Json& json, TranscribedSegment& segment) { kTranscribedSegmentFields.decode(json, segment); }

} // namespace vondrel
