#include "VondrelCore/Records/TranscriptTurn.h"

#include "VondrelCore/Records/JsonNumbers.h"

#include <cmath>
#include <cstdio>

namespace vondrel {

std::string TranscriptTurn::speakerLabelFor(int64_t speakerLocalID)
{
    return "Speaker " + std::to_string(speakerLocalID + 1);
}

std::string TranscriptTurn::timestampFor(double startSec)
{
    // Rounds half away from zero; the bound keeps the cast defined.
    const double rounded = std::round(startSec);
    const long long total
        = std::isfinite(rounded) && rounded > 0 ? static_cast<long long>(std::fmin(rounded, 9.0e15)) : 0;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02lld:%02lld", total / 60, total % 60);
    return buffer;
}

void to_json(platform::Json& json, const TranscriptTurn& turn)
{
    json = platform::Json::object();
    json["id"] = turn.id;
    json["speakerLabel"] = turn.speakerLabel;
    json["speakerLocalID"] = turn.speakerLocalID;
    json["timestamp"] = turn.timestamp;
    json["startSec"] = turn.startSec;
    json["text"] = turn.text;
    json["isLive"] = turn.isLive;
}

void from_json(const platform::Json& json, TranscriptTurn& turn)
{
    using platform::requiredValue;
    turn.id = requiredValue<platform::Uuid>(json, "id");
    turn.speakerLabel = requiredValue<std::string>(json, "speakerLabel");
    turn.speakerLocalID = requiredInteger(json, "speakerLocalID");
    turn.timestamp = requiredValue<std::string>(json, "timestamp");
    turn.startSec = requiredNumber(json, "startSec");
    turn.text = requiredValue<std::string>(json, "text");
    turn.isLive = requiredValue<bool>(json, "isLive");
}

} // namespace vondrel
