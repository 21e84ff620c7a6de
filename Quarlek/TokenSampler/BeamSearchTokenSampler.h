#pragma once

#include "Quarlek/TokenSampler/TokenSampling.h"

namespace quarlek {

// The parameters of a beam search. Beam search itself is not offered: both
// sampling operations throw std::logic_error ("Not implemented: ..."), so a
// caller that picks this sampler learns it at once.
class BeamSearchTokenSampler : public TokenSampling {
public:
    // Throws std::invalid_argument ("Invalid beam size 0 or patience 1")
    // when beamSize × patience, truncated, is not positive.
    BeamSearchTokenSampler(int64_t beamSize, int64_t eotToken, float patience = 1.0f);

    int64_t beamSize;
    int64_t eotToken;
    float patience;
    int64_t maxCandidates;
    std::vector<float> finishedSequences;

    void reset() { finishedSequences.clear(); }

    SamplingResult update(std::vector<int64_t> tokens, const platform::MultiArray& logits,
        std::vector<float> logProbs) override;
    SamplingResult finalize(std::vector<int64_t> tokens, std::vector<float> logProbs) const override;
};

} // namespace quarlek
