#pragma once

#include "ZerrantAudio/Diarizer/Streaming/SortformerStreamingState.h"
#include "ZerrantAudio/Diarizer/Streaming/StreamingUpdateResult.h"
#include "ZerrantAudio/Logging/AppLogger.h"
#include "ZerrantAudio/Models/SortformerConfig.h"

#include <cstdint>
#include <span>
#include <vector>

namespace zerrant {

// Keeps the Sortformer speaker cache and FIFO between chunks: appends each
// chunk's own frames to the FIFO, spills the oldest FIFO frames into the
// speaker cache, keeps the mean silence embedding and compresses the cache
// back to its size, choosing for every speaker the frames that represent it
// best plus a few silence slots.
class SortformerStateUpdater {
public:
    explicit SortformerStateUpdater(SortformerConfig config);

    const SortformerConfig& config() const { return config_; }
    const AppLogger& logger() const { return logger_; }

    // `chunk` holds the chunk's embeddings (left context, own frames, right
    // context); `preds` the model's probabilities for the cache, FIFO and
    // chunk frames. Throws SortformerError insufficientChunkLength or
    // insufficientPredsLength before changing the state (except that the
    // FIFO probabilities are already refreshed when the chunk checks fail).
    StreamingUpdateResult streamingUpdate(SortformerStreamingState& state, std::span<const float> chunk,
        std::span<const float> preds, int64_t leftContext, int64_t rightContext) const;

    // Folds the silent frames among `frameCount` popped frames into the mean
    // silence embedding.
    void updateSilenceProfile(SortformerStreamingState& state, std::span<const float> embeddings,
        std::span<const float> preds, int64_t frameCount) const;
    // Brings an overflowing cache that carries probabilities back to
    // spkcacheLen frames; does nothing otherwise.
    void compressSpeakerCache(SortformerStreamingState& state) const;

    // Per frame and speaker: how well the frame represents that speaker alone.
    std::vector<float> logPredScores(std::span<const float> preds, int64_t frameCount) const;
    // Minus infinity for probabilities at most 0.5, and for non-positive
    // scores of a speaker with at least minPosScores positive frames.
    void disableLowScores(std::span<const float> preds, std::vector<float>& scores, int64_t frameCount,
        int64_t minPosScores) const;
    // Adds `boost` to each speaker's k best finite scores (ties: earlier frame).
    static void boostTopKScores(std::vector<float>& scores, int64_t numSpeakers, int64_t k, int64_t frameCount,
        float boost);
    // The k best (speaker, frame) candidates as frame indexes, speaker by
    // speaker in time order; -1 marks a disabled slot (empty, minus infinity,
    // or at or beyond frameCount − silence frames).
    std::vector<int64_t> topKIndices(const std::vector<float>& scores, int64_t frameCount, int64_t k,
        int64_t realFrameCount) const;

private:
    AppLogger logger_{"SortformerStateUpdater"};
    SortformerConfig config_;
};

} // namespace zerrant
