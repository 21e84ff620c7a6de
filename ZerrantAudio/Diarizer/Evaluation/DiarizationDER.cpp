/*
 * Scores a hypothesis against a reference by cutting time into equal frames and counting speakers
 * in each. compute checks its input, sizes the grid, turns both segment lists into activity grids,
 * and counts the frames each label pair shares. hungarianAssignment then picks the one-to-one
 * matching with the most shared time, scoredFrameMask removes frames near reference boundaries,
 * and a last pass sorts the remaining errors into miss, false alarm and confusion. Counts stay
 * whole numbers until they are turned into seconds at the end.
 */
#include "ZerrantAudio/Diarizer/Evaluation/DiarizationDER.h"

#include "ZerrantAudio/ML/DiarizerError.h"

#include "Platform/Values/NumberText.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <unordered_map>

namespace zerrant {

namespace {

// Starting value for minimum searches. Reduced costs must lie below it, because a column that does
// not beat it is never chosen; it is well short of the 64-bit limit, which leaves headroom for
// adding and subtracting potentials.
constexpr int64_t kInfinity = (int64_t{1} << 61) - 1;
// Frame numbers and grid cells stay well inside 64-bit integers and sizes.
constexpr double kMaxCells = 9.0e18;

// Label to index in order of first appearance.
struct LabelTable {
    std::unordered_map<std::string, int64_t> indices;
    // Points at the map's own keys, which an unordered_map keeps in place when it rehashes. The
    // pointers are good only while that map lives.
    std::vector<const std::string*> labels;

