/*
 * Matches voice embeddings to stored speakers by cosine distance, and creates, updates, merges and
 * removes their records. The main path is assignSpeaker: it normalises the embedding, looks for
 * the closest profile, then either hands the match to updateSpeakerEmbedding or takes a number
 * from freeSpeakerId and stores a new speaker. The map and the two id counters are the shared
 * state: removing or merging speakers leaves the counters alone, while reset and
 * initializeKnownSpeakers compute them afresh. Conditional removals go through removeMatching,
 * which applies the permanence check in one place.
 */
#include "ZerrantAudio/Diarizer/SpeakerDatabase/SpeakerManager.h"

#include "ZerrantAudio/Diarizer/Offline/OfflineReconstruction.h"
#include "ZerrantAudio/Diarizer/SpeakerDatabase/SpeakerUtilities.h"
#include "ZerrantAudio/Text/DecimalInteger.h"

#include "Platform/DSP/Blas.h"
#include "Platform/Values/NumberText.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

namespace zerrant {

namespace {

// Passed as alpha to updateMainEmbedding whenever a match is close enough to refine the stored
// profile.
constexpr float kRefinementAlpha = 0.9F;
constexpr int64_t kTopId = std::numeric_limits<int64_t>::max();

// The id after `value`; at the top of the range the counter stays.
int64_t idAfter(int64_t value)
{
    // Adding one to the top value would overflow a signed integer, which is undefined behaviour,
    // so the top maps to itself.
    return value == kTopId ? kTopId : value + 1;
}

} // namespace

// In each initialiser the outer name is the member and the inner one the parameter. The thresholds
// are plain public members, so a changed value takes effect from the next call that reads it.
SpeakerManager::SpeakerManager(
    float speakerThreshold, float embeddingThreshold, float minSpeechDuration, float minEmbeddingUpdateDuration)
    : speakerThreshold(speakerThreshold)
    , embeddingThreshold(embeddingThreshold)
    , minSpeechDuration(minSpeechDuration)
    , minEmbeddingUpdateDuration(minEmbeddingUpdateDuration)
    , logger_("SpeakerManager")
{
}

// Linear scan over the whole map. With an empty database, or when every distance is infinite, the
// result is no id and infinity, so callers must test the id before using it.
std::pair<std::optional<std::string>, float> SpeakerManager::findClosestSpeaker(
    const std::vector<float>& embedding) const
{
    std::optional<std::string> closest;
    float best = std::numeric_limits<float>::infinity();
    for (const auto& [id, speaker] : speakerDatabase_) {
        const float distance = SpeakerUtilities::cosineDistance(embedding, speaker.currentEmbedding);
        // The strict comparison lets the first of two equally distant speakers win, and that is
        // byte order of the ids: "10" comes before "2". It also keeps out the infinity that
        // cosineDistance returns for embeddings of unequal length or zero magnitude.
        if (distance < best) {
            best = distance;
            closest = id;
        }
    }
    return {closest, best};
}

std::pair<std::optional<std::string>, float> SpeakerManager::findSpeaker(
    const std::vector<float>& embedding, std::optional<float> threshold) const
{
    const float limit = threshold.value_or(speakerThreshold);
    auto [id, distance] = findClosestSpeaker(embedding);
    // The limit is inclusive here but exclusive in assignSpeaker: at a limit of 0.65, a distance
    // of exactly 0.65 is found by this lookup, yet would not make the embedding join that speaker.
    // The id test matters when the limit itself is infinite, because the distance of an empty
    // result would then pass.
    if (id && distance <= limit)
        return {id, distance};
    // A closest speaker beyond the limit is reported just like an empty database;
    // findClosestSpeaker gives the actual distance.
    return {std::nullopt, std::numeric_limits<float>::infinity()};
}

std::vector<std::pair<std::string, float>> SpeakerManager::findMatchingSpeakers(
    const std::vector<float>& embedding, std::optional<float> threshold) const
{
    const float limit = threshold.value_or(speakerThreshold);
    std::vector<std::pair<std::string, float>> matches;
    for (const auto& [id, speaker] : speakerDatabase_) {
        const float distance = SpeakerUtilities::cosineDistance(embedding, speaker.currentEmbedding);
        if (distance <= limit)
            matches.emplace_back(id, distance);
    }
    // The matches arrive in id order and a stable sort keeps that order among equal distances, so
    // the listing is the same on each run.
    std::stable_sort(matches.begin(), matches.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    return matches;
}

std::optional<int64_t> SpeakerManager::freeSpeakerId() const
{
    // Preloading can set the counter below ids already stored: pass over them.
    int64_t candidate = nextSpeakerId_;
    // Ids are compared as text, so a stored "07" does not occupy number 7. For example, with the
    // counter at 2 and "2", "3" and "5" stored, the result is 4.
    while (speakerDatabase_.contains(std::to_string(candidate))) {
        // Tested before the increment, which would overflow at the top. Nothing is returned only
        // when the top id itself is taken. The counter is not changed here; assignSpeaker advances
        // it once the number is used.
        if (candidate == kTopId)
            return std::nullopt;
        ++candidate;
    }
    return candidate;
}

// Returns a copy of the speaker as it stands after the call, so later changes in the database do
// not show in it. Nothing is returned for a wrong embedding size, for an unmatched segment that is
// too short, or when the ids have run out.
std::optional<Speaker> SpeakerManager::assignSpeaker(
    const std::vector<float>& embedding, float speechDuration, std::optional<float> threshold)
{
    if (embedding.size() != kEmbeddingSize) {
        logger_.error("Invalid embedding size: " + std::to_string(embedding.size()));
        return std::nullopt;
    }
    // Normalising once gives the search, the profile update and a new record the same scaled
    // vector, and lets cosineDistance take its shortcut for unit lengths.
    const auto normalized = l2Normalized(embedding);
    const float limit = threshold.value_or(speakerThreshold);
    const auto [closest, distance] = findClosestSpeaker(normalized);
    // A match is accepted whatever the length of the segment; minSpeechDuration matters only for
    // founding a speaker. The id is a copy held by the optional, so it does not depend on the map
    // entry.
    if (closest && distance < limit) {
        updateSpeakerEmbedding(*closest, normalized, speechDuration, distance);
        // The lookup cannot fail: the id was just found in the map, and the update erases nothing.
        return speakerDatabase_.at(*closest);
    }
    // Written as a negation so that a NaN duration is refused too; a plain less-than test would
    // let it through.
    if (!(speechDuration >= minSpeechDuration)) {
        logger_.debug("Audio segment too short (" + platform::shortestText(speechDuration) + "s) to create new speaker");
        return std::nullopt;
    }
    const auto number = freeSpeakerId();
    if (!number) {
        logger_.error("No speaker id left after " + std::to_string(kTopId) + ": no new speaker created");
        return std::nullopt;
    }
    // The counter moves past the number actually used, including any stored ids that were passed
    // over. With the counter at 2 and the number 4 chosen, the next search starts at 5.
    nextSpeakerId_ = idAfter(*number);
    highestSpeakerId_ = std::max(highestSpeakerId_, *number);
    const std::string id = std::to_string(*number);
    const auto now = std::chrono::system_clock::now();
    Speaker speaker(id, "Speaker " + id, normalized, speechDuration, now, now);
    speaker.currentEmbedding = normalized;
    // The founding embedding becomes the first history entry, under a fresh random segment id
    // because the caller supplies none.
    speaker.addRawEmbedding(RawEmbedding(platform::Uuid::random(), normalized, std::chrono::system_clock::now()));
    const auto& stored = speakerDatabase_.insert_or_assign(id, std::move(speaker)).first->second;
    // The distance is infinity when there was no speaker to compare with, as for the first one in
    // an empty database.
    logger_.info("Created new speaker " + id + " (distance to closest: " + platform::shortestText(distance) + ")");
    return stored;
}

// Takes the distance from the caller instead of computing it, so it must belong to this speaker
// and this embedding. With an embeddingThreshold of 0.45, a distance of 0.3 refines the profile,
// while 0.5 adds the speaking time and leaves the voice profile as it is.
void SpeakerManager::updateSpeakerEmbedding(
    const std::string& speakerId, const std::vector<float>& embedding, float duration, float distance)
{
    const auto it = speakerDatabase_.find(speakerId);
    if (it == speakerDatabase_.end()) {
        logger_.error("Speaker " + speakerId + " not found in database");
        return;
    }
    Speaker& speaker = it->second;
    if (distance < embeddingThreshold) {
        // updateMainEmbedding ignores a near-silent embedding altogether.
        speaker.updateMainEmbedding(embedding, platform::Uuid::random(), duration, kRefinementAlpha);
        // The duration has already gone to updateMainEmbedding, so leaving here keeps the lines
        // below from adding it a second time.
        return;
    }
    speaker.duration += duration;
    speaker.updatedAt = std::chrono::system_clock::now();
}

// Raises the counters and never lowers them. If the next id is 3, storing 7 gives highest 7 and
// next 8; storing 2 afterwards changes neither.
void SpeakerManager::storeNumericId(int64_t value)
{
    highestSpeakerId_ = std::max(highestSpeakerId_, value);
    nextSpeakerId_ = std::max(nextSpeakerId_, idAfter(value));
}

// Takes the list in order, so a repeated id meets the entry stored moments before and is handled
// by the mode like any other existing speaker. The flag protects permanent speakers already in the
// database; the flag on the incoming speaker is not consulted.
void SpeakerManager::initializeKnownSpeakers(
    const std::vector<Speaker>& speakers, SpeakerInitializationMode mode, bool keepIfPermanent)
{
    // Clearing comes first, so in this mode an id can clash only with a permanent speaker that was
    // kept or with an earlier entry of the same list.
    if (mode == SpeakerInitializationMode::reset)
        reset(keepIfPermanent);
    int64_t highest = 0;
    for (const Speaker& speaker : speakers) {
        const std::string& id = speaker.id();
        if (speaker.currentEmbedding.size() != kEmbeddingSize) {
            logger_.warning("Skipping speaker " + id + " - invalid embedding size: "
                + std::to_string(speaker.currentEmbedding.size()));
            continue;
        }
        const auto it = speakerDatabase_.find(id);
        if (it == speakerDatabase_.end()) {
            speakerDatabase_.emplace(id, speaker);
        } else {
            Speaker& existing = it->second;
            const bool protectedExisting = existing.isPermanent && keepIfPermanent;
            // Inside the switch, continue moves on to the next speaker in the list and so bypasses
            // the id count and the log line below, while break leaves just the switch and reaches
            // them. A refused speaker therefore has no influence on the counters.
            switch (mode) {
            case SpeakerInitializationMode::skip:
                logger_.warning("Speaker " + id + " is already initialized. Skipping new speaker.");
                continue;
            case SpeakerInitializationMode::reset:
            case SpeakerInitializationMode::overwrite:
                if (protectedExisting) {
                    logger_.warning("Failed to overwrite Speaker " + id + " because it is permanent. Skipping");
                    continue;
                }
                logger_.warning("Speaker " + id + " is already initialized. Overwriting old speaker.");
                // Replaces the whole record, history and permanent flag included, with nothing of
                // the old speaker kept.
                existing = speaker;
                break;
            case SpeakerInitializationMode::merge:
                if (protectedExisting) {
                    logger_.warning("Failed to merge Speaker " + id + " into Speaker " + existing.id()
                        + " because the existing speaker is permanent. Skipping");
                    continue;
                }
                logger_.warning("Speaker " + id + " is already initialized. Merging with old speaker.");
                existing.merge(speaker, speaker.name);
                break;
            }
        }
        if (const auto value = decimalInteger(id))
            highest = std::max(highest, *value);
        logger_.info("Initialized known speaker: " + id + " with " + std::to_string(speaker.rawEmbeddings.size())
            + " raw embeddings");
    }
    // Assigned, not raised: with "5" already stored and a list holding just "2", the next id
    // becomes 3. New speakers then get 3, 4 and 6, because freeSpeakerId steps over the stored 5.
    highestSpeakerId_ = highest;
    nextSpeakerId_ = idAfter(highest);
    logger_.info("Initialized with " + std::to_string(speakerDatabase_.size()) + " known speakers, next ID will be: "
        + std::to_string(nextSpeakerId_));
}

void SpeakerManager::reset(bool keepIfPermanent)
{
    if (keepIfPermanent)
        std::erase_if(speakerDatabase_, [](const auto& entry) { return !entry.second.isPermanent; });
    else
        speakerDatabase_.clear();
    // The counters are rebuilt from the speakers that were kept, so numbers of removed speakers
    // can be given out again. If "4" and "guest" remain, the next id is 5, provided decimalInteger
    // yields no number for "guest"; an empty database starts again at 1.
    highestSpeakerId_ = 0;
    for (const auto& [id, speaker] : speakerDatabase_)
        if (const auto value = decimalInteger(id))
            highestSpeakerId_ = std::max(highestSpeakerId_, *value);
    nextSpeakerId_ = idAfter(highestSpeakerId_);
    logger_.info("Speaker database reset");
}

// Replaces the record with the given id or inserts a new one. On replacement createdAt is ignored
// and the stored date stays, an absent name keeps the old one, and the counters are not touched.
void SpeakerManager::upsertSpeaker(const std::string& id, const std::optional<std::string>& name,
    const std::vector<float>& currentEmbedding, float duration, const std::vector<RawEmbedding>& rawEmbeddings,
    int64_t updateCount, std::optional<platform::Date> createdAt, std::optional<platform::Date> updatedAt,
    bool isPermanent)
{
    // Read once, so a new speaker given neither date has equal creation and update times.
    const auto now = std::chrono::system_clock::now();
    if (const auto it = speakerDatabase_.find(id); it != speakerDatabase_.end()) {
        Speaker& speaker = it->second;
        speaker.currentEmbedding = currentEmbedding;
        speaker.duration = duration;
        speaker.rawEmbeddings = rawEmbeddings;
        speaker.updateCount = updateCount;
        speaker.updatedAt = updatedAt.value_or(now);
        if (name)
            speaker.name = *name;
        // An update can grant permanence but not withdraw it: passing false leaves a permanent
        // speaker permanent. Use revokePermanence to take it away.
        speaker.isPermanent = speaker.isPermanent || isPermanent;
        logger_.info("Updated existing speaker: " + id);
        return;
    }
    Speaker speaker(id, name, currentEmbedding, duration, createdAt.value_or(now), updatedAt.value_or(now), isPermanent);
    speaker.updateCount = updateCount;
    speaker.rawEmbeddings = rawEmbeddings;
    speakerDatabase_.emplace(id, std::move(speaker));
    // Raising the counters makes later automatic ids start after this one, even when it was chosen
    // by the caller.
    if (const auto value = decimalInteger(id))
        storeNumericId(*value);
    logger_.info("Inserted new speaker: " + id);
}

void SpeakerManager::upsertSpeaker(const Speaker& speaker)
{
    upsertSpeaker(speaker.id(), speaker.name, speaker.currentEmbedding, speaker.duration, speaker.rawEmbeddings,
        speaker.updateCount, speaker.createdAt, speaker.updatedAt, speaker.isPermanent);
}

// The flag guards a speaker from removal, from being overwritten and from being merged away, but
// just in calls made with keepIfPermanent set.
void SpeakerManager::markAsPermanent(const std::string& speakerId)
{
    const auto it = speakerDatabase_.find(speakerId);
    if (it == speakerDatabase_.end()) {
        logger_.warning("Failed to mark speaker " + speakerId + " as permanent (speaker not found).");
        return;
    }
    logger_.info("Marking speaker " + speakerId + " as permanent.");
    it->second.isPermanent = true;
}

void SpeakerManager::revokePermanence(const std::string& speakerId)
{
    const auto it = speakerDatabase_.find(speakerId);
    if (it == speakerDatabase_.end()) {
        logger_.warning("Failed to revoke permanence from speaker " + speakerId + " (speaker not found).");
        return;
    }
    logger_.info("Revoking permanence from speaker " + speakerId + ".");
    it->second.isPermanent = false;
}

void SpeakerManager::clearPermanentFlags()
{
    for (auto& [id, speaker] : speakerDatabase_)
        speaker.isPermanent = false;
}

void SpeakerManager::mergeSpeaker(const std::string& sourceId, const std::string& destinationId,
    const std::optional<std::string>& mergedName, bool keepIfPermanent)
{
    // Without this test the speaker would be merged into itself and then erased, and so lost.
    if (sourceId == destinationId)
        return;
    const auto source = speakerDatabase_.find(sourceId);
    const auto destination = speakerDatabase_.find(destinationId);
    if (source == speakerDatabase_.end() || destination == speakerDatabase_.end())
        return;
    // Only the source is checked, because it is the one that disappears. A permanent destination
    // may take in others.
    if (keepIfPermanent && source->second.isPermanent)
        return;
    destination->second.merge(source->second, mergedName);
    // Erased after the merge, which still reads from it. The destination iterator stays valid,
    // since erasing from a map affects just the erased element.
    speakerDatabase_.erase(source);
}

// Compares each unordered pair once and changes nothing. The pairs are found independently, so one
// speaker can appear in several: for three close, non-permanent speakers the result is (2, 1), (3,
// 1), (3, 2). If mergeSpeaker is then applied in order, the last pair names a removed speaker and
// has no effect.
std::vector<std::pair<std::string, std::string>> SpeakerManager::findMergeablePairs(
    std::optional<float> threshold, bool excludeIfBothPermanent) const
{
    const float limit = threshold.value_or(speakerThreshold);
    // The pointers refer to map nodes and hold because the map is not modified during this call.
    std::vector<const Speaker*> speakers;
    for (const auto& [id, speaker] : speakerDatabase_)
        speakers.push_back(&speaker);
    std::vector<std::pair<std::string, std::string>> pairs;
    for (size_t i = 0; i < speakers.size(); ++i)
        for (size_t j = i + 1; j < speakers.size(); ++j) {
            const Speaker& a = *speakers[i];
            const Speaker& b = *speakers[j];
            if (excludeIfBothPermanent && a.isPermanent && b.isPermanent) {
                logger_.info("findMergeablePairs: Skipping " + a.id() + " and " + b.id() + " as both are permanent");
                continue;
            }
            if (SpeakerUtilities::cosineDistance(a.currentEmbedding, b.currentEmbedding) < limit) {
                // A permanent speaker goes second, the place of the one to keep. When neither is
                // permanent, the id that comes first in byte order is kept. When both are, the
                // first of each pair is permanent too, and mergeSpeaker refuses it unless
                // keepIfPermanent is false.
                if (b.isPermanent)
                    pairs.emplace_back(a.id(), b.id());
                else
                    pairs.emplace_back(b.id(), a.id());
            }
        }
    return pairs;
}

void SpeakerManager::removeSpeaker(const std::string& speakerId, bool keepIfPermanent)
{
    const auto it = speakerDatabase_.find(speakerId);
    if (it != speakerDatabase_.end() && keepIfPermanent && it->second.isPermanent) {
        logger_.warning("Failed to remove speaker: " + speakerId + " (Speaker is permanent)");
        return;
    }
    if (it == speakerDatabase_.end()) {
        logger_.warning("Failed to remove speaker: " + speakerId + " (Speaker not found)");
        return;
    }
    speakerDatabase_.erase(it);
    logger_.info("Removing speaker: " + speakerId);
}

void SpeakerManager::removeMatching(const Predicate& shouldRemove, bool keepIfPermanent, const std::string& reason)
{
    // Erasing from a map leaves the other iterators valid: every speaker
    // present at the start is visited once.
    for (auto it = speakerDatabase_.begin(); it != speakerDatabase_.end();) {
        // The predicate runs before the permanence test, so it is asked about permanent speakers
        // as well, even though they may then be kept.
        const bool remove = shouldRemove(it->second) && !(keepIfPermanent && it->second.isPermanent);
        if (!remove) {
            ++it;
            continue;
        }
        // The id is copied because erasing destroys the key, and the log line still needs it.
        const std::string id = it->first;
        it = speakerDatabase_.erase(it);
        logger_.info("Removing speaker " + id + " " + reason);
    }
}

void SpeakerManager::removeInactiveSpeakers(platform::Date since, bool keepIfPermanent)
{
    removeMatching([since](const Speaker& speaker) { return speaker.updatedAt < since; }, keepIfPermanent,
        "due to inactivity");
}

void SpeakerManager::removeInactiveSpeakers(double olderThanSeconds, bool keepIfPermanent)
{
    // The cut-off in seconds, held inside the clock's range: an age beyond it
    // (or infinite) would overflow the conversion. NaN is older than nothing.
    using Seconds = std::chrono::duration<double>;
    using Clock = std::chrono::system_clock;
    const double now = Seconds(Clock::now().time_since_epoch()).count();
    // An age of 3600 puts the cut-off one hour back; a negative age puts it in the future, so
    // speakers updated just now count as inactive too.
    const double cutoff = now - olderThanSeconds;
    if (std::isnan(cutoff))
        return;
    // The one-second margin at both ends absorbs the rounding of double at such large values, so
    // the conversion below stays within the clock's range. An infinite age gives the earliest
    // date, and no speaker is older than that.
    const double earliest = Seconds(platform::Date::min().time_since_epoch()).count() + 1;
    const double latest = Seconds(platform::Date::max().time_since_epoch()).count() - 1;
    const platform::Date since = cutoff <= earliest ? platform::Date::min()
        : cutoff >= latest                          ? platform::Date::max()
                                                    : platform::Date(std::chrono::duration_cast<Clock::duration>(Seconds(cutoff)));
    removeInactiveSpeakers(since, keepIfPermanent);
}

void SpeakerManager::removeSpeakers(const Predicate& predicate, bool keepIfPermanent)
{
    // The caller's predicate sees a copy, and is asked about every speaker.
    removeMatching([&predicate](const Speaker& speaker) { return predicate(Speaker(speaker)); }, keepIfPermanent,
        "based on predicate");
}

std::vector<std::string> SpeakerManager::speakerIds() const
{
    return speakerIds([](const Speaker&) { return true; });
}

std::vector<std::string> SpeakerManager::permanentSpeakerIds() const
{
    return speakerIds([](const Speaker& speaker) { return speaker.isPermanent; });
}

std::vector<std::string> SpeakerManager::speakerIds(const Predicate& predicate) const
{
    std::vector<std::string> ids;
    for (const auto& [id, speaker] : speakerDatabase_)
        if (predicate(speaker))
            ids.push_back(id);
    return ids;
}

// Returns copies in id order; changing them does not alter the database.
std::vector<Speaker> SpeakerManager::getAllSpeakers() const
{
    std::vector<Speaker> speakers;
    speakers.reserve(speakerDatabase_.size());
    for (const auto& [id, speaker] : speakerDatabase_)
        speakers.push_back(speaker);
    return speakers;
}

std::optional<Speaker> SpeakerManager::getSpeaker(const std::string& speakerId) const
{
    const auto it = speakerDatabase_.find(speakerId);
    if (it == speakerDatabase_.end())
        return std::nullopt;
    return it->second;
}

} // namespace zerrant
