/*
 * Turns window-local speaker activity and its cluster assignments into one timeline of speaker
 * segments. reconstruct adds each window's slot activity onto a shared grid of frames, estimates
 * how many speakers each frame holds, marks that many of the strongest clusters as active, and
 * closes a segment where a cluster's run of active frames stops. The segments then pass through
 * mergeAdjacentSegments and applyPostProcessing, in that order, the latter ending in
 * enforceExclusiveSegments when the configuration asks for it. Speaker averaging and vector
 * normalising are separate helpers that reconstruct does not call.
 */
#include "ZerrantAudio/Diarizer/Offline/OfflineReconstruction.h"

#include "ZerrantAudio/Diarizer/Offline/SegmentationOutput.h"
#include "ZerrantAudio/Diarizer/SpeakerLocalIndex.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace zerrant {

namespace {

// By start, then by cluster, so equal starts come out the same every run.
void sortByStart(std::vector<TimedSpeakerSegment>& segments)
{
    std::stable_sort(segments.begin(), segments.end(), [](const TimedSpeakerSegment& a, const TimedSpeakerSegment& b) {
        if (a.startTimeSeconds != b.startTimeSeconds)
            return a.startTimeSeconds < b.startTimeSeconds;
        return speakerLocalIndex(a.speakerId) < speakerLocalIndex(b.speakerId);
    });
}

float clampedQuality(double value)
{
    return static_cast<float>(std::clamp(value, 0.0, 1.0));
}

} // namespace

OfflineReconstruction::OfflineReconstruction(OfflineDiarizerConfig configuration)
    : config(std::move(configuration))
    , logger(librarySubsystem, "OfflineReconstruction")
{
}

