#pragma once

#include "Quarlek/Records/AudioChunk.h"
#include "Quarlek/Records/ChunkTranscription.h"
#include "Quarlek/Records/DecodingOptions.h"
#include "Quarlek/Records/TranscriptionResult.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace quarlek {

// Splits long 16 kHz mono audio into chunks that are transcribed on their own.
class AudioChunking {
public:
    virtual ~AudioChunking() = default;

    // Chunks in order of position; absent options count as the defaults.
    virtual std::vector<AudioChunk> chunkAll(const std::vector<float>& audioArray, int64_t maxChunkLength,
        const std::optional<DecodingOptions>& decodeOptions) const = 0;

    // Moves each chunk's results onto the timeline of the whole audio, in
    // place (segments, word timings, seek and seekTime), and returns all
    // successful results in chunk order. Entry i belongs to chunk i; failed
    // chunks are logged and left out, as are entries without a chunk.
    static std::vector<std::shared_ptr<TranscriptionResult>> updateSeekOffsetsForResults(
        const std::vector<ChunkTranscription>& chunkedResults, const std::vector<AudioChunk>& audioChunks);
};

} // namespace quarlek
