#include "VondrelCore/Records/TranscriptTurn.h"

#include "Platform/Values/JsonFields.h"

#include <cmath>
#include <cstdio>

namespace vondrel {

namespace {

using platform::jsonField;

constexpr platform::JsonFields kTranscriptTurnFields{
    jsonField("id", &TranscriptTurn::id),
    jsonField("speakerLabel", &TranscriptTurn::speakerLabel),
    jsonField("speakerLocalID", &TranscriptTurn::speakerLocalID),
    jsonField("timestamp", &TranscriptTurn::timestamp),
    jsonField("startSec", &TranscriptTurn::startSec),
    jsonField("text", &TranscriptTurn::text),
    jsonField("isLive", &TranscriptTurn::isLive),
};

} // namespace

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

void to_json(platform::Json& json, const TranscriptTurn& turn) { kTranscriptTurnFields.encode(json, turn); }

void appendJson(std::string& out, const TranscriptTurn& turn) { kTranscriptTurnFields.append(out, turn); }

void from_json(const platform::Json& json, TranscriptTurn& turn) { kTranscriptTurnFields.decode(json, turn); }

void readJson(platform::JsonReader& reader, TranscriptTurn& turn) { kTranscriptTurnFields.read(reader, turn); }

} // namespace vondrel
