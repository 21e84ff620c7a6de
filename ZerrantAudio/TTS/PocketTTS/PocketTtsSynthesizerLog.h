#pragma once

#include "ZerrantAudio/Logging/AppLogger.h"

namespace zerrant::PocketTtsSynthesizer {

// Category "PocketTtsSynthesizer": every step of synthesis logs here.
const AppLogger& logger();

} // namespace zerrant::PocketTtsSynthesizer
