#include "VondrelCore/Backup/SnapshotFolder.h"

#include "Platform/Values/JsonFields.h"

namespace vondrel {

namespace {

using platform::jsonField;

constexpr platform::JsonFields kSnapshotFolderFields{
    jsonField("id", &SnapshotFolder::id),
    jsonField("name", &SnapshotFolder::name),
    jsonField("parentFolderID", &SnapshotFolder::parentFolderID),
};

} // namespace

void to_json(platform::Json& json, const SnapshotFolder& record) { kSnapshotFolderFields.encode(json, record); }

void from_json(const platform::Json& json, SnapshotFolder& record) { kSnapshotFolderFields.decode(json, record); }

} // namespace vondrel
