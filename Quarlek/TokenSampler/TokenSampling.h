#pragma once

#include "Quarlek/TokenSampler/SamplingResult.h"

#include "Platform/ML/MultiArray.h"

namespace quarlek {

// Picks the next token from the filtered scores of one position. The lists
// are taken and handed back by value so a caller that moves them in and out
// reuses their storage from step to step. A sampler serves one decoding at a
// time.
class TokenSampling {
public:
    virtual ~TokenSampling() = default;

    // Appends one token and its natural-log probability. Never throws for
    // logits (1 × 1 × V) holding at least one finite score.
    virtual SamplingResult update(std::vector<int64_t> tokens, const platform::MultiArray& logits,
        std::vector<float> logProbs)
        = 0;
    // The sequence closed with the end-of-text token, `completed` set.
    virtual SamplingResult finalize(std::vector<int64_t> tokens, std::vector<float> logProbs) const = 0;
};

} // namespace quarlek
