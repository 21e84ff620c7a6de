/*
 * Supplies the window settings for sliding-window recognition and checks that they can be used.
 * The presets and the with… functions return their values unchecked, so validate() has to run
 * before the durations are turned into sample counts. It throws the first fault it meets.
 */
#include "ZerrantAudio/ASR/Streaming/SlidingWindow/SlidingWindowAsrConfig.h"

#include "Platform/Values/NumberText.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace zerrant {

namespace {

// Far beyond any stream, and small enough that window arithmetic never overflows.
constexpr double maximumSampleCount = 1099511627776.0; // 2^40

std::optional<SlidingWindowAsrError> windowDurationFault(double seconds, const char* name)
{
    // isfinite() also catches NaN, which a comparison with 0 alone would let through.
    if (!std::isfinite(seconds) || seconds < 0)
        return SlidingWindowAsrError::invalidConfiguration(std::string(name)
            + " must be a finite number of seconds, not negative (got " + platform::shortestText(seconds) + ")");
    // Compared as a double, because converting an out-of-range double to an integer is undefined.
    if (seconds * static_cast<double>(SlidingWindowAsrConfig::sampleRate) > maximumSampleCount)
        return SlidingWindowAsrError::invalidConfiguration(std::string(name) + " is too long (" + platform::shortestText(seconds) + "s)");
    return std::nullopt;
}

} // namespace

const SlidingWindowAsrConfig& SlidingWindowAsrConfig::defaultConfig()
{
    // Built once on first use and shared by reference; a caller who wants to change a value works
    // on a copy.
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
    // The second value is half the chunk but at most one second: a chunk of 1.5 gives 0.75, and
    // one of 11 gives 1.
    return {chunkSeconds, std::min(chunkSeconds * 0.5, 1.0), 10.0, 2.0, 10.0, confirmationThreshold, std::nullopt};
}

SlidingWindowAsrConfig SlidingWindowAsrConfig::withConfirmationThreshold(double confirmationThreshold, double chunkSeconds)
{
    // Both parameters are doubles, so swapping them compiles without complaint; here the threshold
    // comes first.
    return withChunkSeconds(chunkSeconds, confirmationThreshold);
}

SlidingWindowAsrConfig SlidingWindowAsrConfig::withTdtConfig(TdtConfig config) const
{
    SlidingWindowAsrConfig copy = *this;
    copy.tdtConfig = std::move(config);
    return copy;
}

void SlidingWindowAsrConfig::validate() const
{
    // chunkSeconds has to pass here before the cast below, which relies on a finite value within
    // range.
    for (const auto& [seconds, name] : {std::pair{hypothesisChunkSeconds, "hypothesisChunkSeconds"},
             std::pair{minContextForConfirmation, "minContextForConfirmation"}, std::pair{chunkSeconds, "chunkSeconds"}})
        if (auto fault = windowDurationFault(seconds, name))
            throw *fault;
    // A chunk of no samples would never move the window on.
    if (static_cast<int64_t>(chunkSeconds * static_cast<double>(sampleRate)) < 1)
        throw SlidingWindowAsrError::invalidConfiguration(
            "chunkSeconds must cover at least one sample (got " + platform::shortestText(chunkSeconds) + "s)");
    // Either context may be 0, unlike the chunk, which has to cover a sample.
    for (const auto& [seconds, name] :
        {std::pair{leftContextSeconds, "leftContextSeconds"}, std::pair{rightContextSeconds, "rightContextSeconds"}})
        if (auto fault = windowDurationFault(seconds, name))
            throw *fault;
}

std::string SlidingWindowAsrConfig::describe() const
{
    return "chunk=" + platform::shortestText(chunkSeconds) + "s left=" + platform::shortestText(leftContextSeconds)
        + "s right=" + platform::shortestText(rightContextSeconds) + "s";
}

} // namespace zerrant
