/*
 * Assigns speakers by clustering two simple sound measurements per segment. diarize() opens the
 * file once, reads each range into a feature row and passes the rows to speakerIndexes(), which
 * standardizes them, tries several cluster counts, clusters with the best one and renumbers the
 * result by size. Nothing in the clustering is random, so equal rows in equal order give equal
 * labels. The functions share no state; results stay parallel to the input rows by position.
 */
#include "VondrelCore/Diarization/NaiveDiarizer.h"

#include "Platform/Audio/AudioFile.h"
#include "Platform/Concurrency/CancellationError.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numeric>
#include <optional>
#include <set>

namespace vondrel::NaiveDiarizer {

namespace {

// Serves both as the starting value of minimum searches and, in silhouetteScore(), as the mark
// that no other cluster gave a usable distance.
constexpr float largestDistance = std::numeric_limits<float>::max();

size_t columns(const Matrix& rows)
{
    return rows.empty() ? 0 : rows.front().size();
}

// Rows are expected to be as long as the first; a shorter one reads as 0
// beyond its end rather than outside its data.
float component(const std::vector<float>& row, size_t j)
{
    return j < row.size() ? row[j] : 0;
}

float squaredDistance(std::span<const float> a, std::span<const float> b)
{
    size_t length = std::min(a.size(), b.size());
    float sum = 0;
    for (size_t i = 0; i < length; ++i) {
        float difference = a[i] - b[i];
        sum += difference * difference;
    }
    return sum;
}

// Falls back to index 0 when no distance compares smaller, for instance when the row holds NaN, so
// the result is a valid index as long as there is a centroid.
size_t nearestCentroid(std::span<const float> row, const Matrix& centroids)
{
    size_t best = 0;
    float bestDistance = largestDistance;
    for (size_t c = 0; c < centroids.size(); ++c) {
        float distance = squaredDistance(row, centroids[c]);
        // Strictly smaller only: ties go to the lower index, NaN never wins.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = c;
        }
    }
    return best;
}

} // namespace

FeatureAccumulator::FeatureAccumulator() = default;

// The previous sign and the counts survive between calls, so a crossing that falls on a block
// boundary is still counted and the block size doesn't alter the crossing count. The very first
// sample has no predecessor and can't be a crossing.
void FeatureAccumulator::add(std::span<const float> samples)
{
    for (float sample : samples) {
        bool nonNegative = sample >= 0;
        if (count_ > 0 && nonNegative != previousNonNegative_)
            ++crossings_;
        previousNonNegative_ = nonNegative;
        // Summed in double because a long range adds up millions of small squares, which a float
        // total would gradually stop registering.
        sumOfSquares_ += static_cast<double>(sample) * sample;
        ++count_;
    }
}

// Samples 0.5, -0.5, 0.5, -0.5 have 3 crossings over 4 samples, giving a rate of 0.75, and an RMS
// level of 0.5.
Features FeatureAccumulator::features() const
{
    if (count_ < 2)
        return {0, 0};
    // Crossings over all m samples, not m - 1.
    return {static_cast<float>(static_cast<double>(crossings_) / static_cast<double>(count_)),
        static_cast<float>(std::sqrt(sumOfSquares_ / static_cast<double>(count_)))};
}

Features segmentFeatures(std::span<const float> samples)
{
    FeatureAccumulator accumulator;
    accumulator.add(samples);
    return accumulator.features();
}

Features segmentFeatures(platform::AudioFile& file, double start, double end, double sampleRate)
{
    // Writing the rate test as a negation also refuses a NaN rate, which would pass a plain
    // "sampleRate <= 0".
    if (!std::isfinite(start) || !std::isfinite(end) || !(sampleRate > 0))
        return {0, 0};
    // Frame positions cut toward zero; at most a 32-bit frame count per range.
    double first = std::clamp(start * sampleRate, 0.0, 9.0e15);
    // The limits keep huge positions within int64_t before the casts. The start is raised to 0,
    // but the end may stay negative, so a range wholly before the file gives a count below 1 and
    // is refused next.
    double last = std::clamp(end * sampleRate, -9.0e15, 9.0e15);
    auto firstFrame = static_cast<int64_t>(first);
    int64_t frameCount = static_cast<int64_t>(last) - firstFrame;
    if (frameCount < 1)
        return {0, 0};
    frameCount = std::min<int64_t>(frameCount, std::numeric_limits<uint32_t>::max());

    // Read in blocks so that a long range is never held whole.
    constexpr int64_t blockFrames = 1 << 16;
    FeatureAccumulator accumulator;
    try {
        file.seek(firstFrame);
        for (int64_t remaining = frameCount; remaining > 0;) {
            auto block = file.read(std::min(blockFrames, remaining));
            // The file can end before the range does; the features then cover the samples read so
            // far. Without this exit the loop would never finish, as remaining would stop
            // shrinking.
            if (block.empty())
                break;
            accumulator.add(block.channel(0));
            remaining -= block.frameCount();
        }
    } catch (const platform::CancellationError&) {
        // Cancellation has to be caught ahead of the catch-all, which would otherwise turn it into
        // an ordinary (0, 0) row and let the work continue.
        throw;
    } catch (...) {
        return {0, 0};
    }
    return accumulator.features();
}

