/*
 * Converts a transcript segment to and from JSON, with both directions driven by one constant
 * table.
 */
#include "VondrelCore/Backup/SnapshotTranscriptSegment.h"

#include "Platform/Values/JsonFields.h"

namespace vondrel {

namespace {

using platform::jsonField;

// Each key is tied to a member by pointer, so a member's type can change without touching this
// table, while renaming a key changes the JSON form.
constexpr platform::JsonFields kSnapshotTranscriptSegmentFields{
    jsonField("id", &SnapshotTranscriptSegment::id),
    jsonField("startSec", &SnapshotTranscriptSegment::startSec),
    jsonField("endSec", &SnapshotTranscriptSegment::endSec),
    jsonField("text", &SnapshotTranscriptSegment::text),
    jsonField("confidence", &SnapshotTranscriptSegment::confidence),
    jsonField("speakerLocalID", &SnapshotTranscriptSegment::speakerLocalID),
};

} // namespace

void to_json(platform::Json& json, const SnapshotTranscriptSegment& record) { kSnapshotTranscriptSegmentFields.encode(json, record); }

void from_json(const platform::Json& json, SnapshotTranscriptSegment& record) { kSnapshotTranscriptSegmentFields.decode(json, record); }

} // namespace vondrel
