/*
 * Converts a speaker record to and from JSON through one constant table of key and member pairs.
 * Both directions use that table, so a key changed there changes writing and reading together.
 */
#include "VondrelCore/Backup/SnapshotSpeaker.h"

#include "Platform/Values/JsonFields.h"

namespace vondrel {

namespace {

using platform::jsonField;

constexpr platform::JsonFields kSnapshotSpeakerFields{
    jsonField("id", &SnapshotSpeaker::id),
    jsonField("label", &SnapshotSpeaker::label),
    jsonField("color", &SnapshotSpeaker::color),
    jsonField("isMe", &SnapshotSpeaker::isMe),
};

} // namespace

void to_json(platform::Json& json, const SnapshotSpeaker& record) { kSnapshotSpeakerFields.encode(json, record); }

void from_json(const platform::Json& json, SnapshotSpeaker& record) { kSnapshotSpeakerFields.decode(json, record); }

} // namespace vondrel