std::vector<int64_t> diarize(const std::filesystem::path& audioURL, const std::vector<TimeRange>& segments)
{
    if (segments.empty())
        return {};
    std::optional<platform::AudioFile> file;
    try {
        file.emplace(audioURL);
    } catch (const platform::CancellationError&) {
        throw;
    } catch (...) {
        // One 0 per segment, not an empty list, so callers can still match results to segments by
        // position.
        return std::vector<int64_t>(segments.size(), 0);
    }
    double sampleRate = file->format().sampleRate;
    Matrix features;
    features.reserve(segments.size());
    for (const auto& segment : segments) {
        // A segment from 2.00 to 2.01 is measured up to 2.05. An end that lies before the start is
        // replaced in the same way.
        double end = std::max(segment.end, segment.start + minimumRangeSec);
        auto vector = segmentFeatures(*file, segment.start, end, sampleRate);
        features.push_back({vector[0], vector[1]});
    }
    return speakerIndexes(features);
}

std::vector<int64_t> speakerIndexes(const Matrix& features)
{
    // Rate and level have different spreads; without a common scale the wider one would dominate
    // the squared distances.
    auto standardized = standardize(features);
    // There can't be more clusters than rows, so 3 segments are tried with at most 3 speakers,
    // while 50 segments stop at maximumSpeakers.
    auto k = bestClusterCount(standardized, std::min<int64_t>(static_cast<int64_t>(features.size()), maximumSpeakers),
        minimumSilhouette);
    if (k < 2)
        return std::vector<int64_t>(features.size(), 0);
    // Repeats the run that bestClusterCount() scored. It must use the same rows and pass count, or
    // the labels could differ from those the count was chosen for.
    return relabelBySize(kMeans(standardized, k, kMeansPasses), k);
}

Matrix standardize(const Matrix& rows)
{
    size_t d = columns(rows);
    if (d == 0)
        return rows;
    auto n = static_cast<float>(rows.size());
    std::vector<float> mean(d, 0), deviation(d, 0);
    for (size_t j = 0; j < d; ++j) {
        float sum = 0;
        for (const auto& row : rows)
            sum += component(row, j);
        mean[j] = sum / n;
        float squares = 0;
        for (const auto& row : rows)
            squares += (component(row, j) - mean[j]) * (component(row, j) - mean[j]);
        // A column of 1 and 3 has mean 2 and deviation 1, so it becomes -1 and 1.
        deviation[j] = std::sqrt(squares / n);
        // A constant column would otherwise divide by zero and fill the rows with NaN; with 1 it
        // ends up at about 0 and has next to no influence on distances.
        if (deviation[j] < 1e-8f)
            deviation[j] = 1;
    }
    Matrix result;
    result.reserve(rows.size());
    for (const auto& row : rows) {
        std::vector<float> scaled(d);
        for (size_t j = 0; j < d; ++j)
            scaled[j] = (component(row, j) - mean[j]) / deviation[j];
        result.push_back(std::move(scaled));
    }
    return result;
}

Labels kMeans(const Matrix& rows, int64_t k, int64_t maxIterations)
{
    auto n = static_cast<int64_t>(rows.size());
    if (n == 0)
        return {};
    // Too few rows for k clusters puts them all into cluster 0 instead of failing.
    if (k < 1 || n < k)
        return Labels(rows.size(), 0);
    size_t d = columns(rows);

    std::vector<size_t> order(rows.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        float first = rows[a].empty() ? 0 : rows[a][0];
        float second = rows[b].empty() ? 0 : rows[b][0];
        return first < second;
    });
    // With 10 rows and k = 3 the seeds are ranks 0, 3 and 6. As j stays below k, j * n / k stays
    // below n and the index is valid. Duplicate rows may produce equal seeds; ties then go to the
    // lower index and the other cluster can stay empty.
    Matrix centroids;
    for (int64_t j = 0; j < k; ++j)
        centroids.push_back(rows[order[static_cast<size_t>(j * n / k)]]);

    Labels labels(rows.size(), 0);
    for (int64_t pass = 0; pass < maxIterations; ++pass) {
        bool changed = false;
        for (size_t i = 0; i < rows.size(); ++i) {
            auto nearest = static_cast<int64_t>(nearestCentroid(rows[i], centroids));
            if (nearest != labels[i]) {
                labels[i] = nearest;
                changed = true;
            }
        }
        // Unchanged labels would reproduce the same means, so further passes can't move a row. If
        // the labels never settle, maxIterations ends the loop.
        if (!changed)
            break;
        std::vector<std::vector<float>> sums(static_cast<size_t>(k), std::vector<float>(d, 0));
        std::vector<int64_t> counts(static_cast<size_t>(k), 0);
        for (size_t i = 0; i < rows.size(); ++i) {
            auto c = static_cast<size_t>(labels[i]);
            ++counts[c];
            for (size_t j = 0; j < d; ++j)
                sums[c][j] += component(rows[i], j);
        }
        for (size_t c = 0; c < centroids.size(); ++c) {
            // An empty cluster keeps its old centroid, which avoids a division by zero and lets it
            // win rows again in a later pass.
            if (counts[c] == 0)
                continue;
            for (size_t j = 0; j < d; ++j)
                sums[c][j] /= static_cast<float>(counts[c]);
            centroids[c] = std::move(sums[c]);
        }
    }
    return labels;
}

