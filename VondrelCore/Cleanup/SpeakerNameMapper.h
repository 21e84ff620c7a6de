#pragma once

#include "VondrelCore/Records/TranscriptTurn.h"
#include "VondrelCore/Support/RawValues.h"

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vondrel {

// Proposes attendee names for a transcript's numbered speakers from evidence
// in the transcript: introductions, answers after a name is said, the local
// user as the busiest microphone speaker, and a last speaker meeting a last
// name. It only proposes; the caller applies the names.
namespace SpeakerNameMapper {

enum class CaptureMode {
    mic,
    systemAudio
};

struct SpeakerAssignment {
    enum class Source {
        nameMention,
        selfIdentification,
        countConstraint,
        dominantSpeaker
    };

    // The attendee name as given (the full name).
    std::string name;
    // 0 to 1.
    double confidence = 0;
    Source source = Source::nameMention;

    friend bool operator==(const SpeakerAssignment&, const SpeakerAssignment&) = default;
};

constexpr platform::RawValueTable<SpeakerAssignment::Source, 4> rawValueTable(SpeakerAssignment::Source)
{
    return {"SpeakerAssignment.Source", {{
        {SpeakerAssignment::Source::nameMention, "nameMention"},
        {SpeakerAssignment::Source::selfIdentification, "selfIdentification"},
        {SpeakerAssignment::Source::countConstraint, "countConstraint"},
        {SpeakerAssignment::Source::dominantSpeaker, "dominantSpeaker"},
    }}};
}

// What the mapper reads of one transcript turn.
struct TurnEvidence {
    int64_t speakerLocalID = 0;
    double startSec = 0;
    std::string_view text;
};

// Speaker number -> proposed name; speakers without evidence have no entry
// and no name is given twice. Without `userName` the account's full name
// stands for the local user. Ties go to the lower speaker number and to the
// earlier attendee.
std::map<int64_t, SpeakerAssignment> map(std::span<const TurnEvidence> turns,
    const std::vector<std::string>& attendeeNames, CaptureMode captureMode,
    const std::optional<std::string>& userName = std::nullopt);

// The same over a transcript's turns (their speaker number, start and text).
std::map<int64_t, SpeakerAssignment> map(const std::vector<TranscriptTurn>& turns,
    const std::vector<std::string>& attendeeNames, CaptureMode captureMode,
    const std::optional<std::string>& userName = std::nullopt);

} // namespace SpeakerNameMapper

} // namespace vondrel
