#pragma once

#include "Platform/Values/Json.h"
#include "Platform/Values/Uuid.h"

#include <cstdint>
#include <string>

namespace vondrel {

// One line of a transcript, in time order within a recording.
struct TranscriptTurn {
    platform::Uuid id;
    // "Speaker " + (speakerLocalID + 1); given names live elsewhere.
    std::string speakerLabel;
    int64_t speakerLocalID;
    // "%02d:%02d" of the rounded start; minutes run past 59.
    std::string timestamp;
    double startSec;
    std::string text;
    bool isLive;

    bool operator==(const TranscriptTurn&) const = default;

    // "Speaker 1" for speaker 0.
    static std::string speakerLabelFor(int64_t speakerLocalID);
    // The start rounded to the nearest second as minutes and seconds,
    // "65:04" for 3903.6 s. A start that is negative or not a number reads
    // "00:00".
    static std::string timestampFor(double startSec);
};

void to_json(platform::Json& json, const TranscriptTurn& turn);
// The text of writeJson(to_json), written straight into `out`.
void appendJson(std::string& out, const TranscriptTurn& turn);
// Every key is required; throws platform::JsonError.
void from_json(const platform::Json& json, TranscriptTurn& turn);
// from_json's rules over a document read in one pass.
void readJson(platform::JsonReader& reader, TranscriptTurn& turn);

} // namespace vondrel
