#include "VondrelCore/Backup/SnapshotSpeaker.h"

namespace vondrel {

void to_json(platform::Json& json, const SnapshotSpeaker& record)
{
    json = platform::Json::object();
    json["id"] = record.id;
    json["label"] = record.label;
    json["color"] = record.color;
    json["isMe"] = record.isMe;
}

void from_json(const platform::Json& json, SnapshotSpeaker& record)
{
    record.id = platform::requiredValue<platform::Uuid>(json, "id");
    record.label = platform::requiredValue<std::string>(json, "label");
    record.color = platform::requiredValue<std::string>(json, "color");
    record.isMe = platform::requiredValue<bool>(json, "isMe");
}

} // namespace vondrel
