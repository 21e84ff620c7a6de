#include "VondrelCore/Backup/SnapshotPayload.h"

#include "VondrelCore/Records/JsonNumbers.h"

namespace vondrel {

void to_json(platform::Json& json, const SnapshotPayload& payload)
{
    json = platform::Json::object();
    json["schemaVersion"] = payload.schemaVersion;
    json["createdAt"] = payload.createdAt;
    json["recordings"] = payload.recordings;
    json["people"] = payload.people;
    json["companies"] = payload.companies;
    json["templates"] = payload.templates;
    json["speakers"] = payload.speakers;
    json["folders"] = payload.folders;
    json["tags"] = payload.tags;
}

void from_json(const platform::Json& json, SnapshotPayload& payload)
{
    using platform::requiredValue;
    payload.schemaVersion = requiredInteger(json, "schemaVersion");
    payload.createdAt = requiredValue<platform::Date>(json, "createdAt");
    payload.recordings = requiredValue<std::vector<SnapshotRecording>>(json, "recordings");
    payload.people = requiredValue<std::vector<SnapshotPerson>>(json, "people");
    payload.companies = requiredValue<std::vector<SnapshotCompany>>(json, "companies");
    payload.templates = requiredValue<std::vector<SnapshotTemplate>>(json, "templates");
    // Written before speakers were part of the snapshot.
    payload.speakers = platform::optionalValue<std::vector<SnapshotSpeaker>>(json, "speakers")
                           .value_or(std::vector<SnapshotSpeaker>{});
    payload.folders = requiredValue<std::vector<SnapshotFolder>>(json, "folders");
    payload.tags = requiredValue<std::vector<SnapshotTag>>(json, "tags");
}

} // namespace vondrel
