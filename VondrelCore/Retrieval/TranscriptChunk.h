#pragma once

#include "Platform/Values/Date.h"
#include "Platform/Values/Json.h"
#include "Platform/Values/Uuid.h"

#include <cstdint>
#include <optional>
#include <string>

namespace vondrel {

// A window of consecutive transcript turns of one recording: what the
// retrieval index embeds, stores and hands back as context.
struct TranscriptChunk {
    // Positions of the first and the last turn (the last one included).
    struct TurnRange {
        int64_t lower = 0;
        int64_t upper = 0;
        bool operator==(const TurnRange&) const = default;
    };

    platform::Uuid id;
    platform::Uuid recordingID;
    // Copies taken when the chunk was made.
    std::string recordingTitle;
    platform::Date recordingDate;
    // The label met most often among the turns.
    std::optional<std::string> speakerName;
    // One "[timestamp label] text" line per turn.
    std::string text;
    double startTime = 0;
    TurnRange turnIndices;

    bool operator==(const TranscriptChunk&) const = default;
};

// Dates as seconds since 2001; "speakerName" written only when present.
void to_json(platform::Json& json, const TranscriptChunk& chunk);
// The text of writeJson(to_json), written straight into `out`.
void appendJson(std::string& out, const TranscriptChunk& chunk);
// Every key but "speakerName" is required, and turnIndices must be two
// integers in order; throws platform::JsonError.
void from_json(const platform::Json& json, TranscriptChunk& chunk);

} // namespace vondrel
