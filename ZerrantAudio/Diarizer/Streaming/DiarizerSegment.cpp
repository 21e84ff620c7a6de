/*
 * Builds segments from frames or seconds and widens or joins them in place. Times become frames
 * once, on construction, and the later operations work on whole frames.
 */
#include "ZerrantAudio/Diarizer/Streaming/DiarizerSegment.h"

#include "ZerrantAudio/Diarizer/Streaming/DiarizerFrames.h"

#include <algorithm>

namespace zerrant {

DiarizerSegment::DiarizerSegment(int64_t speakerIndex, int64_t startFrame, int64_t endFrame, bool isFinalized,
    float frameDurationSeconds, float activity)
    : speakerIndex(speakerIndex)
    , startFrame(startFrame)
    , endFrame(endFrame)
    , isFinalized(isFinalized)
    , frameDurationSeconds(frameDurationSeconds)
    , activity(activity)
{
}

DiarizerSegment DiarizerSegment::fromTimes(int64_t speakerIndex, float startTime, float endTime, bool isFinalized,
    float frameDurationSeconds, float activity)
{
    return DiarizerSegment(speakerIndex, framesForSeconds(startTime, frameDurationSeconds),
        framesForSeconds(endTime, frameDurationSeconds), isFinalized, frameDurationSeconds, activity);
}

bool DiarizerSegment::overlaps(const DiarizerSegment& other) const
{
    // Both comparisons include equality, so [0, 5) and [5, 9) overlap although they share no
    // frame.
    return other.endFrame >= startFrame && endFrame >= other.startFrame;
}

void DiarizerSegment::merge(const DiarizerSegment& other)
{
    // The weights must be taken before the range changes below, or this segment would be weighted
    // by the joined length.
    const float a = static_cast<float>(frameCount());
    const float b = static_cast<float>(other.frameCount());
    // 10 frames at 0.8 and 30 at 0.4 give (8 + 12) ÷ 40 = 0.5. Two empty segments give 0 instead
    // of dividing by zero.
    activity = a + b > 0 ? (activity * a + other.activity * b) / (a + b) : 0;
    startFrame = std::min(startFrame, other.startFrame);
    endFrame = std::max(endFrame, other.endFrame);
}

void DiarizerSegment::extendEnd(int64_t frame)
{
    endFrame = std::max(endFrame, frame);
}

void DiarizerSegment::extendStart(int64_t frame)
{
    startFrame = std::min(startFrame, frame);
}

} // namespace zerrant
