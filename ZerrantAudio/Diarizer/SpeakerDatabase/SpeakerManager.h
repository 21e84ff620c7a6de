#pragma once

#include "ZerrantAudio/Diarizer/SpeakerDatabase/Speaker.h"
#include "ZerrantAudio/Diarizer/SpeakerDatabase/SpeakerInitializationMode.h"
#include "ZerrantAudio/Logging/AppLogger.h"

#include "Platform/Values/Date.h"
#include "Platform/Values/Uuid.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zerrant {

// The in-memory speaker database: known voices keyed by id, each embedding
// either joining its closest speaker or founding a new one "1", "2", ...
// It has no lock: one caller at a time changes it, and the owner serialises
// the calls. Copies are independent. Ids iterate in byte order, which
// decides ties and the order of every listing. Refusals are log lines under
// "SpeakerManager"; nothing throws.
class SpeakerManager {
public:
    using Predicate = std::function<bool(const Speaker&)>;

    // What globalStatistics() reports.
    struct Statistics {
        int64_t speakerCount = 0;
        float totalDuration = 0;
        float averageConfidence = 0; // mean update count / 10, at most 1
        int64_t speakersWithHistory = 0;
    };

    static constexpr size_t kEmbeddingSize = 256;

    SpeakerManager(float speakerThreshold, float embeddingThreshold, float minSpeechDuration,
        float minEmbeddingUpdateDuration);

    // Below speakerThreshold an embedding joins its closest speaker; below
    // embeddingThreshold it also refines that speaker's profile.
    float speakerThreshold;
    float embeddingThreshold;
    // The shortest segment that may found a new speaker.
    float minSpeechDuration;
    float minEmbeddingUpdateDuration; // carried for the owner; nothing here reads it

    const AppLogger& logger() const { return logger_; }
    int64_t nextSpeakerId() const { return nextSpeakerId_; }
    int64_t highestSpeakerId() const { return highestSpeakerId_; }

    // The speaker the embedding (256 values) now belongs to: the closest one
    // below the threshold (speakerThreshold when absent), or a new one when
    // the segment lasts at least minSpeechDuration.
    std::optional<Speaker> assignSpeaker(
        const std::vector<float>& embedding, float speechDuration, std::optional<float> threshold = std::nullopt);
    // Credits the segment's time; blends the embedding in when distance < embeddingThreshold.
    void updateSpeakerEmbedding(const std::string& speakerId, const std::vector<float>& embedding, float duration,
        float distance);
    std::pair<std::optional<std::string>, float> findClosestSpeaker(const std::vector<float>& embedding) const;
    // The closest speaker when at most the threshold away.
    std::pair<std::optional<std::string>, float> findSpeaker(
        const std::vector<float>& embedding, std::optional<float> threshold = std::nullopt) const;
    // Every speaker at most the threshold away, nearest first.
    std::vector<std::pair<std::string, float>> findMatchingSpeakers(
        const std::vector<float>& embedding, std::optional<float> threshold = std::nullopt) const;

    // Takes in known speakers; the counters follow the list's numeric ids alone.
    void initializeKnownSpeakers(const std::vector<Speaker>& speakers, SpeakerInitializationMode mode,
        bool keepIfPermanent);
    void reset(bool keepIfPermanent);
    void upsertSpeaker(const std::string& id, const std::optional<std::string>& name,
        const std::vector<float>& currentEmbedding, float duration, const std::vector<RawEmbedding>& rawEmbeddings,
        int64_t updateCount, std::optional<platform::Date> createdAt, std::optional<platform::Date> updatedAt,
        bool isPermanent);
    void upsertSpeaker(const Speaker& speaker);

    void markAsPermanent(const std::string& speakerId);
    void revokePermanence(const std::string& speakerId);
    void clearPermanentFlags();
    // Folds the source into the destination and removes the source; silently
    // does nothing for equal or unknown ids, or a protected source.
    void mergeSpeaker(const std::string& sourceId, const std::string& destinationId,
        const std::optional<std::string>& mergedName = std::nullopt, bool keepIfPermanent = true);
    // Pairs closer than the threshold: (speaker to merge away, speaker to keep).
    std::vector<std::pair<std::string, std::string>> findMergeablePairs(
        std::optional<float> threshold = std::nullopt, bool excludeIfBothPermanent = true) const;
    void removeSpeaker(const std::string& speakerId, bool keepIfPermanent = true);
    // Removes speakers updated strictly before the cut-off.
    void removeInactiveSpeakers(platform::Date since, bool keepIfPermanent = true);
    // The cut-off is now minus the age; ages beyond the clock's range are
    // held at its ends, and NaN removes nothing.
    void removeInactiveSpeakers(double olderThanSeconds, bool keepIfPermanent = true);
    // Calls the predicate once per speaker, permanent ones included.
    void removeSpeakers(const Predicate& predicate, bool keepIfPermanent = true);

    bool hasSpeaker(const std::string& speakerId) const { return speakerDatabase_.contains(speakerId); }
    int64_t speakerCount() const { return static_cast<int64_t>(speakerDatabase_.size()); }
    std::vector<std::string> speakerIds() const;
    std::vector<std::string> permanentSpeakerIds() const;
    std::vector<std::string> speakerIds(const Predicate& predicate) const;
    std::vector<Speaker> getAllSpeakers() const;
    std::optional<Speaker> getSpeaker(const std::string& speakerId) const;
    const std::map<std::string, Speaker>& speakerDatabase() const { return speakerDatabase_; }

    // Moves one history entry to the end of another speaker's history,
    // leaving both centroids as they are (the same speaker twice moves it to
    // the end). False with a warning when a speaker or the entry is missing.
    bool reassignSegment(platform::Uuid segmentId, const std::string& fromSpeakerId, const std::string& toSpeakerId);
    std::vector<std::string> sortedSpeakerIds() const;
    // Logs a summary line unless the database is empty.
    Statistics globalStatistics() const;

private:
    void storeNumericId(int64_t value);
    // The next free id from nextSpeakerId on; nothing at the top of the range.
    std::optional<int64_t> freeSpeakerId() const;
    void removeMatching(const Predicate& shouldRemove, bool keepIfPermanent, const std::string& reason);

    AppLogger logger_;
    std::map<std::string, Speaker> speakerDatabase_;
    int64_t nextSpeakerId_ = 1;
    int64_t highestSpeakerId_ = 0;
};

} // namespace zerrant
