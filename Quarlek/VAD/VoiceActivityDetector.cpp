/*
 * Merges per-frame speech flags into sample ranges and converts frame indexes to samples or
 * seconds. The flags come from the derived class through voiceActivity, while the frame length
 * checked in the constructor sets the scale for the conversions.
 */
#include "Quarlek/VAD/VoiceActivityDetector.h"

#include <algorithm>
#include <stdexcept>

namespace quarlek {

VoiceActivityDetector::VoiceActivityDetector(int64_t sampleRate, int64_t frameLengthSamples,
    int64_t frameOverlapSamples)
    : sampleRate_(sampleRate)
    , frameLengthSamples_(frameLengthSamples)
    , frameOverlapSamples_(frameOverlapSamples)
{
    // A positive rate and frame length let later code divide by them without a zero check.
    if (sampleRate <= 0 || frameLengthSamples <= 0 || frameOverlapSamples < 0)
        throw std::invalid_argument("VoiceActivityDetector: the rate and frame length must be positive");
}

std::vector<IndexRange> VoiceActivityDetector::calculateActiveChunks(const std::vector<float>& samples) const
{
    const auto activity = voiceActivity(samples);
    const auto count = int64_t(samples.size());
    std::vector<IndexRange> ranges;
    for (std::size_t i = 0; i < activity.size(); ++i) {
        if (!activity[i])
            continue;
        const int64_t start = int64_t(i) * frameLengthSamples_;
        const int64_t end = std::min(count, start + frameLengthSamples_);
        // The first active frame of a run opens a range and later ones extend it, so back() has a
        // range to work on. With 1600-sample frames and 5600 samples, flags 1, 1, 0, 1 give 0 to
        // 3200 and 4800 to 5600.
        if (i == 0 || !activity[i - 1])
            ranges.push_back({start, end});
        else
            ranges.back().endIndex = end;
    }
    return ranges;
}

int64_t VoiceActivityDetector::voiceActivityIndexToAudioSampleIndex(int64_t frameIndex) const
{
    return frameIndex * frameLengthSamples_;
}

float VoiceActivityDetector::voiceActivityIndexToSeconds(int64_t frameIndex) const
{
    return float(frameIndex * frameLengthSamples_) / float(sampleRate_);
}

std::optional<IndexRange> VoiceActivityDetector::findLongestSilence(const std::vector<bool>& activity)
{
    std::optional<IndexRange> longest;
    const auto n = int64_t(activity.size());
    int64_t s = 0;
    while (s < n) {
        if (activity[s]) {
            ++s;
            continue;
        }
        int64_t e = s + 1;
        while (e < n && !activity[e])
            ++e;
        // The strict comparison keeps the earlier of two equally long runs.
        if (!longest || e - s > longest->endIndex - longest->startIndex)
            longest = IndexRange{s, e};
        s = e;
    }
    return longest;
}

} // namespace quarlek
