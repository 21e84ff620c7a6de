#include "VondrelCore/Backup/SnapshotFolder.h"

namespace vondrel {

void to_json(platform::Json& json, const SnapshotFolder& record)
{
    json = platform::Json::object();
    json["id"] = record.id;
    json["name"] = record.name;
    platform::setOptional(json, "parentFolderID", record.parentFolderID);
}

void from_json(const platform::Json& json, SnapshotFolder& record)
{
    record.id = platform::requiredValue<platform::Uuid>(json, "id");
    record.name = platform::requiredValue<std::string>(json, "name");
    record.parentFolderID = platform::optionalValue<platform::Uuid>(json, "parentFolderID");
}

} // namespace vondrel
