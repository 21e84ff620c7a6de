/*
 * Turns one probability per chunk into padded, non-overlapping sample ranges, and checks the
 * settings that steer this. speechRanges makes two passes: the first walks the chunks with two
 * thresholds, opening, closing and splitting ranges, and the second widens them by the padding.
 * Its duration conversions rely on validate having accepted the configuration first.
 */
#include "ZerrantAudio/VAD/VadSegmentation.h"

#include <algorithm>
#include <stdexcept>

namespace zerrant {

namespace {

// Must equal the chunk size the probabilities were computed with, because probability i is placed
// at sample 4096 * i.
constexpr int64_t chunk = 4096;
constexpr double rate = 16000;

void require(bool condition, const char* what)
{
    if (!condition)
        throw std::invalid_argument(std::string("VadSegmentationConfig: ") + what);
}

// The bound lies just under 2^63, about 9.22e18. Casting a double beyond the int64_t range is
// undefined, so such durations are refused before samples() sees them.
bool fitsInSamples(double seconds)
{
    const double samples = seconds * rate;
    return std::isfinite(samples) && samples < 9.2e18 && samples > -9.2e18;
}

int64_t samples(double seconds) { return static_cast<int64_t>(seconds * rate); }

// A pause inside an open range where an overlong range may be split, with the lowest probability
// seen in it.
struct Candidate {
    int64_t start;
    int64_t duration;
    float minProbability;
};

} // namespace

void VadSegmentationConfig::validate() const
{
    // NaN is refused too, since every ordered comparison with it is false.
    for (double duration : {minSpeechDuration, minSilenceDuration, speechPadding, minSilenceAtMaxSpeech})
        require(duration >= 0 && fitsInSamples(duration), "durations must be finite and at least 0");
    require(maxSpeechDuration > 0 && (std::isinf(maxSpeechDuration) || fitsInSamples(maxSpeechDuration)),
        "maxSpeechDuration must be positive");
    require(silenceThresholdForSplit >= 0 && silenceThresholdForSplit <= 1, "silenceThresholdForSplit must lie in 0 … 1");
    require(negativeThresholdOffset >= 0 && std::isfinite(negativeThresholdOffset), "negativeThresholdOffset must be at least 0");
    if (negativeThreshold)
        require(*negativeThreshold >= 0 && *negativeThreshold <= 1, "negativeThreshold must lie in 0 … 1");
}

float VadSegmentationConfig::effectiveNegativeThreshold(float speechThreshold) const
{
    if (negativeThreshold)
        return *negativeThreshold;
    const float difference = speechThreshold - negativeThresholdOffset;
    // The floor keeps the silence threshold above zero: 0.85 with offset 0.15 gives 0.70, while
    // 0.1 would give a negative value and gets 0.01.
    return difference <= 0.01f ? 0.01f : difference;
}

std::pair<float, float> VadSegmentationConfig::thresholds(float defaultThreshold) const
{
    // A fixed silence threshold replaces the default altogether: 0.5 with offset 0.15 gives speech
    // at 0.65, capped at 1.
    if (negativeThreshold)
        return {std::min(*negativeThreshold + negativeThresholdOffset, 1.0f), *negativeThreshold};
    return {defaultThreshold, effectiveNegativeThreshold(defaultThreshold)};
}

std::vector<SampleSpan> speechRanges(std::span<const float> probabilities, int64_t totalSamples,
    const VadSegmentationConfig& config, float threshold)
{
    const float silenceThreshold = config.effectiveNegativeThreshold(threshold);
    const int64_t minSpeech = samples(config.minSpeechDuration);
    const int64_t minSilence = samples(config.minSilenceDuration);
    const int64_t pad = samples(config.speechPadding);
    const int64_t minSilenceAtMax = samples(config.minSilenceAtMaxSpeech);
    std::optional<int64_t> maxSpeech;
    // Leaves room for one chunk and the padding on both sides: 14 s is 224000 samples, less 4096
    // and 2 * 1600 makes 216704. An infinite maximum leaves this unset and turns splitting off.
    if (!std::isinf(config.maxSpeechDuration))
        maxSpeech = std::max<int64_t>(samples(config.maxSpeechDuration) - chunk - 2 * pad, 0);

    bool triggered = false;
    int64_t start = 0;
    // Start of the pending silence. A probability between the two thresholds leaves it running;
    // only one at or above the speech threshold ends it.
    std::optional<int64_t> tempEnd;
    std::optional<float> minProb;
    std::vector<Candidate> candidates;
    std::vector<SampleSpan> ranges;
    auto closeAt = [&](int64_t end) {
        if (start < end && end - start >= minSpeech)
            ranges.push_back({start, std::min(end, totalSamples)});
    };
    auto reset = [&] {
        triggered = false;
        tempEnd.reset();
        minProb.reset();
        candidates.clear();
    };

    for (size_t i = 0; i < probabilities.size(); ++i) {
        const float p = probabilities[i];
        const int64_t current = chunk * static_cast<int64_t>(i);
        if (p >= threshold) {
            // Speech has resumed, so a long enough pause is kept as a possible split point.
            if (tempEnd && current - *tempEnd > minSilenceAtMax)
                candidates.push_back({*tempEnd, current - *tempEnd, minProb.value_or(1.0f)});
            tempEnd.reset();
            minProb.reset();
            if (!triggered) {
                triggered = true;
                start = current;
                continue;
            }
        } else if (!triggered) {
            continue;
        }

        if (maxSpeech && current - start > *maxSpeech) {
            std::optional<Candidate> chosen;
            // Prefers the longest pause that was quiet enough; the strict comparison keeps the
            // earliest of equals. If none was, the fallback is the longest of all or the latest,
            // as configured.
            for (const auto& c : candidates)
                if (c.minProbability <= config.silenceThresholdForSplit && (!chosen || c.duration > chosen->duration))
                    chosen = c;
            if (!chosen && !candidates.empty()) {
                if (config.useMaxPossibleSilenceAtMaxSpeech) {
                    for (const auto& c : candidates)
                        if (!chosen || c.duration > chosen->duration)
                            chosen = c;
                } else {
                    chosen = candidates.back();
                }
            }
            if (chosen) {
                closeAt(chosen->start);
                candidates.clear();
                // The range ends where the pause began, and the rest resumes where it ended, so
                // the pause itself belongs to neither.
                const int64_t next = chosen->start + chosen->duration;
                if (next < current) {
                    start = next;
                    if (p >= silenceThreshold) {
                        tempEnd.reset();
                        minProb.reset();
                        continue;
                    }
                    tempEnd = current;
                    minProb = p;
                } else {
                    triggered = false;
                    tempEnd.reset();
                    minProb.reset();
                    continue;
                }
            } else {
                // There is no pause to split at, so the range is cut at this chunk, and a later
                // chunk must reach the speech threshold to open another.
                if (start < current && current - start >= minSpeech)
                    ranges.push_back({start, std::min(current, totalSamples)});
                reset();
                continue;
            }
        }

        if (p >= silenceThreshold)
            continue;
        if (!tempEnd)
            tempEnd = current;
        minProb = minProb ? std::min(*minProb, p) : p;
        // With 0.75 s (12000 samples) and an unbroken run of quiet chunks, the differences are 0,
        // 4096, 8192 and 12288, so the fourth one closes the range, at the silence's start.
        if (current - *tempEnd < minSilence)
            continue;
        closeAt(*tempEnd);
        reset();
    }
    // Speech still open at the end runs to the last sample, even with a silence pending.
    if (triggered && start < totalSamples && totalSamples - start >= minSpeech)
        ranges.push_back({start, totalSamples});

    for (size_t i = 0; i < ranges.size(); ++i) {
        if (i == 0)
            ranges[i].start = std::max<int64_t>(ranges[i].start - pad, 0);
        if (i + 1 < ranges.size()) {
            const int64_t gap = ranges[i + 1].start - ranges[i].end;
            // Neighbours share a narrow gap so that padding can't make them overlap: with a
            // padding of 1600, a gap of 3000 gives each side 1500.
            const int64_t widen = gap >= 2 * pad ? pad : gap / 2;
            ranges[i].end = std::min(ranges[i].end + widen, totalSamples);
            ranges[i + 1].start = std::max<int64_t>(ranges[i + 1].start - widen, 0);
        } else {
            ranges[i].end = std::min(ranges[i].end + pad, totalSamples);
        }
    }
    std::vector<SampleSpan> result;
    for (auto range : ranges) {
        range.start = std::clamp<int64_t>(range.start, 0, totalSamples);
        range.end = std::clamp<int64_t>(range.end, range.start, totalSamples);
        if (range.start < range.end)
            result.push_back(range);
    }
    return result;
}

} // namespace zerrant
