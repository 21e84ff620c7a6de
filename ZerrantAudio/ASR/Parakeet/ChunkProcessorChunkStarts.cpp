/*
 * Places window starts at quiet spots near the regular stride. For each nominal boundary it
 * compares the energy around nearby whole-frame positions, first over a wide range and then, if
 * nothing there is quiet enough, over a narrow one; failing both, the clamped nominal position
 * stays. Each decision depends on the one before, because the previous start and its warm-up flag
 * limit how late the next may lie. Energies are mean squares, while the speech test compares a
 * root mean square.
 */
#include "ZerrantAudio/ASR/Parakeet/ChunkProcessor.h"

#include <algorithm>
#include <cmath>

namespace zerrant {

namespace {

// The lowest-energy boundary of a search and every candidate's energy.
struct BoundarySearch {
    std::vector<float> energies;
    int64_t best = 0;
    float bestEnergy = 0;

    // The upper median for an even count.
    float median() const
    {
        // Needs at least one energy, so callers test for an empty search first. Of 1, 2, 3 and 4
        // it picks index 2, the value 3.
        auto sorted = energies;
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() / 2];
    }
    // At most `ratio` of the median; on silent audio only silence counts.
    bool isQuietAgainstMedian(float ratio) const
    {
        const float m = median();
        return m > 0 ? bestEnergy <= ratio * m : bestEnergy <= 0;
    }
};

} // namespace

std::vector<ChunkStartDecision> ChunkProcessor::silenceAlignedChunkStarts(int64_t chunkSamples, int64_t strideSamples,
    bool allowWarmupPrefix, int64_t warmupSamples) const
{
    std::vector<ChunkStartDecision> starts{{0, false}};
    if (strideSamples >= totalSamples_)
        return starts;
    // The last frame boundary before the end of the audio: 2560 samples give frame 1, so no
    // candidate starts exactly at the end.
    const int64_t lastFrame = (totalSamples_ - 1) / frameSamples;
    int64_t current = 0;

    // The nominal position advances by the stride and not from the chosen start, so shifts do not
    // add up.
    for (int64_t nominal = strideSamples; nominal < totalSamples_; nominal += strideSamples) {
        // The previous window's own audio ends before its chunk when it
        // carries warm-up audio; the next one must still overlap it.
        const int64_t prefix = starts.size() > 1 && starts.back().useWarmupPrefix ? std::min(current, warmupSamples) : 0;
        // The latest start that still overlaps the previous window by the seam margin. With a
        // chunk of 238080 samples, no prefix and current at 0, this is 230400, or frame 180.
        const int64_t maxBoundary
            = current + std::max(chunkSamples - prefix, static_cast<int64_t>(frameSamples)) - seamMarginSamples;
        const int64_t minBoundary = current + frameSamples;
        const int64_t nominalFrame = nominal / frameSamples;
        // The upper limit is applied last and wins over the lower one, so the result can lie at or
        // before current; the check after the search handles that.
        const int64_t clamped = std::min(std::max(minBoundary, nominalFrame * frameSamples), maxBoundary);

        const auto search = [&](int64_t radius) {
            BoundarySearch found;
            // Frame 0 is left out because the first window starts there. Nominal frame 161 with
            // radius 50 spans 111 to 211, which a maxBoundary at frame 180 cuts to 111 to 180.
            for (int64_t frame = std::max<int64_t>(1, nominalFrame - radius);
                frame <= std::min(nominalFrame + radius, lastFrame); ++frame) {
                const int64_t boundary = frame * frameSamples;
                if (boundary <= current || boundary > maxBoundary)
                    continue;
                const float energy = meanEnergy(boundary, energyHalfWidth);
                // The strict comparison keeps the earliest of equally quiet boundaries.
                if (found.energies.empty() || energy < found.bestEnergy) {
                    found.best = boundary;
                    found.bestEnergy = energy;
                }
                found.energies.push_back(energy);
            }
            return found;
        };

        int64_t chosen = clamped;
        bool warmup = false;
        const auto wide = search(wideSearchFrames);
        if (!wide.energies.empty() && wide.isQuietAgainstMedian(strongSilenceRatio)) {
            chosen = wide.best;
            warmup = allowWarmupPrefix && hasSpeechAhead(wide.best);
            const float median = wide.median();
            if (allowWarmupPrefix && median > 0 && warmup && wide.best < clamped) {
                // Speech right after a strong silence before the nominal
                // boundary: keep the nominal one when both it and the
                // next window's end are loud.
                const int64_t alternative = wide.best + chunkSamples - seamMarginSamples;
                const float loud = warmupLoudnessRatio * median;
                if (alternative < totalSamples_ && meanEnergy(clamped, energyHalfWidth) > loud
                    && meanEnergy(alternative, energyHalfWidth) > loud) {
                    chosen = clamped;
                    warmup = false;
                }
            }
        } else {
            const auto narrow = search(narrowSearchFrames);
            if (!narrow.energies.empty() && narrow.isQuietAgainstMedian(acceptableSilenceRatio))
                chosen = narrow.best;
        }
        // Keeps the starts moving forward when the upper limit leaves no room, as with a chunk no
        // longer than the seam margin.
        if (chosen <= current)
            chosen = std::min(current + strideSamples, totalSamples_);
        starts.push_back({chosen, warmup});
        current = chosen;
    }
    return starts;
}

bool ChunkProcessor::hasSpeechAhead(int64_t position) const
{
    std::vector<float> piece(static_cast<size_t>(speechPieceSamples));
    for (int64_t offset = 0; offset < speechLookAheadSamples;) {
        if (position + offset >= totalSamples_)
            return true;
        const int64_t n = std::min(speechPieceSamples, totalSamples_ - position - offset);
        std::fill(piece.begin(), piece.end(), 0.0f);
        sampleSource_->copySamples(piece.data(), position + offset, n);
        double squares = 0;
        for (int64_t i = 0; i < n; ++i)
            squares += static_cast<double>(piece[static_cast<size_t>(i)]) * piece[static_cast<size_t>(i)];
        // Divides by the samples read, so a short last piece is not made quieter by the zeros
        // behind it.
        if (std::sqrt(squares / static_cast<double>(n)) >= speechThreshold)
            return true;
        offset += n;
    }
    return false;
}

float ChunkProcessor::meanEnergy(int64_t centre, int64_t halfWidth) const
{
    // Half-open range clipped to the audio: a half width of 1280 covers 2560 samples, fewer near
    // either end.
    const int64_t begin = std::max<int64_t>(centre - halfWidth, 0);
    const int64_t end = std::min(centre + halfWidth, totalSamples_);
    if (end <= begin)
        return 0;
    const auto samples = readSamples(begin, end - begin);
    double squares = 0;
    for (const float sample : samples)
        squares += static_cast<double>(sample) * sample;
    return static_cast<float>(squares / static_cast<double>(samples.size()));
}

} // namespace zerrant