std::vector<TimedSpeakerSegment> OfflineReconstruction::reconstruct(const SegmentationOutput& segmentation,
    const std::vector<std::vector<int64_t>>& hardClusters, const std::vector<std::vector<double>>& centroids) const
{
    const int64_t chunks = segmentation.numChunks;
    const double d = segmentation.frameDuration;
    // Written as a negation so that a NaN duration is rejected too; d is the divisor for the grid
    // positions below.
    if (chunks < 1 || segmentation.numFrames < 1 || !(d > 0.0))
        return {};
    // At least one cluster, so slots assigned to 0 still give "S1" segments, with an empty
    // embedding, when there are no centroids.
    const auto K = static_cast<int64_t>(std::max<size_t>(centroids.size(), 1));

    std::vector<double> chunkStart(static_cast<size_t>(chunks));
    double maxEnd = 0.0;
    for (int64_t c = 0; c < chunks; ++c) {
        const auto i = static_cast<size_t>(c);
        // Windows without a recorded offset are laid end to end: with 10 s windows, window 2
        // starts at 20 s.
        chunkStart[i] = i < segmentation.chunkOffsets.size() ? segmentation.chunkOffsets[i]
                                                              : static_cast<double>(c) * config.segmentation.windowDurationSeconds;
        maxEnd = std::max(maxEnd, chunkStart[i] + d * static_cast<double>(segmentation.numFrames));
    }
    // The grid reaches the latest window end, so overlapping windows share frames: d = 0.5, four
    // frames and starts 0 and 1 give maxEnd = 3 and T = 6.
    const auto T = std::max<int64_t>(1, static_cast<int64_t>(std::ceil(maxEnd / d)));

    // Both tables are flat, T rows of K clusters: frame g and cluster k meet at g * K + k.
    std::vector<double> activationSum(static_cast<size_t>(T * K), 0.0);
    std::vector<double> activationCount(static_cast<size_t>(T * K), 0.0);
    std::vector<double> frameSpeakerSum(static_cast<size_t>(T), 0.0);
    std::vector<double> frameChunkCount(static_cast<size_t>(T), 0.0);
    std::vector<double> strongest(static_cast<size_t>(K));
    const std::vector<int64_t> unassigned;
    for (int64_t c = 0; c < chunks; ++c) {
        const auto i = static_cast<size_t>(c);
        // A window without weights adds to neither the sums nor the counts, so it does not pull a
        // frame's averages down.
        if (i >= segmentation.speakerWeights.size() || segmentation.speakerWeights[i].frames() < 1)
            continue;
        const auto& weights = segmentation.speakerWeights[i];
        // With no assignment row, slots becomes 0: the window supports no cluster but still counts
        // towards how many speakers its frames hold.
        const auto& assignment = i < hardClusters.size() ? hardClusters[i] : unassigned;
        const auto slots = std::min<int64_t>(weights.columns(), static_cast<int64_t>(assignment.size()));
        for (int64_t f = 0; f < weights.frames(); ++f) {
            // Rounds to the nearest grid frame, since a window need not start on one: start 1.25,
            // d = 0.5 and f = 1 give 3.5, so g = 4. The clamp keeps the last frames inside the
            // tables.
            const auto g = std::clamp<int64_t>(
                static_cast<int64_t>(std::round((chunkStart[i] + d * static_cast<double>(f)) / d)), 0, T - 1);
            const auto row = weights.row(f);
            std::fill(strongest.begin(), strongest.end(), 0.0);
            for (int64_t s = 0; s < slots; ++s) {
                const int64_t k = assignment[s];
                // Slots of one window that share a cluster count once, by the stronger: 0.6 and
                // 0.8 give 0.8, not 1.4.
                if (k >= 0 && k < K)
                    strongest[k] = std::max(strongest[k], static_cast<double>(row[s]));
            }
            // Sums the whole row, including slots without a cluster, so the speaker count rests on
            // the segmentation alone until it is capped by maxSpeakers.
            frameSpeakerSum[g] += std::accumulate(row.begin(), row.end(), 0.0);
            frameChunkCount[g] += 1.0;
            for (int64_t k = 0; k < K; ++k) {
                // Only windows in which the cluster was active enter its count, so the later
                // average is not thinned by windows that did not hear it.
                if (strongest[k] > 0.0) {
                    activationSum[g * K + k] += strongest[k];
                    activationCount[g * K + k] += 1.0;
                }
            }
        }
    }

    // Capping at K also keeps the reads of ranking[r] below in bounds.
    const int64_t maxSpeakers = std::min(segmentation.numSpeakers, K);
    std::vector<int64_t> speakerCount(static_cast<size_t>(T), 0);
    std::map<int64_t, int64_t> histogram;
    for (int64_t g = 0; g < T; ++g) {
        // The mean over covering windows: row sums 1 and 2 give 1.5, so two speakers; 1 and 0 give
        // 0.5, so none. Frames no window covers stay at 0 and out of the histogram.
        if (frameChunkCount[g] > 0.0) {
            // Halves round to even.
            const auto n = std::clamp<int64_t>(static_cast<int64_t>(std::nearbyint(frameSpeakerSum[g] / frameChunkCount[g])),
                0, std::max<int64_t>(maxSpeakers, 0));
            speakerCount[g] = n;
            ++histogram[n];
        }
    }
    if (!histogram.empty()) {
        std::string text = "Speaker-count histogram ";
        for (auto it = histogram.begin(); it != histogram.end(); ++it)
            text += (it == histogram.begin() ? "" : ", ") + std::to_string(it->first) + ":" + std::to_string(it->second);
        logger.debug(text);
    }

    auto segmentFor = [&](int64_t k, double start, double end, const Accumulator& run) {
        std::vector<float> embedding;
        if (k < static_cast<int64_t>(centroids.size()))
            embedding.assign(centroids[k].begin(), centroids[k].end());
        else if (!centroids.empty())
            embedding.assign(centroids.front().size(), 0.0F);
        const double quality = run.frameCount > 0 ? run.scoreSum / static_cast<double>(run.frameCount) : run.scoreSum;
        return TimedSpeakerSegment("S" + std::to_string(k + 1), std::move(embedding), static_cast<float>(start),
            static_cast<float>(end), clampedQuality(quality));
    };

    std::vector<TimedSpeakerSegment> segments;
    // Holds at most one run per cluster, in cluster order.
    std::map<int64_t, Accumulator> open;
    std::vector<int64_t> ranking(static_cast<size_t>(K));
    std::vector<bool> active(static_cast<size_t>(K));
    for (int64_t g = 0; g < T; ++g) {
        const double frameStart = d * static_cast<double>(g);
        const double frameEnd = frameStart + d;
        std::fill(active.begin(), active.end(), false);
        if (const int64_t n = speakerCount[g]; n > 0) {
            std::iota(ranking.begin(), ranking.end(), 0);
            const double* sums = activationSum.data() + g * K;
            // Ranks by summed activity, not the mean, so support from more windows lifts a
            // cluster. Being stable over ascending indices, the sort gives ties to the lower
            // cluster.
            std::stable_sort(ranking.begin(), ranking.end(), [&](int64_t a, int64_t b) { return sums[a] > sums[b]; });
            for (int64_t r = 0; r < n; ++r)
                active[ranking[r]] = true;
        }
        // Ended runs close before this frame's clusters are handled. Their end is this frame's
        // start, which is where their last active frame stopped.
        for (auto it = open.begin(); it != open.end();) {
            if (active[it->first]) {
                ++it;
                continue;
            }
            if (it->second.start < frameStart)
                segments.push_back(segmentFor(it->first, it->second.start, frameStart, it->second));
            it = open.erase(it);
        }
        for (int64_t k = 0; k < K; ++k) {
            if (!active[k])
                continue;
            // A cluster can be picked with no activity when the count exceeds the clusters heard
            // here; it then scores 0.
            const double value = activationCount[g * K + k] > 0.0 ? activationSum[g * K + k] / activationCount[g * K + k] : 0.0;
            // Inserts only when the cluster has no open run. The initial value already counts this
            // frame, so the additions below are for existing runs alone.
            auto [run, opened] = open.try_emplace(k, Accumulator{frameStart, frameEnd, value, 1});
            if (!opened) {
                run->second.end = frameEnd;
                run->second.scoreSum += value;
                ++run->second.frameCount;
            }
        }
    }
    // Runs still active in the last frame were never closed by the loop.
    for (const auto& [k, run] : open) {
        if (run.start < run.end)
            segments.push_back(segmentFor(k, run.start, run.end, run));
    }

    const double maxGap = std::max(config.segmentation.minDurationOff, config.postProcessing.minGapDurationSeconds);
    // Merging comes before the duration filter, so fragments can survive together: two 0.3 s
    // pieces 0.1 s apart become one 0.7 s segment, which passes a 0.5 s minimum that each alone
    // would fail.
    return applyPostProcessing(mergeAdjacentSegments(std::move(segments), maxGap));
}

