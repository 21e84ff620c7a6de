#include "ZerrantAudio/ASR/Streaming/SlidingWindow/SlidingWindowAsrConfig.h"

#include <algorithm>
#include <utility>

namespace zerrant {

const SlidingWindowAsrConfig& SlidingWindowAsrConfig::defaultConfig()
{
    static const SlidingWindowAsrConfig config{15.0, 2.0, 10.0, 2.0, 10.0, 0.85, std::nullopt};
    return config;
}

const SlidingWindowAsrConfig& SlidingWindowAsrConfig::shortWindow()
{
    static const SlidingWindowAsrConfig config{11.0, 1.0, 2.0, 2.0, 10.0, 0.8, std::nullopt};
    return config;
}

SlidingWindowAsrConfig SlidingWindowAsrConfig::withChunkSeconds(double chunkSeconds, double confirmationThreshold)
{
    return {chunkSeconds, std::min(chunkSeconds * 0.5, 1.0), 10.0, 2.0, 10.0, confirmationThreshold, std::nullopt};
}

SlidingWindowAsrConfig SlidingWindowAsrConfig::withConfirmationThreshold(double confirmationThreshold, double chunkSeconds)
{
    return withChunkSeconds(chunkSeconds, confirmationThreshold);
}

SlidingWindowAsrConfig SlidingWindowAsrConfig::withTdtConfig(TdtConfig config) const
{
    SlidingWindowAsrConfig copy = *this;
    copy.tdtConfig = std::move(config);
    return copy;
}

} // namespace zerrant
