/*
 * Returns a reference into the map or the turn, so the result is valid only while that source
 * lives unchanged.
 */
#include "VondrelMac/Records/SpeakerMap.h"

#include "VondrelCore/Records/TranscriptTurn.h"

namespace vondrel {

const std::string& currentSpeakerName(const TranscriptTurn& turn, const SpeakerMap<std::string>* names)
{
    if (names)
        if (const auto stored = names->find(turn.speakerLocalID); stored != names->end())
            return stored->second;
    return turn.speakerLabel;
}

} // namespace vondrel
