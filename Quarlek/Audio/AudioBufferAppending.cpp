/*
 * Copies a run of frames from one audio buffer to the end of another. Every refusal is decided
 * before the destination is touched; lack of room is not a refusal and only shortens the copy.
 */
#include "Quarlek/Audio/AudioBufferAppending.h"

#include "Quarlek/Support/Logging.h"

#include <algorithm>

namespace quarlek {

bool appendFrames(platform::AudioBuffer& destination, int64_t frameCapacity, const platform::AudioBuffer& source,
    int64_t startingFrame, uint32_t frameCount)
{
    if (destination.format() != source.format()) {
        Logging::debug("Format mismatch");
        return false;
    }
    // Subtracting from the source length avoids the overflow that adding to a huge startingFrame
    // could cause.
    if (startingFrame < 0 || startingFrame > source.frameCount() - int64_t(frameCount)) {
        Logging::error("Insufficient audio in buffer");
        return false;
    }
    if (destination.channelCount() == 0 || source.channelCount() == 0) {
        Logging::error("Failed to access float channel data");
        return false;
    }
    int64_t count = frameCount;
    if (destination.frameCount() + count > frameCapacity) {
        Logging::debug("Insufficient space in buffer, reducing frame count to fit");
        // With 90 of 100 frames used and 30 requested, 10 are copied. The floor of zero covers a
        // destination already beyond the capacity.
        count = std::max<int64_t>(0, frameCapacity - destination.frameCount());
    }
    destination.append(source.slice(startingFrame, count));
    return true;
}

} // namespace quarlek
