/*
 * Derives variants of the offline diarizer's settings, checks them, and turns the window's seconds
 * into sample counts. The speaker setters change a copy and leave the object they are called on
 * untouched. The sample counts do not rely on the check having run: they clamp products that are
 * out of range. The step builds on the window's truncated sample count, so the two must be read
 * together.
 */
#include "ZerrantAudio/Diarizer/Offline/OfflineDiarizerConfig.h"

#include "ZerrantAudio/Diarizer/Offline/OfflineDiarizationError.h"

#include "Platform/Values/NumberText.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace zerrant {

OfflineDiarizerConfig OfflineDiarizerConfig::withSpeakerBounds(std::optional<int64_t> min, std::optional<int64_t> max) const
{
    OfflineDiarizerConfig copy = *this;
    copy.clustering.minSpeakers = min;
    copy.clustering.maxSpeakers = max;
    copy.clustering.numSpeakers.reset();
    return copy;
}

OfflineDiarizerConfig OfflineDiarizerConfig::withSpeakerCount(int64_t count) const
{
    OfflineDiarizerConfig copy = *this;
    copy.clustering.numSpeakers = count;
    copy.clustering.minSpeakers.reset();
    copy.clustering.maxSpeakers.reset();
    return copy;
}

void OfflineDiarizerConfig::validate() const
{
    // Throws, so the first failing check ends the function and each later check may rely on the
    // ones before it.
    auto invalid = [](const std::string& message) { throw OfflineDiarizationError::invalidConfiguration(message); };
    // Every comparison is written so that NaN fails it.
    const auto& c = clustering;
    if (!(c.threshold > 0.0 && c.threshold <= std::sqrt(2.0)))
        invalid("clustering.threshold must be within (0, sqrt(2)], got " + platform::shortestText(c.threshold));
    if (!(c.warmStartFa > 0.0 && c.warmStartFb > 0.0))
        invalid("clustering warm-start Fa/Fb must be positive (Fa=" + platform::shortestText(c.warmStartFa) + ", Fb="
            + platform::shortestText(c.warmStartFb) + ")");
    const auto& s = segmentation;
    if (!(s.windowDurationSeconds > 0.0))
        invalid("segmentation.windowDurationSeconds must be positive, got " + platform::shortestText(s.windowDurationSeconds));
    if (!(s.sampleRate >= 1))
        invalid("sampleRate must be positive");
    if (!(s.stepRatio > 0.0 && s.stepRatio <= 1.0))
        invalid("segmentation.stepRatio must be within (0, 1], got " + platform::shortestText(s.stepRatio));
    // The step is a fraction of the window, so the window bounds both.
    if (!(s.windowDurationSeconds * static_cast<double>(s.sampleRate) < 0x1p63))
        invalid("segmentation window of " + platform::shortestText(s.windowDurationSeconds) + " s at " + std::to_string(s.sampleRate)
            + " Hz has more samples than 64 bits can count");
    if (!(embedding.batchSize >= 1))
        throw OfflineDiarizationError::invalidBatchSize("embeddingBatchSize must be > 0");
    if (!(embedding.batchSize <= 32))
        throw OfflineDiarizationError::invalidBatchSize("embeddingBatchSize must be <= 32 to fit PLDA batch limits");
    if (!(vbx.maxIterations >= 1))
        invalid("maxVBxIterations must be > 0, got " + std::to_string(vbx.maxIterations));
    if (!(vbx.convergenceTolerance > 0.0))
        invalid("convergenceTolerance must be positive");
    if (!(embedding.minSegmentDurationSeconds >= 0.0))
        invalid("embedding.minSegmentDuration must be >= 0");
    if (!(postProcessing.minGapDurationSeconds >= 0.0))
        invalid("minGapDuration must be >= 0");
    if (!(s.minDurationOn >= 0.0))
        invalid("segmentation.minDurationOn must be >= 0");
    if (!(s.minDurationOff >= 0.0))
        invalid("segmentation.minDurationOff must be >= 0");
    if (!(s.speechOnsetThreshold >= 0.0F && s.speechOnsetThreshold <= 1.0F))
        invalid("speechOnsetThreshold must be within [0, 1], got " + platform::shortestText(s.speechOnsetThreshold));
    // The onset is already known to lie in [0, 1], so this bound also keeps the offset at or below
    // 1. With an onset of 0.5, an offset of 0.5 passes and 0.6 is refused.
    if (!(s.speechOffsetThreshold >= 0.0F && s.speechOffsetThreshold <= s.speechOnsetThreshold))
        invalid("speechOffsetThreshold must be within [0, speechOnsetThreshold], got " + platform::shortestText(s.speechOffsetThreshold));
}

int64_t OfflineDiarizerConfig::chunkSize() const
{
    // Guarded so an unchecked configuration cannot make the cast undefined.
    const double samples = segmentation.windowDurationSeconds * static_cast<double>(segmentation.sampleRate);
    // Catches NaN as well as zero and negative products, since NaN fails the comparison.
    if (!(samples > 0.0))
        return 0;
    // 0x1p63 is one more than INT64_MAX and exact as a double, whereas INT64_MAX itself would
    // round up to it. The cast below is defined only under this limit.
    if (!(samples < 0x1p63))
        return INT64_MAX;
    return static_cast<int64_t>(samples);
}

int64_t OfflineDiarizerConfig::stepSize() const
{
    // A window of 160000 samples at a ratio of 0.2 gives a step of 32000.
    const double step = segmentation.stepRatio * static_cast<double>(chunkSize());
    // An empty window would give a step of 0, and estimatedChunkCount divides by this result.
    if (!(step >= 1.0))
        return 1;
    // A clamped chunkSize() of INT64_MAX becomes 2^63 as a double, so with a ratio of 1 the cast
    // would be out of range.
    return step < 0x1p63 ? static_cast<int64_t>(step) : INT64_MAX;
}

} // namespace zerrant
