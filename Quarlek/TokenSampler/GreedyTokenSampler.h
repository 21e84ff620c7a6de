#pragma once

#include "Quarlek/Records/DecodingOptions.h"
#include "Quarlek/TokenSampler/TokenSampling.h"

#include <functional>
#include <utility>

namespace quarlek {

// Temperature 0 takes the most probable token; any other temperature
// (negative ones too) divides the scores by it and draws among the
// `decodingOptions.topK` most probable tokens. The log-probability reported
// is the token's in the softmax over the whole vocabulary.
class GreedyTokenSampler : public TokenSampling {
public:
    // A uniform draw in [0, 1).
    using RandomSource = std::function<float()>;

    // Without a random source the sampler seeds its own generator.
    GreedyTokenSampler(float temperature, int64_t eotToken, DecodingOptions decodingOptions,
        RandomSource random = {});

    float temperature;
    int64_t eotToken;
    DecodingOptions decodingOptions;

    SamplingResult update(std::vector<int64_t> tokens, const platform::MultiArray& logits,
        std::vector<float> logProbs) override;
    SamplingResult finalize(std::vector<int64_t> tokens, std::vector<float> logProbs) const override;

    // The chosen token and its log-probability.
    std::pair<int64_t, float> sample(const platform::MultiArray& logits);

private:
    RandomSource random_;
    // Scratch kept between steps so sampling allocates only once.
    std::vector<float> scores_;
    std::vector<int64_t> candidates_;
};

} // namespace quarlek
