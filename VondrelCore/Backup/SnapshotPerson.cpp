#include "VondrelCore/Backup/SnapshotPerson.h"

namespace vondrel {

void to_json(platform::Json& json, const SnapshotPerson& record)
{
    json = platform::Json::object();
    json["id"] = record.id;
    json["name"] = record.name;
    platform::setOptional(json, "email", record.email);
    json["aliases"] = record.aliases;
    platform::setOptional(json, "companyID", record.companyID);
}

void from_json(const platform::Json& json, SnapshotPerson& record)
{
    record.id = platform::requiredValue<platform::Uuid>(json, "id");
    record.name = platform::requiredValue<std::string>(json, "name");
    record.email = platform::optionalValue<std::string>(json, "email");
    record.aliases = platform::requiredValue<std::vector<std::string>>(json, "aliases");
    record.companyID = platform::optionalValue<platform::Uuid>(json, "companyID");
}

} // namespace vondrel
