/*
 * Derives the window layout from the model's input limit and lists evenly spaced starts. The
 * context and the preprocessor reserve come off the limit first, and the stride then follows from
 * the chunk that is left.
 */
#include "ZerrantAudio/ASR/Parakeet/ChunkProcessor.h"

#include <algorithm>

namespace zerrant {

namespace {

int64_t wholeFrames(int64_t samples) { return samples / ChunkProcessor::frameSamples * ChunkProcessor::frameSamples; }

} // namespace

ChunkWindowGeometry ChunkProcessor::windowGeometry(bool useMelContext, std::optional<AsrModelVersion> modelVersion) const
{
    ChunkWindowGeometry geometry;
    geometry.contextSamples = useMelContext ? melContextSamples_ : 0;
    const int64_t available = maxModelSamples - geometry.contextSamples - preprocessorReserveSamples;
    // Rounds down so the window still fits the model: 240000 - 1280 - 160 leaves 238560, which
    // gives 186 frames or 238080 samples.
    geometry.chunkSamples = wholeFrames(std::max(available, frameSamples));
    geometry.warmupSamples
        = !useMelContext && modelVersion == AsrModelVersion::v3 ? noMelWarmupPrefixFrames_ * frameSamples : 0;
    geometry.strideSamples = strideSamples(geometry.chunkSamples);
    return geometry;
}

int64_t ChunkProcessor::strideSamples(int64_t chunkSamples) const
{
    const auto requested = static_cast<int64_t>(overlapSeconds_ * static_cast<double>(geometrySampleRate));
    // The overlap is capped at half a chunk. For 2 seconds it is 32000 samples, so a chunk of
    // 238080 gives a stride of 206080.
    const int64_t overlap = wholeFrames(std::min(chunkSamples / 2, requested));
    return wholeFrames(std::max(chunkSamples - overlap, frameSamples));
}

std::vector<ChunkStartDecision> ChunkProcessor::fixedChunkStarts(int64_t strideSamples) const
{
    std::vector<ChunkStartDecision> starts{{0, false}};
    for (int64_t start = strideSamples; start < totalSamples_; start += strideSamples)
        starts.push_back({start, false});
    return starts;
}

} // namespace zerrant