// Makes one pass and compares each segment with the one just before it in start order. Another
// speaker's segment in between therefore prevents a merge: S1 0–2, S2 1–3, S1 2.1–4 stay three
// segments.
std::vector<TimedSpeakerSegment> OfflineReconstruction::mergeAdjacentSegments(std::vector<TimedSpeakerSegment> segments,
    double maxGap)
{
    if (segments.empty())
        return {};
    sortByStart(segments);
    std::vector<TimedSpeakerSegment> merged;
    TimedSpeakerSegment current = segments.front();
    for (size_t i = 1; i < segments.size(); ++i) {
        const auto& next = segments[i];
        // Negative when the two overlap, which also merges them for any maxGap of 0 or more.
        const double gap = static_cast<double>(next.startTimeSeconds) - static_cast<double>(current.endTimeSeconds);
        if (next.speakerId == current.speakerId && gap <= maxGap) {
            // Weights are the segments' own durations, without the gap: 2 s at 0.9 and 1 s at 0.6
            // give 0.8. The result keeps the first segment's embedding.
            const double a = current.endTimeSeconds - current.startTimeSeconds;
            const double b = next.endTimeSeconds - next.startTimeSeconds;
            const double quality = a + b > 0.0 ? (current.qualityScore * a + next.qualityScore * b) / (a + b)
                                               : (current.qualityScore + next.qualityScore) * 0.5;
            current = TimedSpeakerSegment(current.speakerId, current.embedding, current.startTimeSeconds,
                std::max(current.endTimeSeconds, next.endTimeSeconds), clampedQuality(quality));
        } else {
            merged.push_back(std::move(current));
            current = next;
        }
    }
    merged.push_back(std::move(current));
    return merged;
}

