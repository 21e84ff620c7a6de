/*
 * Keeps the fixed numbers of each window size in one table, and the accessors read their row from
 * it. The shift can be shorter than the window, so neighbouring windows may overlap: at ms160 by
 * 2560 - 1280 = 1280 samples, at ms320 by 4960, at ms1280 not at all.
 */
#include "ZerrantAudio/ASR/Streaming/StreamingChunkSize.h"

#include "ZerrantAudio/Models/Repo.h"

namespace zerrant {

namespace {

struct ChunkSizeRow {
    int64_t windowSamples;
    int64_t windowMs;
    int64_t shiftSamples;
    int64_t encoderFrames;
    int64_t preCacheFrames;
    std::string_view subfolder;
    Repo repo;
};

const ChunkSizeRow& rowOf(StreamingChunkSize size)
{
    // The enum value is the row index, so the rows must stay in the order of StreamingChunkSize
    // and a new size needs its row at the same position.
    static const ChunkSizeRow rows[] = {
        {2560, 160, 1280, 2, 16, "160ms", Repo::parakeetEou160},
        {10080, 630, 5120, 4, 9, "320ms", Repo::parakeetEou320},
        {20480, 1280, 20480, 16, 16, "1280ms", Repo::parakeetEou1280},
    };
    return rows[static_cast<int>(size)];
}

} // namespace

int64_t windowSamples(StreamingChunkSize size) { return rowOf(size).windowSamples; }
int64_t windowMs(StreamingChunkSize size) { return rowOf(size).windowMs; }
int64_t shiftSamples(StreamingChunkSize size) { return rowOf(size).shiftSamples; }
int64_t melFrames(StreamingChunkSize size) { return (windowSamples(size) + 2 * 256 - 400) / 160 + 1; }
int64_t encoderFrames(StreamingChunkSize size) { return rowOf(size).encoderFrames; }
int64_t preCacheFrames(StreamingChunkSize size) { return rowOf(size).preCacheFrames; }
std::string_view subfolderName(StreamingChunkSize size) { return rowOf(size).subfolder; }
Repo repo(StreamingChunkSize size) { return rowOf(size).repo; }

} // namespace zerrant
