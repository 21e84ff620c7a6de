#include "VondrelCore/Backup/SnapshotCompany.h"

namespace vondrel {

void to_json(platform::Json& json, const SnapshotCompany& record)
{
    json = platform::Json::object();
    json["id"] = record.id;
    json["name"] = record.name;
    platform::setOptional(json, "domain", record.domain);
}

void from_json(const platform::Json& json, SnapshotCompany& record)
{
    record.id = platform::requiredValue<platform::Uuid>(json, "id");
    record.name = platform::requiredValue<std::string>(json, "name");
    record.domain = platform::optionalValue<std::string>(json, "domain");
}

} // namespace vondrel
