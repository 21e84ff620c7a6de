#pragma once

#include "Platform/Values/Date.h"
#include "Platform/Values/Json.h"
#include "VondrelCore/Backup/SnapshotCompany.h"
#include "VondrelCore/Backup/SnapshotFolder.h"
#include "VondrelCore/Backup/SnapshotPerson.h"
#include "VondrelCore/Backup/SnapshotRecording.h"
#include "VondrelCore/Backup/SnapshotSpeaker.h"
#include "VondrelCore/Backup/SnapshotTag.h"
#include "VondrelCore/Backup/SnapshotTemplate.h"

#include <cstdint>
#include <vector>

namespace vondrel {

// The whole entity model as plain values: every relationship has become an
// identifier or a nested list.
struct SnapshotPayload {
    int64_t schemaVersion; // the caller's format version
    platform::Date createdAt;
    std::vector<SnapshotRecording> recordings;
    std::vector<SnapshotPerson> people;
    std::vector<SnapshotCompany> companies;
    std::vector<SnapshotTemplate> templates;
    std::vector<SnapshotSpeaker> speakers;
    std::vector<SnapshotFolder> folders;
    std::vector<SnapshotTag> tags;

    bool operator==(const SnapshotPayload&) const = default;
};

void to_json(platform::Json& json, const SnapshotPayload& payload);
// Every key is required but "speakers" (missing or null: none). Throws
// platform::JsonError.
void from_json(const platform::Json& json, SnapshotPayload& payload);

} // namespace vondrel
