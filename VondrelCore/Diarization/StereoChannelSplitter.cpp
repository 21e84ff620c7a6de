#include "VondrelCore/Diarization/StereoChannelSplitter.h"

#include <cmath>

namespace vondrel {

int16_t StereoChannelSplitter::int16Sample(float sample)
{
    float scaled = sample * 32768.0f;
    if (std::isnan(scaled) || scaled >= 32767.0f)
        return 32767;
    if (scaled <= -32768.0f)
        return -32768;
    return static_cast<int16_t>(scaled);
}

} // namespace vondrel
