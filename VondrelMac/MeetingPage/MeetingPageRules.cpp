#include "VondrelMac/MeetingPage/MeetingPageRules.h"

#include "VondrelMac/ContentView/MainWindowRules.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

namespace vondrel {

// ---- The live recording view and the page's live card ------------------------

// (end of the live rules)

// ---- The page: title, details and speakers -----------------------------------

// (end of the page rules)

// ---- The notes section ---------------------------------------------------------

// (end of the notes rules)

// ---- The transcript panel and the player ----------------------------------------

QString MeetingPageRules::formatPlaybackTime(double seconds)
{
    if (!std::isfinite(seconds) || seconds < 0)
        return MainWindowRules::elapsedTimeLabel(0);
    // 2^63 is the first double past int64; converting it would be undefined.
    constexpr double pastInt64 = 9223372036854775808.0;
    const qint64 whole = seconds >= pastInt64 ? std::numeric_limits<qint64>::max() : static_cast<qint64>(seconds);
    return MainWindowRules::elapsedTimeLabel(whole);
}

std::optional<size_t> MeetingPageRules::currentTurnIndex(const std::vector<TranscriptTurn>& turns, bool isPlaying, double time)
{
    if (!isPlaying && !(time > 0))
        return std::nullopt;
    for (size_t index = turns.size(); index-- > 0;)
        if (turns[index].startSec <= time)
            return index;
    return std::nullopt;
}

double MeetingPageRules::playbackProgress(double time, double duration)
{
    return duration > 0 ? time / duration : 0;
}

double MeetingPageRules::skipBackTarget(double time)
{
    return time - 15 >= 0 ? time - 15 : 0;
}

double MeetingPageRules::skipForwardTarget(double time, double duration)
{
    return time + 15 < duration ? time + 15 : duration;
}

double MeetingPageRules::barFraction(double x, double width)
{
    if (!(width > 0))
        return 0;
    return std::clamp(x / width, 0.0, 1.0);
}

std::vector<std::pair<int64_t, std::string>> MeetingPageRules::speakerChipLabels(const std::vector<TranscriptTurn>& turns)
{
    std::vector<std::pair<int64_t, std::string>> chips;
    std::set<int64_t> seen;
    for (const auto& turn : turns)
        if (seen.insert(turn.speakerLocalID).second)
            chips.emplace_back(turn.speakerLocalID, turn.speakerLabel);
    return chips;
}

std::string MeetingPageRules::speakerDisplayName(int64_t speakerID, const SpeakerMap<std::string>& names)
{
    const auto name = names.find(speakerID);
    return name != names.end() ? name->second : TranscriptTurn::speakerLabelFor(speakerID);
}

std::optional<std::pair<int64_t, int64_t>> MeetingPageRules::mergePair(
    int64_t from, int64_t into, const std::vector<int64_t>& speakerIDs)
{
    if (speakerIDs.size() < 2)
        return std::nullopt;
    const int64_t source = from >= 0 ? from : speakerIDs[0];
    const int64_t target = into >= 0 ? into : speakerIDs[1];
    if (source == target)
        return std::nullopt;
    return std::pair(source, target);
}

// (end of the panel rules)

} // namespace vondrel
