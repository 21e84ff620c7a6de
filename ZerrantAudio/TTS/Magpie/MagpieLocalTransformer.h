#pragma once

#include "ZerrantAudio/TTS/Magpie/MagpieLocalTransformerWeights.h"

#include <memory>
#include <span>
#include <vector>

namespace zerrant {

// One pre-norm transformer layer (one head, kernel-1 convolutional
// feed-forward) in float32 on the CPU. Sizes are the callers' contract.
class MagpieLocalTransformer {
public:
    explicit MagpieLocalTransformer(std::shared_ptr<const MagpieLocalTransformerWeights> weights);

    // inProjWeight · x + inProjBias: dModel floats in, localDim out.
    std::vector<float> inputProjection(std::span<const float> x) const;
    // `length` rows (at most maxPositions) of the sequence → length rows.
    std::vector<float> forward(std::span<const float> sequence, int64_t length) const;
    std::vector<float> outputLogits(std::span<const float> hidden, int64_t codebook) const;
    std::vector<float> layerNorm(std::span<const float> x, int64_t rows, std::span<const float> weight) const;
    static void geluInPlace(std::span<float> values);

    const MagpieLocalTransformerWeights& weights() const { return *weights_; }

private:
    std::shared_ptr<const MagpieLocalTransformerWeights> weights_;
};

} // namespace zerrant
