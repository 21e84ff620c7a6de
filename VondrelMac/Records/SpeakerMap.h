#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace vondrel {

struct TranscriptTurn;

// Speaker names or confidences of one recording, by local speaker id.
template <typename Value>
using SpeakerMap = std::map<int64_t, Value>;

// The name a turn's speaker goes by now: the recording's stored name for the
// speaker (`names` may be null: none stored), else the label in the turn.
const std::string& currentSpeakerName(const TranscriptTurn& turn, const SpeakerMap<std::string>* names);

} // namespace vondrel
