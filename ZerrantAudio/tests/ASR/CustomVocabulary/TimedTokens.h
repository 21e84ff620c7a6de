#pragma once

#include "ZerrantAudio/ASR/TokenTiming.h"

#include <string>

namespace zerrant::testsupport {

// A transcribed piece with its times, as the rescorer reads it.
inline TokenTiming timedToken(std::string token, double startTime, double endTime)
{
    TokenTiming timing;
    timing.token = std::move(token);
    timing.startTime = startTime;
    timing.endTime = endTime;
    return timing;
}

} // namespace zerrant::testsupport
