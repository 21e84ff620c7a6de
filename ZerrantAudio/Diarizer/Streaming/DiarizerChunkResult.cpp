/*
 * Reads one slot's probability out of a flat block; the finalized and the tentative reader share
 * one bounds-checked lookup.
 */
#include "ZerrantAudio/Diarizer/Streaming/DiarizerChunkResult.h"

namespace zerrant {

namespace {

float lookup(const std::vector<float>& block, int64_t frameCount, int64_t speaker, int64_t frame, int64_t numSpeakers)
{
    if (frame < 0 || frame >= frameCount || speaker < 0 || speaker >= numSpeakers)
        return 0;
    // With 4 slots, speaker 1 in frame 2 is at 2 · 4 + 1 = 9.
    const auto index = static_cast<size_t>(frame * numSpeakers + speaker);
    // The frame count is stored apart from the vector, so a block shorter than its count reads as
    // 0.
    return index < block.size() ? block[index] : 0;
}

} // namespace

float DiarizerChunkResult::finalizedPrediction(int64_t speaker, int64_t frame, int64_t numSpeakers) const
{
    return lookup(finalizedPredictions, finalizedFrameCount, speaker, frame, numSpeakers);
}

float DiarizerChunkResult::tentativePrediction(int64_t speaker, int64_t frame, int64_t numSpeakers) const
{
    return lookup(tentativePredictions, tentativeFrameCount, speaker, frame, numSpeakers);
}

} // namespace zerrant
