#pragma once

#include "ZerrantAudio/TTS/Magpie/MagpieModelConfig.h"

#include <cstdint>
#include <vector>

namespace zerrant {

// What the synthesizer reads on the CPU: dimensions, the five speaker
// contexts (speakerContextLength × dModel each), one embedding table per
// codebook (numCodesPerCodebook × dModel) and the text end-of-sequence id.
struct MagpieConstantsBundle {
    MagpieModelConfig config;
    std::vector<std::vector<float>> speakerEmbeddings;
    std::vector<std::vector<float>> audioEmbeddings;
    int32_t textEosId = 0;
};

} // namespace zerrant
