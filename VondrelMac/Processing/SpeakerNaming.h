#pragma once

#include "VondrelCore/Cleanup/SpeakerNameMapper.h"
#include "VondrelCore/Records/TranscriptTurn.h"
#include "VondrelMac/Records/LearnedSpeaker.h"
#include "VondrelMac/Records/SpeakerMap.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vondrel {

// Names for a new transcript's speaker numbers: from the attendees of the
// meeting it was recorded in, or else from speakers the user named before.
namespace SpeakerNaming {

struct AttendeeNames {
    SpeakerMap<std::string> names;
    SpeakerMap<double> confidences;
};

// Asks the name mapper which attendee each speaker is; the turns of a named
// speaker take the name as their label. None (turns untouched) when the
// mapper names nobody. The attendee list goes to the mapper as it is (blank
// names included, they count), but a blank name is given to no speaker.
std::optional<AttendeeNames> nameFromAttendees(std::vector<TranscriptTurn>& turns,
    const std::vector<std::string>& attendeeNames, SpeakerNameMapper::CaptureMode captureMode,
    const std::optional<std::string>& userName);

// Speaker 0 gets the most often confirmed name, 1 the next, and so on, among
// the learned speakers confirmed in at least two recordings (equal counts
// keep their list order). Ranks only: voices are not compared.
SpeakerMap<std::string> learnedNames(const std::vector<LearnedSpeaker>& learned, int64_t speakerCount);

} // namespace SpeakerNaming

} // namespace vondrel
