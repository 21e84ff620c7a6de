#pragma once

#include "ZerrantAudio/Diarizer/AudioValidationResult.h"
#include "ZerrantAudio/Diarizer/Chunked/AudioValidation.h"
#include "ZerrantAudio/Diarizer/Chunked/DiarizerModels.h"
#include "ZerrantAudio/Diarizer/Chunked/EmbeddingExtractor.h"
#include "ZerrantAudio/Diarizer/Chunked/SegmentationProcessor.h"
#include "ZerrantAudio/Diarizer/DiarizationResult.h"
#include "ZerrantAudio/Diarizer/DiarizerConfig.h"
#include "ZerrantAudio/Diarizer/SpeakerDatabase/SpeakerManager.h"
#include "ZerrantAudio/Logging/AppLogger.h"
#include "ZerrantAudio/ML/ANEMemoryOptimizer.h"

#include "Platform/ML/Diarizer/DiarizerWindow.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zerrant {

// The chunked diarizer: fixed chunks of 16 kHz audio, up to three local
// speakers per chunk from the segmentation model, one embedding each, and a
// speaker database that lives as long as the diarizer, so one voice keeps
// one id across chunks and calls. No lock: one caller at a time, and nobody
// touches speakerManager during a call.
class DiarizerManager {
public:
    static constexpr int64_t sampleRate = platform::DiarizerWindow::kSampleRate;
    static constexpr int64_t windowSamples = platform::DiarizerWindow::kSamples;
    static constexpr double frameSeconds = 0.016875;

    explicit DiarizerManager(DiarizerConfig config = {});

    const DiarizerConfig& config() const { return config_; }
    bool isAvailable() const { return models_.has_value(); }
    // Absent without models.
    const platform::CompiledModel* segmentationModel() const;
    const SegmentationProcessor& segmentationProcessor() const { return segmentationProcessor_; }

    // Replaces the models and the extractor.
    void initialize(DiarizerModels models);
    // Drops the models; the extractor and the speaker database stay.
    void cleanup();

    // Segments of every chunk, chunk after chunk, times shifted by
    // `timeOffset` seconds. Throws notInitialized, processingFailed for a
    // sample rate other than 16000, a chunk that does not round to 1 to 10 s,
    // an overlap that is negative or not below the chunk, or a non-finite
    // setting (all before any model runs), and the first failing chunk's
    // error; the speaker database keeps what earlier chunks taught it.
    DiarizationResult performCompleteDiarization(std::span<const float> samples, int64_t sampleRate = 16000,
        double timeOffset = 0.0);
    // One embedding for a whole clip (a shorter one is repeated to fill the
    // window). Throws notInitialized, processingFailed when the segmentation
    // model declares no frame count, embeddingExtractionFailed, and the
    // extractor's errors.
    std::vector<float> extractSpeakerEmbedding(std::span<const float> samples) const;

    AudioValidationResult validateAudio(std::span<const float> samples) const;
    bool validateEmbedding(std::span<const float> embedding) const;
    // Preloads voices, skipping ids already known, sparing permanent ones.
    void initializeKnownSpeakers(const std::vector<Speaker>& speakers);

    // One mask per local speaker: its frame values, 0 where two or more are active.
    static std::vector<std::vector<float>> speakerMasks(const std::vector<std::vector<float>>& frames);

    std::optional<EmbeddingExtractor> embeddingExtractor;
    SpeakerManager speakerManager;

private:
    struct ChunkResult {
        std::vector<TimedSpeakerSegment> segments;
        double segmentationSeconds = 0;
        double embeddingSeconds = 0;
        double clusteringSeconds = 0;
    };
    struct ChunkPlan {
        int64_t size = 0;
        int64_t step = 0;
    };

    ChunkPlan checkedPlan(int64_t sampleRate, double timeOffset) const;
    ChunkResult diarizeChunk(std::span<const float> chunk, const platform::CompiledModel& segmentationModel,
        int64_t chunkSize, std::vector<float>& buffer, double offset);
    std::vector<TimedSpeakerSegment> buildSegments(const std::vector<std::vector<float>>& frames,
        const std::vector<std::vector<float>>& embeddings, const std::vector<std::string>& speakerIds,
        const std::vector<float>& activities, double offset) const;

    AppLogger logger_;
    DiarizerConfig config_;
    std::optional<DiarizerModels> models_;
    SegmentationProcessor segmentationProcessor_;
    AudioValidation audioValidation_;
    std::shared_ptr<ANEMemoryOptimizer> memoryOptimizer_;
};

} // namespace zerrant
