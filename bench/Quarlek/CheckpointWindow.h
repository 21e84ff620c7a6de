#pragma once

// One 30-s window of the recogniser computed from a public-layout checkpoint,
// as the recogniser runs it: the mel, the encoder, the window's start and its
// decoder steps over a float16 cache of the recogniser's positions read in
// place. The floor of a transcribed window.

#include "Platform/ML/Float16.h"
#include "Platform/ML/Whisper/WhisperCheckpoint.h"
#include "Quarlek/Encoding/LogMelSpectrogram.h"
#include "bench/Support/Timing.h"

#include <algorithm>
#include <memory>
#include <span>
#include <vector>

namespace bench::recogniser {

inline constexpr int64_t kRecogniserCachePositions = 224;

// The checkpoint's decoder driven as the recogniser drives it: each step's
// keys and values written into the float16 cache at their position.
class HalfCacheSteps {
public:
    explicit HalfCacheSteps(const platform::WhisperCheckpoint& model)
        : model_(model)
        , channels_(model.config().decoderLayers * model.config().width)
    {
    }
    void start(std::span<const float> encoded)
    {
        window_ = model_.startWindow(encoded);
        keys_.assign(static_cast<size_t>(channels_ * kRecogniserCachePositions), 0);
        values_ = keys_;
        position_ = 0;
    }
    double step(int64_t token)
    {
        const auto begin = Clock::now();
        const auto result = window_->step(token, position_, std::span<const uint16_t>(keys_),
            std::span<const uint16_t>(values_), kRecogniserCachePositions);
        for (int64_t c = 0; c < channels_; ++c) {
            keys_[c * kRecogniserCachePositions + position_] = platform::floatToHalfBits(result.keys[c]);
            values_[c * kRecogniserCachePositions + position_] = platform::floatToHalfBits(result.values[c]);
        }
        ++position_;
        return secondsSince(begin);
    }

private:
    const platform::WhisperCheckpoint& model_;
    int64_t channels_;
    std::unique_ptr<platform::WhisperCheckpoint::Window> window_;
    std::vector<uint16_t> keys_, values_;
    int64_t position_ = 0;
};

// A whole window of `samples` (30 s at 16 kHz) with `tokens` steps: its
// seconds and, of them, the mel's and the encoder's.
struct WindowTime {
    double seconds = 0;
    double encoding = 0;
    bool operator<(const WindowTime& other) const { return seconds < other.seconds; }
};

inline WindowTime timeCheckpointWindow(const platform::WhisperCheckpoint& model, const quarlek::LogMelSpectrogram& frontEnd,
    HalfCacheSteps& steps, std::span<const float> samples, int64_t tokens)
{
    const auto begin = Clock::now();
    const auto encoded = model.encode(frontEnd.compute(samples));
    const double encoding = secondsSince(begin);
    steps.start(encoded);
    for (int64_t t = 0; t < tokens; ++t)
        steps.step(50258 + t % 7);
    return {secondsSince(begin), encoding};
}

// The median of `rounds` windows after one untimed.
inline WindowTime medianCheckpointWindow(const platform::WhisperCheckpoint& model, std::span<const float> samples,
    int64_t tokens, int rounds)
{
    const quarlek::LogMelSpectrogram frontEnd(model.config().melBins);
    HalfCacheSteps steps(model);
    timeCheckpointWindow(model, frontEnd, steps, samples, tokens);
    std::vector<WindowTime> runs;
    for (int r = 0; r < rounds; ++r)
        runs.push_back(timeCheckpointWindow(model, frontEnd, steps, samples, tokens));
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

} // namespace bench::recogniser
