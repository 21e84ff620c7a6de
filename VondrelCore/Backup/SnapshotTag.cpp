#include "VondrelCore/Backup/SnapshotTag.h"

namespace vondrel {

void to_json(platform::Json& json, const SnapshotTag& record)
{
    json = platform::Json::object();
    json["id"] = record.id;
    json["name"] = record.name;
    json["color"] = record.color;
}

void from_json(const platform::Json& json, SnapshotTag& record)
{
    record.id = platform::requiredValue<platform::Uuid>(json, "id");
    record.name = platform::requiredValue<std::string>(json, "name");
    record.color = platform::requiredValue<std::string>(json, "color");
}

} // namespace vondrel
