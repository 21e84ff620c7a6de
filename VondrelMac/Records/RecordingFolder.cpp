#include "VondrelMac/Records/RecordingFolder.h"

#include "VondrelCore/Text/CanonicalText.h"

namespace vondrel {

bool RecordingFolder::operator==(const RecordingFolder& other) const
{
    return id == other.id && canonicallyEqual(name, other.name) && canonicallyEqual(icon, other.icon)
        && canonicallyEqual(color, other.color) && createdAt == other.createdAt;
}

void to_json(platform::Json& json, const RecordingFolder& folder)
{
    json = platform::Json::object();
    json["id"] = folder.id;
    json["name"] = folder.name;
    json["icon"] = folder.icon;
    json["color"] = folder.color;
    json["createdAt"] = folder.createdAt;
}

void from_json(const platform::Json& json, RecordingFolder& folder)
{
    folder.id = platform::requiredValue<platform::Uuid>(json, "id");
    folder.name = platform::requiredValue<std::string>(json, "name");
    folder.icon = platform::requiredValue<std::string>(json, "icon");
    folder.color = platform::requiredValue<std::string>(json, "color");
    folder.createdAt = platform::requiredValue<platform::Date>(json, "createdAt");
}

} // namespace vondrel
