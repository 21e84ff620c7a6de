#pragma once

#include "ZerrantAudio/TTS/Common/TTSError.h"

namespace zerrant {

// PocketTTS fails with the synthesis engines' shared error: the same four
// kinds, each with one text ("Processing failed: …", "Model … not found").
using PocketTTSError = TTSError;

} // namespace zerrant
