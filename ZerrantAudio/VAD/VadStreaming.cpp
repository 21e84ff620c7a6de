/*
 * Decides from one probability whether a live stream's speech starts, ends or goes on. It keeps
 * nothing itself: the new state is a changed copy of the one passed in, which the caller hands
 * back with the next chunk.
 */
#include "ZerrantAudio/VAD/VadStreaming.h"

#include <algorithm>
#include <cmath>

namespace zerrant {

VadStreamResult decideStreamingChunk(const VadStreamState& state, float probability, int64_t chunkLength,
    float speechThreshold, float silenceThreshold, int64_t padSamples, int64_t minSilenceSamples, bool returnSeconds,
    int timeResolution)
{
    VadStreamResult result;
    result.state = state;
    result.probability = probability;
    const int64_t end = state.processedSamples + chunkLength;
    result.state.processedSamples = end;

    if (probability >= speechThreshold) {
        // Only the first loud chunk reports a start, at that chunk's beginning less the padding,
        // and not below 0.
        if (!state.triggered)
            result.event = VadStreamEvent{VadStreamEvent::Kind::speechStart,
                std::max<int64_t>(end - padSamples - chunkLength, 0), std::nullopt};
        result.state.triggered = true;
        result.state.tempEndSample.reset();
    } else if (probability < silenceThreshold && state.triggered) {
        // Silence is timed from the end of its first quiet chunk; subtracting chunkLength below
        // moves the reported end back by one chunk.
        const int64_t silenceStart = state.tempEndSample.value_or(end);
        if (end - silenceStart < minSilenceSamples) {
            result.state.tempEndSample = silenceStart;
        } else {
            result.event = VadStreamEvent{VadStreamEvent::Kind::speechEnd,
                std::max<int64_t>(silenceStart + padSamples - chunkLength, 0), std::nullopt};
            result.state.triggered = false;
            result.state.tempEndSample.reset();
        }
    }
    if (result.event && returnSeconds) {
        const double scale = std::pow(10.0, timeResolution);
        // Sample 20000 is 1.25 s; with one decimal place, 12.5 rounds to 13 and gives 1.3.
        result.event->time = std::round(static_cast<double>(result.event->sampleIndex) / 16000.0 * scale) / scale;
    }
    return result;
}

} // namespace zerrant
