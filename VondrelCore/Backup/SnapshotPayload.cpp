#include "VondrelCore/Backup/SnapshotPayload.h"

#include "Platform/Values/JsonFields.h"

namespace vondrel {

namespace {

using platform::jsonField;

constexpr platform::JsonFields kSnapshotPayloadFields{
    jsonField("schemaVersion", &SnapshotPayload::schemaVersion),
    jsonField("createdAt", &SnapshotPayload::createdAt),
    jsonField("recordings", &SnapshotPayload::recordings),
    jsonField("people", &SnapshotPayload::people),
    jsonField("companies", &SnapshotPayload::companies),
    jsonField("templates", &SnapshotPayload::templates),
    // Written before speakers were part of the snapshot.
    jsonField("speakers", &SnapshotPayload::speakers).whenAbsent([] { return std::vector<SnapshotSpeaker>{}; }),
    jsonField("folders", &SnapshotPayload::folders),
    jsonField("tags", &SnapshotPayload::tags),
};

} // namespace

void to_json(platform::Json& json, const SnapshotPayload& payload) { kSnapshotPayloadFields.encode(json, payload); }

void from_json(const platform::Json& json, SnapshotPayload& payload) { kSnapshotPayloadFields.decode(json, payload); }

} // namespace vondrel
