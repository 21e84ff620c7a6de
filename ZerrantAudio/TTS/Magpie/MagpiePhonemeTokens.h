#pragma once

#include "ZerrantAudio/TTS/Magpie/MagpieLanguage.h"

#include <cstdint>
#include <vector>

namespace zerrant {

// Ready-made ids in the model's text-token space.
struct MagpiePhonemeTokens {
    std::vector<int32_t> tokenIds;
    MagpieLanguage language = MagpieLanguage::english;

    friend bool operator==(const MagpiePhonemeTokens&, const MagpiePhonemeTokens&) = default;
};

} // namespace zerrant
