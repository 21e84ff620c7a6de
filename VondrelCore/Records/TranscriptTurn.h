#pragma once

#include "Platform/Values/Json.h"
#include "Platform/Values/Uuid.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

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

    // What the recogniser writes for a stretch it heard nothing in.
    static constexpr std::string_view kBlankAudioMarker = "[BLANK_AUDIO]";

    // Whether the turn says anything: its text is not empty once trimmed of
    // white space, stripped of every "[BLANK_AUDIO]" marker and trimmed
    // again. The one rule for what is stored, shown, counted and used.
    bool hasText() const;
    static bool hasText(std::string_view text);

    // "Speaker 1" for speaker 0.
    static std::string speakerLabelFor(int64_t speakerLocalID);
    // The start rounded to the nearest second as minutes and seconds,
    // "65:04" for 3903.6 s. A start that is negative or not a number reads
    // "00:00".
    static std::string timestampFor(double startSec);
};

// Whether a transcript holds speech: some turn has text.
bool hasUsableText(const std::vector<TranscriptTurn>& turns);

// A transcript keeps no turn without text: it would show, export and count
// as a line that says nothing. Drops those turns from every transcript (a
// transcript left with none stays, empty); the others keep their order.
// Returns how many went.
size_t dropTurnsWithoutText(std::map<platform::Uuid, std::vector<TranscriptTurn>>& transcripts);

void to_json(platform::Json& json, const TranscriptTurn& turn);
// The text of writeJson(to_json), written straight into `out`.
void appendJson(std::string& out, const TranscriptTurn& turn);
// Every key is required; throws platform::JsonError.
void from_json(const platform::Json& json, TranscriptTurn& turn);
// from_json's rules over a document read in one pass.
void readJson(platform::JsonReader& reader, TranscriptTurn& turn);

} // namespace vondrel
