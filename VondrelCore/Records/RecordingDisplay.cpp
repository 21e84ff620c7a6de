#include "VondrelCore/Records/RecordingDisplay.h"

#include <chrono>

namespace vondrel {

void to_json(platform::Json& json, const RecordingDisplay& recording)
{
    json = platform::Json::object();
    json["id"] = recording.id;
    json["title"] = recording.title;
    json["source"] = recording.source;
    json["relativeTime"] = recording.relativeTime;
    json["durationLabel"] = recording.durationLabel;
    platform::setOptional(json, "preview", recording.preview);
    json["speakerInitials"] = recording.speakerInitials;
    json["date"] = recording.date;
}

void from_json(const platform::Json& json, RecordingDisplay& recording)
{
    using platform::optionalValue;
    using platform::requiredValue;
    recording.id = requiredValue<platform::Uuid>(json, "id");
    recording.title = requiredValue<std::string>(json, "title");
    recording.source = requiredValue<RecordingSource>(json, "source");
    recording.relativeTime = requiredValue<std::string>(json, "relativeTime");
    recording.durationLabel = requiredValue<std::string>(json, "durationLabel");
    recording.preview = optionalValue<std::string>(json, "preview");
    recording.speakerInitials
        = optionalValue<std::vector<std::string>>(json, "speakerInitials").value_or(std::vector<std::string>{});
    recording.date = optionalValue<platform::Date>(json, "date").value_or(std::chrono::system_clock::now());
}

} // namespace vondrel