// Rates how well the rows fit their clusters, from -1 to 1. Each row compares a, its mean distance
// to its own cluster, with b, the smallest mean distance to another one: a = 1 and b = 4 give 3 /
// 4 = 0.75. Every pair of rows is measured, so the time grows with the square of the row count.
float silhouetteScore(const Matrix& rows, const Labels& labels)
{
    size_t n = std::min(rows.size(), labels.size());
    std::set<int64_t> distinct(labels.begin(), labels.begin() + static_cast<std::ptrdiff_t>(n));
    if (n < 2 || distinct.size() < 2)
        return 0;

    float total = 0;
    int64_t counted = 0;
    for (size_t i = 0; i < n; ++i) {
        // Mean distance from row i to the rows of each label (itself excluded).
        std::map<int64_t, std::pair<float, int64_t>> byLabel;
        for (size_t j = 0; j < n; ++j) {
            if (j == i)
                continue;
            auto& [sum, count] = byLabel[labels[j]];
            sum += std::sqrt(squaredDistance(rows[i], rows[j]));
            ++count;
        }
        auto own = byLabel.find(labels[i]);
        float a = own == byLabel.end() ? 0 : own->second.first / static_cast<float>(own->second.second);
        float b = largestDistance;
        for (const auto& [label, sumAndCount] : byLabel) {
            if (label == labels[i])
                continue;
            float mean = sumAndCount.first / static_cast<float>(sumAndCount.second);
            if (mean < b)
                b = mean;
        }
        // No other cluster's mean compared smaller, as happens when the distances are NaN. The row
        // is left out of the average rather than spoiling it.
        if (b == largestDistance)
            continue;
        float m = std::max(a, b);
        // Identical rows make a and b both 0, which would give 0 / 0. The negated test also skips
        // a NaN.
        if (!(m > 0))
            continue;
        total += (b - a) / m;
        ++counted;
    }
    return counted == 0 ? 0 : total / static_cast<float>(counted);
}

// Counts are tried upwards and only a strictly better score replaces the best, which is what
// favours fewer speakers on a tie. One cluster has no silhouette, so 1 is never scored; it is the
// answer when the best score stays below minScore, for example 0.15 against 0.2.
int64_t bestClusterCount(const Matrix& rows, int64_t maxK, float minScore)
{
    if (maxK < 2 || rows.size() < 2)
        return 1;
    float bestScore = -1;
    int64_t bestCount = 1;
    for (int64_t k = 2; k <= maxK; ++k) {
        float score = silhouetteScore(rows, kMeans(rows, k, kMeansPasses));
        if (score > bestScore) {
            bestScore = score;
            bestCount = k;
        }
    }
    return bestScore >= minScore ? bestCount : 1;
}

// Labels 0, 1, 1, 2, 1, 2 have sizes 1, 3 and 2. The order by size is 1, 2, 0, so cluster 1
// becomes 0, cluster 2 becomes 1 and cluster 0 becomes 2, giving 2, 0, 0, 1, 0, 1.
Labels relabelBySize(const Labels& labels, int64_t k)
{
    if (k < 1)
        return labels;
    std::vector<int64_t> sizes(static_cast<size_t>(k), 0);
    for (auto label : labels) {
        if (label >= 0 && label < k)
            ++sizes[static_cast<size_t>(label)];
    }
    std::vector<int64_t> bySize(static_cast<size_t>(k));
    std::iota(bySize.begin(), bySize.end(), 0);
    std::stable_sort(bySize.begin(), bySize.end(),
        [&](int64_t a, int64_t b) { return sizes[static_cast<size_t>(a)] > sizes[static_cast<size_t>(b)]; });
    // The inverse of bySize: that list maps a position to an old label, this one an old label to
    // its position.
    std::vector<int64_t> newIndex(static_cast<size_t>(k));
    for (size_t position = 0; position < bySize.size(); ++position)
        newIndex[static_cast<size_t>(bySize[position])] = static_cast<int64_t>(position);

    Labels result = labels;
    // Labels outside 0 to k - 1 weren't counted above and pass through unchanged, which also keeps
    // the lookup within bounds.
    for (auto& label : result) {
        if (label >= 0 && label < k)
            label = newIndex[static_cast<size_t>(label)];
    }
    return result;
}

} // namespace vondrel::NaiveDiarizer
