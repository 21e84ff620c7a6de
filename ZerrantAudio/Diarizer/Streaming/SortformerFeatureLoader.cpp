/*
 * Computes the log-mel features of a whole recording once, in the constructor, and then cuts them
 * into overlapping chunks on request. startFeat is the cursor: nextChunk moves it past the chunk's
 * own frames only, so the context frames are handed out again with the neighbouring chunks.
 */
#include "ZerrantAudio/Diarizer/Streaming/SortformerFeatureLoader.h"

#include "ZerrantAudio/Diarizer/Streaming/SortformerStreamFeatures.h"

#include <algorithm>

namespace zerrant {

SortformerFeatureLoader::SortformerFeatureLoader(const SortformerConfig& config, std::span<const float> audio)
    : lc(config.chunkLeftContext * config.subsamplingFactor)
    , rc(config.chunkRightContext * config.subsamplingFactor)
    , chunkLen(config.chunkLen * config.subsamplingFactor)
    , melFeatures(config.melFeatures)
{
    auto computed = SortformerStreamFeatures::makeMelSpectrogram()->computeFlatTransposed(audio);
    featSeq = std::move(computed.features);
    featLength = computed.frames;
    featSeqLength = computed.frames;
    numChunks = chunkLen > 0 ? std::max<int64_t>((featLength - rc) / chunkLen, 0) : 0;
}

std::optional<SortformerFeatureLoader::Chunk> SortformerFeatureLoader::nextChunk()
{
    const int64_t end = std::min(featLength, startFeat + chunkLen);
    endFeat = end;
    if (startFeat >= end || end + rc > featLength)
        return std::nullopt;
    // The left context grows from nothing at the start of the recording: with lc 8 and chunkLen 48
    // the first chunk has 0 left frames, the second starts at 48 and reaches back to 40.
    const int64_t leftOffset = std::min(startFeat, lc);
    const int64_t first = startFeat - leftOffset;
    Chunk chunk;
    chunk.features.assign(featSeq.begin() + first * melFeatures, featSeq.begin() + (end + rc) * melFeatures);
    chunk.length = std::max<int64_t>(std::min(end + rc - first, featSeqLength - startFeat + leftOffset), 0);
    chunk.leftOffset = leftOffset;
    chunk.rightOffset = rc;
    startFeat = end;
    return chunk;
}

} // namespace zerrant
