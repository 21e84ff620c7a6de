#pragma once

#include "ZerrantAudio/Audio/AudioSampleSource.h"
#include "ZerrantAudio/Diarizer/Offline/OfflineDiarizerConfig.h"
#include "ZerrantAudio/Diarizer/Offline/PLDATransform.h"
#include "ZerrantAudio/Diarizer/Offline/SegmentationChunk.h"
#include "ZerrantAudio/Diarizer/Offline/TimedEmbedding.h"
#include "ZerrantAudio/Logging/AppLogger.h"
#include "ZerrantAudio/ML/ANEMemoryOptimizer.h"

#include "Platform/Concurrency/Channel.h"
#include "Platform/ML/CompiledModel.h"
#include "Platform/ML/Diarizer/DiarizerWindow.h"
#include "Platform/ML/MultiArrayConstraint.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace zerrant {

struct SegmentationOutput;

// The embedding stage of the offline diarizer: the FBank model turns a
// window of audio ("audio") into features ("fbank_features"), the Embedding
// model turns those features and one weight per frame ("weights", a local
// speaker's mask) into a speaker embedding ("embedding"). One extractor
// serves one run at a time; copies share the models and the array pool.
struct OfflineEmbeddingExtractor {
    platform::CompiledModel fbankModel;
    platform::CompiledModel embeddingModel;
    PLDATransform pldaTransform;
    OfflineDiarizerConfig config;
    AppLogger logger;
    std::shared_ptr<ANEMemoryOptimizer> memoryOptimizer;
    std::string fbankInputName = "audio";
    std::string fbankOutputName = "fbank_features";
    std::string fbankFeatureName = "fbank_features";
    std::string weightInputName = "weights";
    std::vector<int64_t> fbankInputShape;
    std::vector<int64_t> weightInputShape;
    int64_t audioSampleCount = 1; // the window's samples, capped by the model's input length
    int64_t weightFrameCount = platform::DiarizerWindow::kFrames; // weights the Embedding model takes
    int64_t modelBatchLimit = 32; // embedding.batchSize clamped to 1…32
    // Speaker masks one Embedding prediction takes over one window's
    // features: the largest n ≤ 32 for which the model declares "weights"
    // and "embedding" with n rows (and every smaller n); 1 when it does not.
    int64_t maskBatchLimit = 1;
    std::string embeddingOutputName = "embedding";
    // Whether each embedding keeps its window's mask (frameWeights), the
    // largest part of it; a caller that never reads the masks again leaves
    // them empty, so they are not held for the whole recording.
    bool keepsFrameWeights = true;

    // Reads the models' descriptions. Throws
    // OfflineDiarizationError::modelNotLoaded (also logged at error level)
    // when FBank lacks an "audio" array input or an "fbank_features" array
    // output, or Embedding lacks its "fbank_features" or "weights" array
    // input or its "embedding" output.
    OfflineEmbeddingExtractor(platform::CompiledModel fbankModel, platform::CompiledModel embeddingModel,
        PLDATransform pldaTransform, OfflineDiarizerConfig config);

    // New zeroed input arrays holding the first min(elements, limit, given) values.
    platform::MultiArray makeAudioArray(const float* samples, int64_t count) const;
    platform::MultiArray makeWeightsArray(std::span<const float> weights) const;

    // One "fbank_features" array per audio array, in order, from one batch
    // of predictions; processingFailed for a count or output that does not
    // match.
    std::vector<platform::MultiArray> runFBankBatch(const std::vector<platform::MultiArray>& audio) const;
    platform::MultiArray runFBank(const platform::MultiArray& audio) const;
    // The embedding's values (read through the output's layout and type);
    // empty for an empty output; processingFailed without one.
    std::vector<float> computeEmbedding(const platform::MultiArray& fbankFeatures, const platform::MultiArray& weights) const;
    // One embedding per mask over the same features, in order: the masks
    // go maskBatchLimit at a time as the rows of one "weights" array (each
    // row zero-filled past its mask, cut at weightFrameCount), so the model
    // sees the features once per group. Checks cancellation before each
    // prediction; processingFailed when an output lacks the array or its
    // rows do not match the masks.
    std::vector<std::vector<float>> computeEmbeddings(const platform::MultiArray& fbankFeatures,
        const std::vector<std::vector<float>>& masks) const;
    // Both models once on zeros.
    void warmup() const;

    // Every qualifying (window, local speaker) of the stream as a timed
    // embedding with its PLDA row, in processing order. Reads each window
    // from `source`; runs FBank on batches of windows and PLDA on batches
    // of embeddings; ends with the stream's error, a model's error,
    // processingFailed for a count mismatch, or CancellationError (checked
    // at each chunk and before each prediction).
    std::vector<TimedEmbedding> extractEmbeddings(const AudioSampleSource& source,
        platform::ChannelReceiver<SegmentationChunk>& chunks) const;
    // The same over a finished segmentation: one chunk per window that has
    // speaker weights.
    std::vector<TimedEmbedding> extractEmbeddings(const AudioSampleSource& source, const SegmentationOutput& segmentation) const;

    // The shape rules for a model input's constraint.
    static int64_t lastDimension(const platform::MultiArrayConstraint& constraint, int64_t fallback);
    static int64_t rank(const platform::MultiArrayConstraint& constraint);
    static std::vector<int64_t> inputShape(const platform::MultiArrayConstraint& constraint,
        const std::vector<int64_t>& desired);
};

} // namespace zerrant
