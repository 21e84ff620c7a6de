#include "VondrelCore/Backup/SnapshotSpeaker.h"

#include "Platform/Values/JsonFields.h"

namespace vondrel {

namespace {

using platform::jsonField;

constexpr platform::JsonFields kFields{
    jsonField("id", &SnapshotSpeaker::id),
    jsonField("label", &SnapshotSpeaker::label),
    jsonField("color", &SnapshotSpeaker::color),
    jsonField("isMe", &SnapshotSpeaker::isMe),
};

} // namespace

void to_json(platform::Json& json, const SnapshotSpeaker& record) { kFields.encode(json, record); }

void from_json(const platform::Json& json, SnapshotSpeaker& record) { kFields.decode(json, record); }

} // namespace vondrel
