#pragma once

#include "ZerrantAudio/TTS/Magpie/MagpieLocalTransformer.h"
#include "ZerrantAudio/TTS/Magpie/MagpieSynthesisOptions.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace zerrant {

class MagpieSamplerRng;

// Picks one code per codebook for a frame from the decoder's hidden vector,
// codebook after codebook, with guidance, masking, top-k and temperature.
class MagpieLocalSampler {
public:
    // `eosId` is the id the decoding loop ends on; it is masked while the end is forbidden.
    MagpieLocalSampler(MagpieLocalTransformer lt, std::shared_ptr<const std::vector<std::vector<float>>> audioEmbeddings,
        int32_t eosId = MagpieConstants::audioEosId);

    std::vector<int32_t> sampleFrame(std::span<const float> hidden, std::optional<std::span<const float>> unconditionalHidden,
        bool forbidEos, const MagpieSynthesisOptions& options, MagpieSamplerRng& rng) const;
    static int64_t sampleToken(std::span<const float> logits, int64_t topK, MagpieSamplerRng& rng, float temperature);
    // The k-th largest value (root of a k-element min-heap); 1 ≤ k ≤ size.
    static float kthLargest(std::span<const float> values, int64_t k);

private:
    MagpieLocalTransformer lt_;
    std::shared_ptr<const std::vector<std::vector<float>>> audioEmbeddings_;
    int32_t eosId_;
};

} // namespace zerrant
