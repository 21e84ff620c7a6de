#pragma once

#include "Platform/Values/Uuid.h"
#include "ZerrantAudio/Diarizer/Streaming/DiarizerSegment.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace zerrant {

// The speaker of one timeline slot with its finalized segments (in the order
// they were closed) and the tentative ones of the latest addition. Shared
// between the timeline and its readers; every member is safe to call from any
// thread. Callers holding this lock must not call into the timeline.
class DiarizerSpeaker {
public:
    struct Snapshot {
        std::optional<std::string> name;
        int64_t index = 0;
        std::vector<DiarizerSegment> finalizedSegments;
        std::vector<DiarizerSegment> tentativeSegments;

        bool operator==(const Snapshot&) const = default;
    };

    explicit DiarizerSpeaker(int64_t index, std::optional<std::string> name = std::nullopt,
        platform::Uuid id = platform::Uuid::random());
    // Fresh id, everything else from the snapshot.
    explicit DiarizerSpeaker(const Snapshot& snapshot);

    DiarizerSpeaker(const DiarizerSpeaker&) = delete;
    DiarizerSpeaker& operator=(const DiarizerSpeaker&) = delete;

    const platform::Uuid& id() const { return id_; }
    // The name is read and written under the lock: a std::string cannot be
    // shared with a racing writer.
    std::optional<std::string> name() const;
    void setName(std::optional<std::string> name);
    int64_t index() const { return index_.load(); }
    void setIndex(int64_t index) { index_.store(index); }
    // The name, else "Speaker " and the slot.
    std::string displayName() const;

    std::vector<DiarizerSegment> finalizedSegments() const;
    std::vector<DiarizerSegment> tentativeSegments() const;
    void setFinalizedSegments(std::vector<DiarizerSegment> segments);
    void setTentativeSegments(std::vector<DiarizerSegment> segments);
    // Changes a list as a whole under the lock.
    void modifyFinalizedSegments(const std::function<void(std::vector<DiarizerSegment>&)>& change);
    void modifyTentativeSegments(const std::function<void(std::vector<DiarizerSegment>&)>& change);

    bool hasSegments() const;
    int64_t segmentCount() const;
    int64_t finalizedSegmentCount() const;
    int64_t tentativeSegmentCount() const;
    // The last tentative segment, else the last finalized one.
    std::optional<DiarizerSegment> lastSegment() const;
    float speechDuration() const;
    float finalizedSpeechDuration() const;
    float tentativeSpeechDuration() const;
    int64_t speechFrameCount() const;
    int64_t finalizedFrameCount() const;
    int64_t tentativeFrameCount() const;

    // Moves the tentative segments, in order, behind the finalized ones.
    void finalizeSegments();
    void clearSegments();
    void restore(const Snapshot& snapshot, bool keepingName);
    Snapshot snapshot() const;
    void clearTentativeSegments(bool keepingCapacity = true);
    void appendTentative(DiarizerSegment segment);
    void appendFinalized(DiarizerSegment segment);
    // To the list the segment's isFinalized selects.
    void append(DiarizerSegment segment);
    std::optional<DiarizerSegment> popLastTentative();
    std::optional<DiarizerSegment> popLastFinalized();
    std::optional<DiarizerSegment> popLast(bool finalized);
    // The last tentative segment, else the last finalized one.
    std::optional<DiarizerSegment> popLast();
    // Removes lastSegment() when the predicate accepts it; a throwing
    // predicate changes nothing.
    std::optional<DiarizerSegment> popLastWhere(const std::function<bool(const DiarizerSegment&)>& predicate);

private:
    std::optional<DiarizerSegment> lastSegmentUnlocked() const;

    mutable std::mutex lock_;
    platform::Uuid id_;
    std::optional<std::string> name_;
    std::atomic<int64_t> index_;
    std::vector<DiarizerSegment> finalized_;
    std::vector<DiarizerSegment> tentative_;
};

} // namespace zerrant
