/*
 * Builds streaming configurations, either a variant's preset unchanged or the default preset with
 * caller values laid over it, and derives the frame duration and shape comparison from their
 * fields.
 */
#include "ZerrantAudio/Models/SortformerConfig.h"

#include <algorithm>

namespace zerrant {

SortformerConfig SortformerConfig::defaultConfig()
{
    return ModelNames::Sortformer::config(ModelNames::Sortformer::defaultVariant);
}

SortformerConfig SortformerConfig::preset(ModelNames::Sortformer::Variant variant)
{
    return ModelNames::Sortformer::config(variant);
}

SortformerConfig SortformerConfig::make(std::optional<ModelNames::Sortformer::Variant> modelVariant, int64_t chunkLen,
    int64_t chunkLeftContext, int64_t chunkRightContext, int64_t fifoLen, int64_t spkcacheLen,
    int64_t spkcacheUpdatePeriod, int64_t spkcacheSilFramesPerSpk, bool debugMode, float silenceThreshold,
    float predScoreThreshold, float scoresBoostLatest, float strongBoostRate, float weakBoostRate,
    float minPosScoresRate)
{
    // Starting from the preset fills the fields that have no parameter, such as numSpeakers, the
    // mel settings and maxIndex.
    SortformerConfig config = defaultConfig();
    config.modelVariant = modelVariant;
    config.chunkLen = std::max<int64_t>(chunkLen, 1);
    config.chunkLeftContext = chunkLeftContext;
    config.chunkRightContext = chunkRightContext;
    config.fifoLen = fifoLen;
    config.spkcacheLen = std::max(spkcacheLen, (spkcacheSilFramesPerSpk + 1) * 4);
    // Needs the chunkLen already raised above. With a FIFO of 40 and a chunk of 6, a period of 100
    // drops to 46 and a period of 2 rises to 6. Raising last lets the chunk win if a negative FIFO
    // makes the cap smaller.
    config.spkcacheUpdatePeriod = std::max(std::min(spkcacheUpdatePeriod, fifoLen + config.chunkLen), config.chunkLen);
    config.spkcacheSilFramesPerSpk = spkcacheSilFramesPerSpk;
    config.debugMode = debugMode;
    config.silenceThreshold = silenceThreshold;
    config.predScoreThreshold = predScoreThreshold;
    config.scoresBoostLatest = scoresBoostLatest;
    config.strongBoostRate = strongBoostRate;
    config.weakBoostRate = weakBoostRate;
    config.minPosScoresRate = minPosScoresRate;
    return config;
}

float SortformerConfig::frameDurationSeconds() const
{
    // With the preset values this is 8 × 160 ÷ 16000 = 0.08 s.
    return static_cast<float>(subsamplingFactor) * static_cast<float>(melStride) / static_cast<float>(sampleRate);
}

bool SortformerConfig::isCompatible(const SortformerConfig& other) const
{
    // Only the chunk's total counts: contexts and core of 1+6+7 match 2+5+7, both 112 mel frames.
    return chunkMelFrames() == other.chunkMelFrames() && fifoLen == other.fifoLen && spkcacheLen == other.spkcacheLen;
}

} // namespace zerrant
