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

// Two voices whose similarity (voiceSimilarity) is above this are taken for
// one speaker's. bench/VondrelMac/speaker_voice_benchmark measures it on the
// offline diarizer's voices of generated meetings in the test voices: one
// voice in two meetings came out at +0.9993 to +1.0000, two voices at
// -1.0000 to -0.9995. Of that wide gap this is the diarizer's own cut (its
// default clustering threshold, a cosine in the same embedding space), at
// which it takes two stretches of one recording for one speaker: a name is
// given no more readily across meetings than within one.
constexpr double kSameVoiceSimilarity = 0.6;

// The learned names of a new recording's speakers, by voice: a speaker is
// given the name of a learned speaker confirmed in at least two recordings
// whose voice is more similar to its own than kSameVoiceSimilarity. The most
// similar pairs go first, so each name goes to one speaker at most and each
// speaker gets one name at most. A speaker without a voice, and a learned
// speaker without one, take part in no pair.
SpeakerMap<std::string> learnedNames(
    const std::vector<LearnedSpeaker>& learned, const SpeakerMap<std::vector<double>>& voices);

} // namespace SpeakerNaming

} // namespace vondrel
