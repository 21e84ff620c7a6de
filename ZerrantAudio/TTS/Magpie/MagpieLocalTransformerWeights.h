#pragma once

#include "ZerrantAudio/TTS/Magpie/MagpieConstants.h"

#include <cstdint>
#include <vector>

namespace zerrant {

// The CPU local transformer's weights, row-major as stored.
struct MagpieLocalTransformerWeights {
    std::vector<float> inProjWeight;   // localDim × dModel
    std::vector<float> inProjBias;     // localDim
    std::vector<float> posEmbedding;   // maxPositions × localDim
    std::vector<float> norm1Weight;    // localDim
    std::vector<float> norm2Weight;    // localDim
    std::vector<float> saQkvWeight;    // 3·localDim × localDim
    std::vector<float> saOWeight;      // localDim × localDim
    std::vector<float> ffnConv1Weight; // ffnDim × localDim
    std::vector<float> ffnConv2Weight; // localDim × ffnDim
    std::vector<std::vector<float>> outProjWeights; // per codebook: codes × localDim
    std::vector<std::vector<float>> outProjBiases;  // per codebook: codes
    int64_t localDim = MagpieConstants::Files::LocalTransformer::localDim;
    int64_t dModel = 0;
    int64_t ffnDim = MagpieConstants::Files::LocalTransformer::ffnDim;
    int64_t maxPositions = MagpieConstants::Files::LocalTransformer::maxPositions;
    int64_t numCodebooks = 0;
    int64_t numCodesPerCodebook = 0;
};

} // namespace zerrant
