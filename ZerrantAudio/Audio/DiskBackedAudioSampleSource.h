#pragma once

#include "ZerrantAudio/Audio/AudioSampleSource.h"

#include "Platform/Audio/DiskBackedAudioSampleSource.h"

namespace zerrant {

using platform::DiskBackedAudioSampleSource;

} // namespace zerrant
