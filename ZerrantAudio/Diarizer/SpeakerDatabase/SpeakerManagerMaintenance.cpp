// The database-wide operations of SpeakerManager: moving a history entry,
// the sorted id list and the statistics line.
#include "ZerrantAudio/Diarizer/SpeakerDatabase/SpeakerManager.h"

#include "Platform/Values/NumberText.h"

#include <algorithm>

namespace zerrant {

// Both speakers and the entry are looked up before anything is changed, so a false result means
// the database is as it was. Durations, update counts and dates of both speakers stay the same.
bool SpeakerManager::reassignSegment(
    platform::Uuid segmentId, const std::string& fromSpeakerId, const std::string& toSpeakerId)
{
    const auto from = speakerDatabase_.find(fromSpeakerId);
    const auto to = speakerDatabase_.find(toSpeakerId);
    if (from == speakerDatabase_.end() || to == speakerDatabase_.end()) {
        logger_.warning("One or both speakers not found: from=" + fromSpeakerId + ", to=" + toSpeakerId);
        return false;
    }
    auto& history = from->second.rawEmbeddings;
    const auto entry = std::find_if(
        history.begin(), history.end(), [&](const RawEmbedding& raw) { return raw.segmentId == segmentId; });
    if (entry == history.end()) {
        logger_.warning("Segment " + segmentId.toString() + " not found in speaker " + fromSpeakerId);
        return false;
    }
    // Removing before appending: with one speaker on both sides the entry
    // moves to the end instead of appearing twice.
    RawEmbedding moved = std::move(*entry);
    // Erases the emptied slot left by the move, keeping the remaining entries in order.
    history.erase(entry);
    to->second.rawEmbeddings.push_back(std::move(moved));
    logger_.info("Reassigned segment " + segmentId.toString() + " from " + fromSpeakerId + " to " + toSpeakerId);
    return true;
}

// The map already iterates in byte order, so no sorting is needed. The order is textual, not
// numeric: "1", "10", "2".
std::vector<std::string> SpeakerManager::sortedSpeakerIds() const
{
    return speakerIds();
}

SpeakerManager::Statistics SpeakerManager::globalStatistics() const
{
    Statistics statistics;
    // An empty database returns the zeroed defaults, which also keeps the average below from
    // dividing by zero.
    if (speakerDatabase_.empty())
        return statistics;
    int64_t updates = 0;
    for (const auto& [id, speaker] : speakerDatabase_) {
        statistics.totalDuration += speaker.duration;
        updates += speaker.updateCount;
        if (!speaker.rawEmbeddings.empty())
            ++statistics.speakersWithHistory;
    }
    statistics.speakerCount = speakerCount();
    // Ten updates per speaker count as full confidence. Update counts of 4, 8 and 12 give 24 / 3 /
    // 10 = 0.8; a mean of 15 gives 1.5, which is capped at 1.
    const float ratio = static_cast<float>(updates) / static_cast<float>(statistics.speakerCount) / 10.0F;
    statistics.averageConfidence = std::min(ratio, 1.0F);
    logger_.info("Global stats - Speakers: " + std::to_string(statistics.speakerCount)
        + ", Duration: " + platform::fixedText(statistics.totalDuration, 1) + "s, Avg confidence: " + platform::fixedText(ratio, 2)
        + ", With history: " + std::to_string(statistics.speakersWithHistory));
    return statistics;
}

} // namespace zerrant
