#pragma once

#include "ZerrantAudio/Diarizer/Offline/FrameMatrix.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace zerrant {

class AppLogger;

// Turns the segmentation model's per-frame powerset scores into class
// log-probabilities and the hard activity of three local speaker slots,
// keeping run-wide statistics for the end-of-run log lines.
namespace PowersetDecoding {

inline constexpr int64_t speakerSlots = 3;
inline constexpr std::array<float, 9> histogramThresholds{0.5F, 0.7F, 0.8F, 0.9F, 0.95F, 0.98F, 0.99F, 0.995F, 0.999F};

// Class → active slots: none, 0, 1, 2, 0+1, 0+2, 1+2, 0+1+2.
using Powerset = std::vector<std::vector<int64_t>>;
const Powerset& powerset();

// A speech frame is one whose winning class has a speaker.
struct Statistics {
    std::vector<int64_t> classCounts;
    std::vector<float> classProbabilitySums;
    int64_t speechFrames = 0;
    double winningProbabilitySum = 0.0;
    float winningProbabilityMin = 1.0F;
    float winningProbabilityMax = 0.0F;
    std::array<int64_t, 9> histogram{};
    double emptyClassProbabilitySum = 0.0;
    int64_t maskSpeechFrames = 0;

    explicit Statistics(size_t powersetSize)
        : classCounts(powersetSize, 0)
        , classProbabilitySums(powersetSize, 0.0F)
    {
    }
};

struct DecodedWindow {
    FrameMatrix logProbs; // frames × classes
    FrameMatrix speakerWeights; // frames × 3, each 0 or 1
};

// m + ln Σ exp(x − m) in single precision; −∞ for no values.
float logSumExp(std::span<const float> values);

// Logs at error level when the model has more classes than the table.
void checkClassCount(int64_t classes, const Powerset& table, const AppLogger& logger);

// One window: `scores` holds frames × classes values, row-major. The best
// class (ties to the lowest index, NaN never wins; classes past the table
// count as its last entry) decides the slots.
DecodedWindow decodeWindow(std::span<const float> scores, int64_t frames, int64_t classes, const Powerset& table,
    float speechOnsetThreshold, Statistics& statistics);

// "Chunk 0 speaker frame counts: [a, b, c]"
void logFirstWindowCounts(const FrameMatrix& speakerWeights, float speechOnsetThreshold, const AppLogger& logger);

// The end-of-run lines: histogram, speech mask, and the three winning-probability lines.
void logStatistics(const Statistics& statistics, int64_t windows, int64_t frames, double frameDuration,
    const AppLogger& logger);

} // namespace PowersetDecoding

} // namespace zerrant
