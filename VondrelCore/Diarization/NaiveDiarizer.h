#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace platform {
class AudioFile;
}

namespace vondrel {

// The speaker separation of last resort: one speaker index per transcribed
// segment, from k-means over each segment's zero-crossing rate and RMS level,
// with the speaker count (1 to 6) chosen by the mean silhouette. Needs no
// model, never throws, never logs: every fault degrades towards one speaker.
namespace NaiveDiarizer {

struct TimeRange {
    double start = 0;
    double end = 0;
};

using Features = std::array<float, 2>; // zero-crossing rate, RMS level
using Matrix = std::vector<std::vector<float>>;
using Labels = std::vector<int64_t>;

inline constexpr int64_t maximumSpeakers = 6;
inline constexpr float minimumSilhouette = 0.2f;
inline constexpr int64_t kMeansPasses = 20;
inline constexpr double minimumRangeSec = 0.05;

// One index per range, 0 for the largest cluster; all 0 when the file cannot
// be read or one speaker is found. Each range is widened to at least 0.05 s.
// Throws only platform::CancellationError, when the calling task is cancelled.
std::vector<int64_t> diarize(const std::filesystem::path& audioURL, const std::vector<TimeRange>& segments);

// The features of one range's first-channel samples, fed in blocks so that a
// long range never has to be held whole: zero crossings (a sample of 0 counts
// as non-negative) over the sample count, and the RMS level. (0, 0) for
// fewer than 2 samples.
class FeatureAccumulator {
public:
    FeatureAccumulator();
    void add(std::span<const float> samples);
    Features features() const;

private:
    uint64_t count_ = 0;
    uint64_t crossings_ = 0;
    double sumOfSquares_ = 0;
    bool previousNonNegative_ = true;
};

Features segmentFeatures(std::span<const float> samples);
// The features of [start, end) seconds of an open file's first channel;
// (0, 0) when the range holds no frame or cannot be read.
Features segmentFeatures(platform::AudioFile& file, double start, double end, double sampleRate);

// The clustering half of diarize(): one speaker index per feature row.
std::vector<int64_t> speakerIndexes(const Matrix& features);

// Each column to mean 0 and (population) standard deviation 1; a deviation
// below 1e-8 counts as 1.
Matrix standardize(const Matrix& rows);
// Centroids seeded evenly over the ranking by the first component.
Labels kMeans(const Matrix& rows, int64_t k, int64_t maxIterations);
float silhouetteScore(const Matrix& rows, const Labels& labels);
// At least 1; the smallest count with the best score, when that reaches minScore.
int64_t bestClusterCount(const Matrix& rows, int64_t maxK, float minScore);
// Cluster indexes renumbered by size, largest first (ties keep their order).
Labels relabelBySize(const Labels& labels, int64_t k);

} // namespace NaiveDiarizer

} // namespace vondrel
