/*
 * Decodes frames of class scores, where a class stands for a set of simultaneously active
 * speakers. decodeWindow() normalises each row with logSumExp(), looks the best class up in the
 * table and marks that set's slots, while adding to a Statistics object that the caller carries
 * from window to window. logStatistics() later turns those sums into averages and ratios. The
 * Statistics must be built for at least as many entries as the table has, since class indices
 * below the table's size index its vectors directly.
 */
#include "ZerrantAudio/Diarizer/Offline/PowersetDecoding.h"

#include "ZerrantAudio/Logging/AppLogger.h"

#include "Platform/Values/NumberText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numeric>
#include <string>

namespace zerrant::PowersetDecoding {

namespace {

} // namespace

const Powerset& powerset()
{
    // The position in the list is the class index, so the order must match the model's classes.
    // Index 0 has to stay the empty set, because the statistics treat it as non-speech. Class 4 is
    // speakers 0 and 1 together.
    static const Powerset table{{}, {0}, {1}, {2}, {0, 1}, {0, 2}, {1, 2}, {0, 1, 2}};
    return table;
}

float logSumExp(std::span<const float> values)
{
    if (values.empty())
        return -std::numeric_limits<float>::infinity();
    // Taking out the largest value first keeps exp() at or below 1: for 1000 and 1000 it sums 1 +
    // 1 and returns 1000.693, where exp(1000) alone would overflow a float.
    const float m = *std::max_element(values.begin(), values.end());
    float sum = 0.0F;
    for (const float x : values)
        sum += std::exp(x - m);
    return m + std::log(sum);
}

void checkClassCount(int64_t classes, const Powerset& table, const AppLogger& logger)
{
    if (static_cast<int64_t>(table.size()) < classes)
        logger.error("Segmentation model returned " + std::to_string(classes) + " classes but only "
            + std::to_string(table.size()) + " powerset entries available");
}

DecodedWindow decodeWindow(std::span<const float> scores, int64_t frames, int64_t classes, const Powerset& table,
    float speechOnsetThreshold, Statistics& statistics)
{
    const auto tableSize = static_cast<int64_t>(table.size());
    std::vector<float> logProbs(static_cast<size_t>(frames * classes));
    std::vector<float> weights(static_cast<size_t>(frames * speakerSlots), 0.0F);
    std::vector<float> probabilities(static_cast<size_t>(classes));
    for (int64_t f = 0; f < frames; ++f) {
        const auto row = scores.subspan(static_cast<size_t>(f * classes), static_cast<size_t>(classes));
        int64_t best = 0;
        for (int64_t k = 1; k < classes; ++k) {
            // The strict > keeps the lower index on a tie, and a NaN holding the lead gives way to
            // the first real number.
            if (row[k] > row[best] || (std::isnan(row[best]) && !std::isnan(row[k])))
                best = k;
        }
        // Works on raw logits and on log-probabilities alike: for a row whose probabilities
        // already sum to 1, the subtracted term is about 0.
        const float lse = logSumExp(row);
        float* lp = logProbs.data() + f * classes;
        for (int64_t k = 0; k < classes; ++k) {
            lp[k] = row[k] - lse;
            probabilities[k] = std::exp(lp[k]);
        }
        for (int64_t k = 0; k < std::min(tableSize, classes); ++k)
            statistics.classProbabilitySums[k] += probabilities[k];
        // A class past the table is left out of the counts, though below it still activates the
        // table's last entry: with 8 entries, class 9 acts as class 7.
        if (best < tableSize)
            ++statistics.classCounts[best];
        if (tableSize > 0) {
            const int64_t winner = std::min(best, tableSize - 1);
            const float pEmpty = classes > 0 ? probabilities[0] : 0.0F;
            bool speech = false;
            // A slot number past the matrix's width is dropped; class 5 of the built-in table
            // gives the weights 1, 0, 1.
            for (const int64_t slot : table[winner]) {
                if (slot < speakerSlots) {
                    weights[f * speakerSlots + slot] = 1.0F;
                    speech = true;
                }
            }
            if (speech) {
                const float q = winner < classes ? probabilities[winner] : 0.0F;
                ++statistics.speechFrames;
                statistics.winningProbabilityMin = std::min(statistics.winningProbabilityMin, q);
                statistics.winningProbabilityMax = std::max(statistics.winningProbabilityMax, q);
                // The bins are cumulative: a winning probability of 0.96 is counted in the first
                // five, from 0.5 to 0.95.
                for (size_t i = 0; i < histogramThresholds.size(); ++i) {
                    if (q >= histogramThresholds[i])
                        ++statistics.histogram[i];
                }
                statistics.winningProbabilitySum += q;
                statistics.emptyClassProbabilitySum += pEmpty;
            }
            // Judged apart from the winning class: with the empty class winning at 0.45, the rest
            // adds up to 0.55, so a threshold of 0.5 counts the frame here although no slot is
            // active.
            const float speechProbability = std::clamp(1.0F - pEmpty, 0.0F, 1.0F);
            if (speechProbability >= speechOnsetThreshold)
                ++statistics.maskSpeechFrames;
        }
    }
    return {FrameMatrix(frames, classes, std::move(logProbs)), FrameMatrix(frames, speakerSlots, std::move(weights))};
}

void logFirstWindowCounts(const FrameMatrix& speakerWeights, float speechOnsetThreshold, const AppLogger& logger)
{
    std::string text = "Chunk 0 speaker frame counts: [";
    for (int64_t k = 0; k < speakerWeights.columns(); ++k) {
        int64_t count = 0;
        for (int64_t f = 0; f < speakerWeights.frames(); ++f)
            count += speakerWeights.at(f, k) >= speechOnsetThreshold ? 1 : 0;
        text += (k > 0 ? ", " : "") + std::to_string(count);
    }
    logger.debug(text + "]");
}

void logStatistics(const Statistics& statistics, int64_t windows, int64_t frames, double frameDuration,
    const AppLogger& logger)
{
    const int64_t total = std::accumulate(statistics.classCounts.begin(), statistics.classCounts.end(), int64_t{0});
    if (!statistics.classCounts.empty() && total > 0) {
        const int64_t speech = total - statistics.classCounts[0];
        logger.debug("Segmentation histogram: speechFrames=" + std::to_string(speech) + " totalFrames=" + std::to_string(total)
            + " speechRatio=" + platform::fixedText(static_cast<double>(speech) / static_cast<double>(total), 3)
            + " avgNonSpeechProb="
            + platform::fixedText(statistics.classProbabilitySums[0] / static_cast<float>(total), 3));
    }
    const int64_t timeline = windows * frames;
    if (timeline >= 1) {
        const auto mask = static_cast<double>(statistics.maskSpeechFrames);
        logger.debug("Segmentation mask speech frames = " + std::to_string(statistics.maskSpeechFrames) + " / "
            + std::to_string(timeline) + " (ratio=" + platform::fixedText(mask / static_cast<double>(timeline), 3)
            + ", speechSeconds≈" + platform::fixedText(frameDuration * mask, 1) + "s)");
    }
    // Without a speech frame the averages would divide by 0, and the minimum and maximum would
    // still hold their starting values 1 and 0.
    if (statistics.speechFrames >= 1) {
        const auto speech = static_cast<double>(statistics.speechFrames);
        logger.debug("Winning speaker probability stats: count=" + std::to_string(statistics.speechFrames)
            + ", avg=" + platform::fixedText(statistics.winningProbabilitySum / speech, 3)
            + ", min=" + platform::fixedText(statistics.winningProbabilityMin, 3)
            + ", max=" + platform::fixedText(statistics.winningProbabilityMax, 3));
        std::string distribution = "Winning probability distribution ";
        for (size_t i = 0; i < histogramThresholds.size(); ++i)
            distribution += (i > 0 ? ", " : "") + std::string("≥") + platform::fixedText(histogramThresholds[i], 3) + ":"
                + std::to_string(statistics.histogram[i]);
        logger.debug(distribution);
        logger.debug("Empty-class probability on speech frames: avg="
            + platform::fixedText(statistics.emptyClassProbabilitySum / speech, 3));
    }
}

} // namespace zerrant::PowersetDecoding
