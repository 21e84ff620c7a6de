#pragma once

#include "ZerrantAudio/Models/SortformerModelNames.h"

#include <cstdint>
#include <optional>

namespace zerrant {

// The streaming configuration of the Sortformer diarizer. Lengths count model
// frames (subsamplingFactor mel frames each) unless named otherwise.
struct SortformerConfig {
    // Model loading refuses a configuration without a variant.
    std::optional<ModelNames::Sortformer::Variant> modelVariant = ModelNames::Sortformer::defaultVariant;
    int64_t numSpeakers = 0;
    int64_t preEncoderDims = 0;
    int64_t subsamplingFactor = 0;
    int64_t chunkLen = 0;
    int64_t chunkLeftContext = 0;
    int64_t chunkRightContext = 0;
    int64_t fifoLen = 0;
    int64_t spkcacheLen = 0;
    // Least number of frames moved from the FIFO into the speaker cache at once.
    int64_t spkcacheUpdatePeriod = 0;
    int64_t spkcacheSilFramesPerSpk = 0;
    bool debugMode = false;
    int64_t sampleRate = 0;
    int64_t melWindow = 0;
    int64_t melStride = 0;
    int64_t melFeatures = 0;
    // A frame whose probabilities sum to less than this is silence.
    float silenceThreshold = 0;
    float predScoreThreshold = 0;
    float scoresBoostLatest = 0;
    float strongBoostRate = 0;
    float weakBoostRate = 0;
    float minPosScoresRate = 0;
    // Marks an empty speaker-cache slot.
    int64_t maxIndex = 0;

    // The presets.
    static SortformerConfig defaultConfig();
    static SortformerConfig preset(ModelNames::Sortformer::Variant variant);

    // The adjustable fields, the others as in the presets. Normalises: a chunk
    // of at least one frame, a speaker cache of at least
    // (silence frames + 1) × 4 frames, and an update period capped at FIFO
    // plus chunk and then raised to at least one chunk.
    static SortformerConfig make(std::optional<ModelNames::Sortformer::Variant> modelVariant, int64_t chunkLen,
        int64_t chunkLeftContext, int64_t chunkRightContext, int64_t fifoLen, int64_t spkcacheLen,
        int64_t spkcacheUpdatePeriod, int64_t spkcacheSilFramesPerSpk, bool debugMode, float silenceThreshold,
        float predScoreThreshold, float scoresBoostLatest, float strongBoostRate, float weakBoostRate,
        float minPosScoresRate);

    // subsamplingFactor × melStride ÷ sampleRate in Float.
    float frameDurationSeconds() const;
    // Mel frames of one model input chunk with both contexts.
    int64_t chunkMelFrames() const { return (chunkLeftContext + chunkLen + chunkRightContext) * subsamplingFactor; }
    int64_t coreChunkMelFrames() const { return chunkLen * subsamplingFactor; }
    // The same model input shapes.
    bool isCompatible(const SortformerConfig& other) const;

    bool operator==(const SortformerConfig&) const = default;
};

} // namespace zerrant
