#include "VondrelCore/Backup/SnapshotTemplate.h"

namespace vondrel {

void to_json(platform::Json& json, const SnapshotTemplate& record)
{
    json = platform::Json::object();
    json["id"] = record.id;
    json["name"] = record.name;
    json["prompt"] = record.prompt;
    json["structure"] = record.structure;
    json["isCustom"] = record.isCustom;
}

void from_json(const platform::Json& json, SnapshotTemplate& record)
{
    record.id = platform::requiredValue<platform::Uuid>(json, "id");
    record.name = platform::requiredValue<std::string>(json, "name");
    record.prompt = platform::requiredValue<std::string>(json, "prompt");
    record.structure = platform::requiredValue<std::string>(json, "structure");
    record.isCustom = platform::requiredValue<bool>(json, "isCustom");
}

} // namespace vondrel
