#pragma once

#include "Platform/Audio/AudioSampleSource.h"

namespace zerrant {

// The platform's sample sources, which the recogniser reads its windows from too.
using platform::ArrayAudioSampleSource;
using platform::AudioSampleSource;
using platform::copyRange;
using platform::SampleRange;

} // namespace zerrant