    int64_t add(const std::string& label)
    {
        const auto [entry, added] = indices.try_emplace(label, static_cast<int64_t>(labels.size()));
        if (added)
            labels.push_back(&entry->first);
        return entry->second;
    }
    int64_t size() const { return static_cast<int64_t>(labels.size()); }
};

// A frame number from a position on the grid, held to [0, frameCount].
int64_t clampedFrame(double position, int64_t frameCount)
{
    // Clamped while still a double, since converting an out-of-range double to an integer is
    // undefined. NaN would pass through the clamp, so callers need finite times.
    return static_cast<int64_t>(std::clamp(position, 0.0, static_cast<double>(frameCount)));
}

// Frame f is active when its midpoint (f + 0.5)·step lies in [start, end).
std::pair<int64_t, int64_t> activeFrames(const DERSpeakerSegment& segment, int64_t frameCount, double step)
{
    if (!(segment.start < segment.end))
        return {0, 0};
    // The midpoint rule solved for f: at a step of 0.5, a segment from 0.25 to 1.0 gives ceil(0) =
    // 0 and ceil(1.5) = 2, so frames 0 and 1 with midpoints 0.25 and 0.75. Start and end use the
    // same formula, so turns that touch never share a frame.
    return {clampedFrame(std::ceil(segment.start / step - 0.5), frameCount),
        clampedFrame(std::ceil(segment.end / step - 0.5), frameCount)};
}

// Speaker × frame activity, row-major by frame.
std::vector<uint8_t> activityGrid(std::span<const DERSpeakerSegment> segments, const LabelTable& table,
    int64_t frameCount, double step)
{
    const auto speakers = static_cast<size_t>(table.size());
    // Cells are set rather than counted, so overlapping segments of one speaker still count as a
    // single active speaker.
    std::vector<uint8_t> grid(static_cast<size_t>(frameCount) * speakers, 0);
    for (const auto& segment : segments) {
        const auto speaker = static_cast<size_t>(table.indices.at(segment.speaker));
        const auto [first, last] = activeFrames(segment, frameCount, step);
        for (auto frame = static_cast<size_t>(first); frame < static_cast<size_t>(last); ++frame)
            grid[frame * speakers + speaker] = 1;
    }
    return grid;
}

void refuseUnscorable(std::span<const DERSpeakerSegment> reference, std::span<const DERSpeakerSegment> hypothesis,
    double step, double collar)
{
    if (!(std::isfinite(step) && step > 0))
        throw DiarizerError::processingFailed("frame step must be a finite number above 0, not " + platform::shortestText(step));
    if (!(std::isfinite(collar) && collar >= 0))
        throw DiarizerError::processingFailed("collar must be a finite number of 0 or more, not " + platform::shortestText(collar));
    for (const auto list : {reference, hypothesis})
        for (const auto& segment : list)
            if (!std::isfinite(segment.start) || !std::isfinite(segment.end))
                throw DiarizerError::processingFailed("segment of " + segment.speaker + " has a time that is not finite: "
                    + platform::shortestText(segment.start) + " to " + platform::shortestText(segment.end));
}

} // namespace

DERResult DiarizationDER::compute(std::span<const DERSpeakerSegment> reference,
    std::span<const DERSpeakerSegment> hypothesis, double frameStep, double collar)
{
    refuseUnscorable(reference, hypothesis, frameStep, collar);
    double latestEnd = 0;
    for (const auto list : {reference, hypothesis})
        for (const auto& segment : list)
            latestEnd = std::max(latestEnd, segment.end);
    // The extra frame keeps the grid at one frame or more even when no segment ends after 0.
    const double frames = std::ceil(latestEnd / frameStep) + 1;
    // The list length bounds the number of distinct labels, so this limits frames × speakers
    // before any label is indexed. The 1 keeps the frame limit in force for empty lists.
    const auto widestList = static_cast<double>(std::max<size_t>({reference.size(), hypothesis.size(), 1}));
    // Written as a negated comparison so that an infinite frame count, from a tiny step, is
    // refused too.
    if (!(frames * widestList < kMaxCells))
        throw DiarizerError::processingFailed("too many frames: " + platform::shortestText(latestEnd) + " s at a step of "
            + platform::shortestText(frameStep) + " s");
    const auto frameCount = static_cast<int64_t>(frames);

    LabelTable references;
    LabelTable hypotheses;
    for (const auto& segment : reference)
        references.add(segment.speaker);
    for (const auto& segment : hypothesis)
        hypotheses.add(segment.speaker);
    const int64_t refCount = references.size();
    const int64_t hypCount = hypotheses.size();
    if (refCount == 0 && hypCount == 0)
        return {};

    const auto refActive = activityGrid(reference, references, frameCount, frameStep);
    const auto hypActive = activityGrid(hypothesis, hypotheses, frameCount, frameStep);
    const auto refAt = [&](int64_t frame, int64_t r) { return refActive[static_cast<size_t>(frame * refCount + r)] != 0; };
    const auto hypAt = [&](int64_t frame, int64_t h) { return hypActive[static_cast<size_t>(frame * hypCount + h)] != 0; };

    // Frames in which hypothesis h and reference r are both active, one row per hypothesis. Collar
    // frames are included, so the collar does not influence the matching.
    std::vector<int64_t> overlap(static_cast<size_t>(hypCount * refCount), 0);
    std::vector<int64_t> activeRefs;
    for (int64_t frame = 0; frame < frameCount; ++frame) {
        activeRefs.clear();
        for (int64_t r = 0; r < refCount; ++r)
            if (refAt(frame, r))
                activeRefs.push_back(r);
        if (activeRefs.empty())
            continue;
        for (int64_t h = 0; h < hypCount; ++h)
            if (hypAt(frame, h))
                for (const int64_t r : activeRefs)
                    ++overlap[static_cast<size_t>(h * refCount + r)];
    }

    const int64_t side = std::max(refCount, hypCount);
    const int64_t largest = overlap.empty() ? 0 : *std::max_element(overlap.begin(), overlap.end());
    // The assignment needs a square matrix and minimises, so overlap is subtracted from the
    // largest value and padding costs the same as no overlap. Two hypotheses sharing 30 and 50
    // frames with one reference give rows {20, 50} and {0, 50}; the cheapest total, 50 + 0, gives
    // the reference to the second.
    std::vector<int64_t> costs(static_cast<size_t>(side * side), largest);
    for (int64_t h = 0; h < hypCount; ++h)
        for (int64_t r = 0; r < refCount; ++r)
            costs[static_cast<size_t>(h * side + r)] = largest - overlap[static_cast<size_t>(h * refCount + r)];
    const auto assigned = hungarianAssignment(costs, side);
    // Only a pair that shares some active time counts as a match.
    std::vector<int64_t> mappedRef(static_cast<size_t>(hypCount), -1);
    DERResult result;
    for (int64_t h = 0; h < hypCount; ++h) {
        const int64_t r = assigned[static_cast<size_t>(h)];
        // A column from refCount upward is padding and means that the hypothesis has no partner.
        if (r >= 0 && r < refCount && overlap[static_cast<size_t>(h * refCount + r)] > 0) {
            mappedRef[static_cast<size_t>(h)] = r;
            result.mapping.emplace(*hypotheses.labels[static_cast<size_t>(h)], *references.labels[static_cast<size_t>(r)]);
        }
    }

    const auto scored = scoredFrameMask(reference, frameCount, frameStep, collar);
    int64_t missed = 0;
    int64_t falseAlarms = 0;
    int64_t confused = 0;
    int64_t referenceFrames = 0;
    for (int64_t frame = 0; frame < frameCount; ++frame) {
        if (!scored[static_cast<size_t>(frame)])
            continue;
        int64_t refs = 0;
        for (int64_t r = 0; r < refCount; ++r)
            refs += refAt(frame, r) ? 1 : 0;
        int64_t hyps = 0;
        int64_t correct = 0;
        for (int64_t h = 0; h < hypCount; ++h) {
            if (!hypAt(frame, h))
                continue;
            ++hyps;
            const int64_t r = mappedRef[static_cast<size_t>(h)];
            if (r >= 0 && refAt(frame, r))
                ++correct;
        }
        // With 2 reference speakers, 3 hypothesis speakers and 1 correct, the frame adds no miss,
        // 1 false alarm and min(2, 3) - 1 = 1 confusion. The matching is one to one, so correct
        // cannot exceed either count and confusion cannot go negative.
        missed += std::max<int64_t>(0, refs - hyps);
        falseAlarms += std::max<int64_t>(0, hyps - refs);
        confused += std::min(refs, hyps) - correct;
        referenceFrames += refs;
    }

    result.miss = static_cast<double>(missed) * frameStep;
    result.falseAlarm = static_cast<double>(falseAlarms) * frameStep;
    result.confusion = static_cast<double>(confused) * frameStep;
    result.totalRefSpeech = static_cast<double>(referenceFrames) * frameStep;
    // The rate can exceed 1, as false alarms are not bounded by reference speech: 3 s of them
    // against 2 s of reference gives 1.5.
    if (result.totalRefSpeech > 0)
        result.der = (result.confusion + (result.falseAlarm + result.miss)) / result.totalRefSpeech;
    return result;
}

std::vector<int64_t> DiarizationDER::hungarianAssignment(std::span<const int64_t> costs, int64_t size)
{
    if (size <= 0)
        return {};
    const auto n = static_cast<size_t>(size);
    if (costs.size() < n * n)
        throw std::invalid_argument("hungarianAssignment: " + std::to_string(costs.size()) + " costs for side "
            + std::to_string(size));
    // Shortest augmenting paths with row potentials u and column potentials v,
    // 1-based; column 0 is the virtual start of each search.
    std::vector<int64_t> u(n + 1, 0);
    std::vector<int64_t> v(n + 1, 0);
    std::vector<size_t> rowOfColumn(n + 1, 0);
    std::vector<size_t> way(n + 1, 0);
    // Adds one row at a time and leaves all earlier rows matched, though perhaps to other columns.
    // Each round ends on a free column, and with as many columns as rows there always is one.
    for (size_t row = 1; row <= n; ++row) {
        rowOfColumn[0] = row;
        size_t column = 0;
        std::vector<int64_t> minimum(n + 1, kInfinity);
        std::vector<bool> used(n + 1, false);
        do {
            used[column] = true;
            const size_t current = rowOfColumn[column];
            int64_t delta = kInfinity;
            size_t next = 0;
            for (size_t j = 1; j <= n; ++j) {
                if (used[j])
                    continue;
                // Potentials keep this value at 0 or more for every pair and at exactly 0 for
                // matched pairs, which is what makes the finished matching cheapest.
                const int64_t reduced = costs[(current - 1) * n + (j - 1)] - u[current] - v[j];
                if (reduced < minimum[j]) {
                    minimum[j] = reduced;
                    // Remembers the column from which j was reached most cheaply, for the walk
                    // back below.
                    way[j] = column;
                }
                if (minimum[j] < delta) {
                    delta = minimum[j];
                    next = j;
                }
            }
            for (size_t j = 0; j <= n; ++j) {
                if (used[j]) {
                    // Moving the row and column potentials by opposite amounts keeps matched pairs
                    // at 0 while the next column becomes reachable at no cost. For column 0 this
                    // raises the row being added.
                    u[rowOfColumn[j]] += delta;
                    v[j] -= delta;
                } else {
                    minimum[j] -= delta;
                }
            }
            column = next;
        } while (rowOfColumn[column] != 0);
        // Walks back to column 0, moving each row one column along the path so that the new row
        // gets a place. For costs {20, 50} and {0, 50}, row 2 takes column 1 and pushes row 1 to
        // column 2, so the zero-based result is {1, 0}.
        do {
            const size_t previous = way[column];
            rowOfColumn[column] = rowOfColumn[previous];
            column = previous;
        } while (column != 0);
    }
    std::vector<int64_t> assignment(n, -1);
    for (size_t j = 1; j <= n; ++j)
        if (rowOfColumn[j] != 0)
            assignment[rowOfColumn[j] - 1] = static_cast<int64_t>(j - 1);
    return assignment;
}

std::vector<bool> DiarizationDER::scoredFrameMask(
    std::span<const DERSpeakerSegment> reference, int64_t frameCount, double frameStep, double collar)
{
    frameCount = std::max<int64_t>(frameCount, 0);
    std::vector<bool> scored(static_cast<size_t>(frameCount), true);
    if (!(collar > 0))
        return scored;
    const double half = collar / 2;
    for (const auto& segment : reference) {
        // A segment without length marks no speech, so its times make no collar either.
        if (!(segment.start < segment.end))
            continue;
        for (const double boundary : {segment.start, segment.end}) {
            // Rounding outwards drops frames the collar only partly covers: a boundary at 1.0 with
            // a collar of 0.5 and a step of 0.5 spans 0.75 to 1.25, so frames floor(1.5) = 1 to
            // ceil(2.5) - 1 = 2 go unscored.
            const int64_t first = clampedFrame(std::floor((boundary - half) / frameStep), frameCount);
            const int64_t last = clampedFrame(std::ceil((boundary + half) / frameStep), frameCount);
            for (int64_t frame = first; frame < last; ++frame)
                scored[static_cast<size_t>(frame)] = false;
        }
    }
    return scored;
}

} // namespace zerrant