std::vector<TimedSpeakerSegment> OfflineReconstruction::applyPostProcessing(std::vector<TimedSpeakerSegment> segments) const
{
    // enforceExclusiveSegments relies on this order.
    sortByStart(segments);
    // The stricter of the two minimums applies; a segment of exactly that length is kept.
    const float minDuration = std::max(static_cast<float>(config.segmentation.minDurationOn),
        static_cast<float>(config.embedding.minSegmentDurationSeconds));
    std::erase_if(segments,
        [&](const TimedSpeakerSegment& segment) { return segment.endTimeSeconds - segment.startTimeSeconds < minDuration; });
    return config.postProcessing.exclusiveSegments ? enforceExclusiveSegments(segments) : segments;
}

// The earlier segment wins an overlap and the later one loses its beginning. Looking at the last
// kept segment is enough, because each kept segment ends after the one before it; dropped segments
// do not push later ones back.
std::vector<TimedSpeakerSegment> OfflineReconstruction::enforceExclusiveSegments(
    const std::vector<TimedSpeakerSegment>& segments) const
{
    std::vector<TimedSpeakerSegment> kept;
    for (const auto& segment : segments) {
        const float start = kept.empty() ? segment.startTimeSeconds : std::max(segment.startTimeSeconds, kept.back().endTimeSeconds);
        const float end = segment.endTimeSeconds;
        // Drops a segment wholly covered by the last kept one as well as a remainder that is too
        // short.
        if (!(end > start) || static_cast<double>(end - start) < config.embedding.minSegmentDurationSeconds)
            continue;
        const float span = end - segment.startTimeSeconds;
        // Quality shrinks with the part cut off: 2–6 s trimmed to 3–6 s keeps 0.75 of its length,
        // so 0.8 becomes 0.6.
        const double share = span > 0.0F ? static_cast<double>(end - start) / span : 1.0;
        kept.emplace_back(segment.speakerId, segment.embedding, start, end,
            static_cast<float>(std::max(std::min(segment.qualityScore * share, 1.0), 0.0)));
    }
    return kept;
}

// Each segment weighs the same whatever its duration.
std::map<std::string, std::vector<float>> OfflineReconstruction::buildSpeakerDatabase(
    const std::vector<TimedSpeakerSegment>& segments)
{
    std::map<std::string, std::pair<std::vector<float>, int64_t>> sums;
    for (const auto& segment : segments) {
        auto& [sum, count] = sums[segment.speakerId];
        // Grows to the longest embedding seen; shorter ones count as zero in the missing places.
        if (sum.size() < segment.embedding.size())
            sum.resize(segment.embedding.size(), 0.0F);
        for (size_t i = 0; i < segment.embedding.size(); ++i)
            sum[i] += segment.embedding[i];
        ++count;
    }
    std::map<std::string, std::vector<float>> database;
    for (auto& [id, entry] : sums) {
        // The count is at least 1, since an entry exists only once a segment has created it.
        const float scale = 1.0F / static_cast<float>(entry.second);
        for (auto& value : entry.first)
            value *= scale;
        database.emplace(id, std::move(entry.first));
    }
    return database;
}

// [3, 4] becomes [0.6, 0.8]; an all-zero vector stays zero because the floored norm avoids
// dividing by 0.
std::vector<float> l2Normalized(std::span<const float> vector)
{
    if (vector.empty())
        return {};
    const float norm = std::sqrt(std::inner_product(vector.begin(), vector.end(), vector.begin(), 0.0F));
    const float scale = 1.0F / std::max(norm, 1e-12F);
    std::vector<float> result(vector.begin(), vector.end());
    for (auto& value : result)
        value *= scale;
    return result;
}

} // namespace zerrant
