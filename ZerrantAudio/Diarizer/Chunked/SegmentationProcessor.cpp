/*
 * Runs the segmentation model on one chunk and reduces its class scores to per-frame speaker
 * flags. getSegments pads or cuts the audio to the chunk size, checks the output's layout, and
 * hands batch row 0 to powersetToSpeakers, which picks one class per frame and looks up its
 * speakers in the shared powerset table.
 */
#include "ZerrantAudio/Diarizer/Chunked/SegmentationProcessor.h"

#include "ZerrantAudio/Diarizer/Offline/PowersetDecoding.h"
#include "ZerrantAudio/ML/DiarizerError.h"

#include <limits>

namespace zerrant {

SegmentationProcessor::SegmentationProcessor()
    : logger("Segmentation")
    , memoryOptimizer(std::make_shared<ANEMemoryOptimizer>())
{
}

SegmentationProcessor::SpeakerActivity SegmentationProcessor::getSegments(std::span<const float> audioChunk,
    const platform::CompiledModel& segmentationModel, int64_t chunkSize) const
{
    if (chunkSize < 1)
        throw DiarizerError::processingFailed("Segmentation chunk size must be positive, got " + std::to_string(chunkSize));
    const auto input = memoryOptimizer->createAlignedArray({1, 1, chunkSize}, platform::MultiArrayDataType::float32);
    const auto used = std::min(audioChunk.size(), static_cast<size_t>(chunkSize));
    ANEMemoryOptimizer::copy(audioChunk.first(used), input, 0, true);

    const auto output = segmentationModel.prediction(platform::DictionaryFeatureProvider{{"audio", input}});
    const auto segments = output.multiArray("segments");
    if (!segments)
        throw DiarizerError::processingFailed("Missing segments output from segmentation model");
    // Any other layout would be read past its end or in the wrong order.
    const auto& shape = segments->shape();
    if (shape.size() != 3 || shape[2] != classes || shape[0] < 1)
        throw DiarizerError::processingFailed(
            "Segmentation output must be [batch, frames, 7], got " + segments->description());

    const int64_t frames = shape[1];
    const auto values = segments->toVector<float>(); // row-major, batch row 0 first
    // The shape check has ensured at least one batch row, so the first frames × 7 values exist;
    // later rows are ignored.
    return {powersetToSpeakers(std::span(values).first(static_cast<size_t>(frames * classes)), frames)};
}

std::vector<std::vector<float>> SegmentationProcessor::powersetToSpeakers(std::span<const float> scores, int64_t frames)
{
    const auto& table = PowersetDecoding::powerset();
    std::vector<std::vector<float>> activity(static_cast<size_t>(frames), std::vector<float>(speakers, 0.0F));
    for (int64_t f = 0; f < frames; ++f) {
        const auto row = scores.subspan(static_cast<size_t>(f * classes), classes);
        size_t best = 0;
        float bestScore = -std::numeric_limits<float>::infinity();
        for (size_t c = 0; c < row.size(); ++c) {
            // The strict comparison keeps the earlier of two equal scores: in {0.1, 0.4, 0.1, 0.4,
            // 0, 0, 0} class 1 wins, since 0.4 at class 3 does not beat it.
            if (row[c] > bestScore) {
                best = c;
                bestScore = row[c];
            }
        }
        // One class can stand for several speakers at once, which is how overlapping speech sets
        // more than one flag in a frame.
        for (const auto speaker : table[best])
            activity[static_cast<size_t>(f)][static_cast<size_t>(speaker)] = 1.0F;
    }
    return activity;
}

} // namespace zerrant
