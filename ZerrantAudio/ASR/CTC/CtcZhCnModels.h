#pragma once

#include "ZerrantAudio/ASR/CTC/CtcZhCnConfig.h"
#include "ZerrantAudio/ASR/CTC/ParakeetLanguageModels.h"

namespace zerrant {

// The loaded Mandarin CTC model set.
using CtcZhCnModels = ParakeetLanguageModels<CtcZhCnConfig>;

} // namespace zerrant
