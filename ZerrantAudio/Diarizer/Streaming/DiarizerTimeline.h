#pragma once

#include "ZerrantAudio/Diarizer/Streaming/DiarizerChunkResult.h"
#include "ZerrantAudio/Diarizer/Streaming/DiarizerSpeaker.h"
#include "ZerrantAudio/Diarizer/Streaming/DiarizerTimelineConfig.h"
#include "ZerrantAudio/Diarizer/Streaming/DiarizerTimelineUpdate.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace zerrant {

// Turns per-frame speaker probabilities from a streaming diarizer into
// finalized and tentative segments, one speaker object per slot. Every member
// runs under the timeline's lock, except the *Unlocked ones, which expect the
// caller to hold lock() (lock order: diarizer, timeline, speaker). Throwing
// members throw DiarizerTimelineError before anything changes.
class DiarizerTimeline {
public:
    // The per-slot state carried from one finalized block to the next.
    struct SegmentScratch {
        bool speaking = false;
        bool hasSegment = false;
        int64_t startFrame = std::numeric_limits<int64_t>::min();
        int64_t endFrame = std::numeric_limits<int64_t>::min();
        float activitySum = 0;
        int64_t activeFrameCount = 0;
        int64_t unmergedStartFrame = std::numeric_limits<int64_t>::min();
        float unmergedActivitySum = 0;
        int64_t unmergedActiveFrameCount = 0;

        bool operator==(const SegmentScratch&) const = default;
    };

    struct Snapshot {
        std::map<int64_t, DiarizerSpeaker::Snapshot> speakers;
        std::vector<float> finalizedPredictions;
        std::vector<float> tentativePredictions;
        int64_t numFinalizedFrames = 0;
        std::vector<SegmentScratch> scratches;

        bool operator==(const Snapshot&) const = default;
    };

    struct ConfiguredSnapshot {
        DiarizerTimelineConfig config;
        Snapshot snapshot;
    };

    // Which speakers survive a reset.
    enum class KeptOnReset {
        nothing,
        namedSpeakers,
        allSpeakers,
        speakersWithoutSegments,
        speakersWithSegments
    };

    using SpeakerMap = std::map<int64_t, std::shared_ptr<DiarizerSpeaker>>;

    explicit DiarizerTimeline(DiarizerTimelineConfig config = {});
    // Speakers are recreated (fresh ids) only when the config stores segments.
    // Throws mismatchedSnapshot unless the snapshot has one scratch per slot.
    DiarizerTimeline(const Snapshot& snapshot, DiarizerTimelineConfig config);
    explicit DiarizerTimeline(const ConfiguredSnapshot& configuredSnapshot);
    // A timeline rebuilt from whole prediction arrays.
    DiarizerTimeline(std::vector<float> finalizedPredictions, std::vector<float> tentativePredictions,
        DiarizerTimelineConfig config, bool finalize);

    DiarizerTimeline(const DiarizerTimeline&) = delete;
    DiarizerTimeline& operator=(const DiarizerTimeline&) = delete;

    std::mutex& lock() const { return lock_; }
    const DiarizerTimelineConfig& config() const { return config_; }
    int64_t numSpeakers() const { return config_.numSpeakers; }

    std::vector<float> finalizedPredictions() const;
    std::vector<float> tentativePredictions() const;
    int64_t numFinalizedFrames() const;
    int64_t numTentativeFrames() const;
    int64_t numFrames() const;
    // The objects are shared; the map is a copy.
    SpeakerMap speakers() const;
    SpeakerMap speakersUnlocked() const { return speakers_; }
    bool hasSegments() const;
    bool hasSegmentsUnlocked() const;
    float finalizedDuration() const;
    float tentativeDuration() const;
    float duration() const;

    // The finalized block starts at the timeline's cursor.
    DiarizerTimelineUpdate addChunk(std::vector<float> finalizedPredictions, std::vector<float> tentativePredictions);
    DiarizerTimelineUpdate addChunk(const DiarizerChunkResult& chunk);
    DiarizerTimelineUpdate addChunkUnlocked(const DiarizerChunkResult& chunk);

    // Ends a stream: tentative predictions and segments become finalized (the
    // moved segments keep isFinalized false).
    void finalize();
    void finalizeUnlocked();

    void resetKeepingSpeakersWhere(const std::function<bool(int64_t slot, const DiarizerSpeaker& speaker)>& keep);
    void reset(bool keepingSpeakers);
    void reset(KeptOnReset kept);
    void resetUnlocked(bool keepingSpeakers);

    // Recomputes everything from whole arrays starting at frame 0.
    DiarizerTimelineUpdate rebuild(std::vector<float> finalizedPredictions, std::vector<float> tentativePredictions,
        bool keepingSpeakers, bool finalize);

    // Throws mismatchedSnapshot unless the snapshot has one scratch per slot.
    void restore(const Snapshot& snapshot, bool preservingSpeakers);
    Snapshot takeSnapshot() const;

    // Slot operations return nullptr and change nothing when segments are not
    // stored or the slot is out of range or, for a slot left open, none is free.
    std::shared_ptr<DiarizerSpeaker> addSpeaker(std::optional<std::string> name, std::optional<int64_t> slot = std::nullopt);
    std::shared_ptr<DiarizerSpeaker> insertSpeaker(std::shared_ptr<DiarizerSpeaker> speaker,
        std::optional<int64_t> slot, bool inheritingOpenSegment);
    std::shared_ptr<DiarizerSpeaker> removeSpeaker(int64_t slot, bool resettingScratch);

    // NaN for frames or slots not held.
    float finalizedPrediction(int64_t speaker, int64_t frame) const;
    float tentativePrediction(int64_t speaker, int64_t frame) const;

private:
    using Lock = std::lock_guard<std::mutex>;

    void validateUnlocked(std::span<const float> finalized, std::span<const float> tentative) const;
    void checkSnapshot(const Snapshot& snapshot) const;
    int64_t framesIn(size_t count) const;
    // The finalized pass writes the scratches back and does not flush; the
    // tentative pass works on copies and closes what is open.
    void extractSegmentsUnlocked(std::span<const float> block, int64_t blockStartFrame, bool finalizedPass,
        std::vector<DiarizerSegment>& output);
    void emitUnlocked(int64_t slot, const SegmentScratch& scratch, bool finalizedPass,
        std::vector<DiarizerSegment>& output);
    void trimStoredPredictionsUnlocked();
    std::optional<int64_t> chooseSlotUnlocked(std::optional<int64_t> slot) const;
    DiarizerTimelineUpdate rebuildUnlocked(std::vector<float> finalized, std::vector<float> tentative,
        bool keepingSpeakers, bool finalize);

    mutable std::mutex lock_;
    const DiarizerTimelineConfig config_;
    SpeakerMap speakers_;
    std::vector<float> finalized_;
    std::vector<float> tentative_;
    int64_t finalizedCursorFrame_ = 0;
    std::vector<SegmentScratch> scratches_;
};

} // namespace zerrant
