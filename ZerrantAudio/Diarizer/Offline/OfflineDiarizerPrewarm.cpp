/*
 * Pushes one silent window through the segmentation model, and another through the FBank,
 * embedding and PLDA chain by way of a temporary extractor. Both sizes come from windowSamples,
 * which refuses an unusable window before the audio buffer is allocated.
 */
#include "ZerrantAudio/Diarizer/Offline/OfflineDiarizerPrewarm.h"

#include "ZerrantAudio/Audio/AudioSampleSource.h"
#include "ZerrantAudio/Diarizer/Offline/OfflineDiarizationError.h"
#include "ZerrantAudio/Diarizer/Offline/OfflineDiarizerModels.h"
#include "ZerrantAudio/Diarizer/Offline/OfflineEmbeddingExtractor.h"
#include "ZerrantAudio/Diarizer/Offline/SegmentationOutput.h"

#include <algorithm>

namespace zerrant::OfflineDiarizerPrewarm {

namespace {

int64_t windowSamples(const OfflineDiarizerConfig& config)
{
    const int64_t samples = config.chunkSize();
    // Zero, negative and INT64_MAX counts are refused, as the result becomes an array dimension
    // and a vector size.
    if (samples < 1 || samples == INT64_MAX)
        throw OfflineDiarizationError::invalidConfiguration("segmentation window has no usable sample count");
    return samples;
}

} // namespace

void prewarmSegmentation(const platform::CompiledModel& model, const OfflineDiarizerConfig& config)
{
    const platform::MultiArray audio({1, 1, windowSamples(config)}, platform::MultiArrayDataType::float32);
    model.prediction(platform::DictionaryFeatureProvider{{"audio", audio}});
}

void prewarmEmbeddingStack(const OfflineDiarizerModels& models, const OfflineDiarizerConfig& config)
{
    const OfflineEmbeddingExtractor extractor(models.fbankModel, models.embeddingModel,
        PLDATransform(models.pldaRhoModel, models.pldaPsi), config);
    const ArrayAudioSampleSource silence(std::vector<float>(static_cast<size_t>(windowSamples(config)), 0.0F));
    SegmentationOutput segmentation;
    segmentation.logProbs = {FrameMatrix(1, 1, {0.0F})};
    // A weight of 1 in the single frame sums to 1, above the extractor's floor of 0.2 × 1 frame,
    // so the mask qualifies and the embedding model really runs.
    segmentation.speakerWeights = {FrameMatrix(1, 1, {1.0F})};
    segmentation.numChunks = 1;
    segmentation.numFrames = 1;
    segmentation.numSpeakers = 1;
    segmentation.chunkOffsets = {0.0};
    // The floor of 0.001 keeps the duration positive, so the extractor takes it as given.
    segmentation.frameDuration = std::max(config.segmentation.windowDurationSeconds, 0.001);
    extractor.extractEmbeddings(silence, segmentation);
}

} // namespace zerrant::OfflineDiarizerPrewarm
