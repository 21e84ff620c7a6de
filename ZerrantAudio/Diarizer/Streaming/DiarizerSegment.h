#pragma once

#include "Platform/Values/Uuid.h"

#include <compare>
#include <cstdint>
#include <string>

namespace zerrant {

// One speaker segment of a streaming timeline: the half-open frame range
// [startFrame, endFrame) of one slot. Equality and order look at the range and
// the slot only.
struct DiarizerSegment {
    platform::Uuid id = platform::Uuid::random();
    int64_t speakerIndex = 0;
    // May be negative when an onset pad reaches before frame 0.
    int64_t startFrame = 0;
    int64_t endFrame = 0;
    bool isFinalized = false;
    float frameDurationSeconds = 0.08f;
    // Mean transformed probability over the segment's speech frames.
    float activity = 0;

    DiarizerSegment() = default;
    DiarizerSegment(int64_t speakerIndex, int64_t startFrame, int64_t endFrame, bool isFinalized,
        float frameDurationSeconds, float activity);
    // Times are stored as frames, rounded halves away from zero.
    static DiarizerSegment fromTimes(int64_t speakerIndex, float startTime, float endTime, bool isFinalized,
        float frameDurationSeconds, float activity);

    float startTime() const { return static_cast<float>(startFrame) * frameDurationSeconds; }
    float endTime() const { return static_cast<float>(endFrame) * frameDurationSeconds; }
    float duration() const { return static_cast<float>(endFrame - startFrame) * frameDurationSeconds; }
    int64_t frameCount() const { return endFrame - startFrame; }
    std::string speakerLabel() const { return "Speaker " + std::to_string(speakerIndex); }

    // Ranges that only touch overlap too.
    bool overlaps(const DiarizerSegment& other) const;
    // Frame-weighted activity, then the union of both ranges.
    void merge(const DiarizerSegment& other);
    void extendEnd(int64_t frame);
    void extendStart(int64_t frame);

    friend bool operator==(const DiarizerSegment& a, const DiarizerSegment& b)
    {
        return a.startFrame == b.startFrame && a.endFrame == b.endFrame && a.speakerIndex == b.speakerIndex;
    }
    friend std::strong_ordering operator<=>(const DiarizerSegment& a, const DiarizerSegment& b)
    {
        if (auto order = a.startFrame <=> b.startFrame; order != 0)
            return order;
        if (auto order = a.endFrame <=> b.endFrame; order != 0)
            return order;
        return a.speakerIndex <=> b.speakerIndex;
    }
};

} // namespace zerrant
