/*
 * Plans a linear resampling once and applies it to any number of inputs. The constructor stores
 * two source indices and two weights for each output position, and apply only multiplies and adds,
 * so it has no positions to work out.
 */
#include "ZerrantAudio/Diarizer/Offline/FrameWeightInterpolator.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace zerrant {

FrameWeightInterpolator::FrameWeightInterpolator(int64_t sourceCount, int64_t targetCount)
    : outputCount(targetCount)
{
    if (sourceCount < 1 || targetCount < 1)
        throw std::invalid_argument("FrameWeightInterpolator needs lengths of at least 1");
    lowerIndices.reserve(static_cast<size_t>(targetCount));
    upperIndices.reserve(static_cast<size_t>(targetCount));
    lowerWeights.reserve(static_cast<size_t>(targetCount));
    upperWeights.reserve(static_cast<size_t>(targetCount));
    const float scale = static_cast<float>(targetCount) / static_cast<float>(sourceCount);
    const auto last = static_cast<float>(sourceCount - 1);
    for (int64_t j = 0; j < targetCount; ++j) {
        // The clamp keeps edge positions on real samples. From 2 samples to 4 the scale is 2 and
        // the raw positions are -0.25, 0.25, 0.75 and 1.25, which become 0, 0.25, 0.75 and 1.
        const float position = std::clamp((static_cast<float>(j) + 0.5F) / scale - 0.5F, 0.0F, last);
        const auto lower = static_cast<int64_t>(std::floor(position));
        // At the last sample both indices coincide and the fraction is 0, so nothing past the end
        // is read.
        const int64_t upper = std::min(lower + 1, sourceCount - 1);
        const float fraction = position - static_cast<float>(lower);
        lowerIndices.push_back(lower);
        upperIndices.push_back(upper);
        lowerWeights.push_back(1.0F - fraction);
        upperWeights.push_back(fraction);
        maxIndex = std::max(maxIndex, upper);
    }
}

std::vector<float> FrameWeightInterpolator::apply(std::span<const float> input) const
{
    if (input.empty())
        return {};
    // Longer inputs pass, and their surplus values are ignored.
    if (static_cast<int64_t>(input.size()) <= maxIndex)
        throw std::invalid_argument("FrameWeightInterpolator: input shorter than its plan");
    std::vector<float> output(static_cast<size_t>(outputCount));
    for (size_t j = 0; j < output.size(); ++j)
        output[j] = input[static_cast<size_t>(lowerIndices[j])] * lowerWeights[j]
            + input[static_cast<size_t>(upperIndices[j])] * upperWeights[j];
    return output;
}

} // namespace zerrant
