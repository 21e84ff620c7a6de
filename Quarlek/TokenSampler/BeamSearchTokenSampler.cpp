/*
 * Checks and stores a beam search's settings at construction; both sampling calls end in an
 * exception, so no token is chosen and finishedSequences is not filled here.
 */
#include "Quarlek/TokenSampler/BeamSearchTokenSampler.h"

#include <sstream>
#include <stdexcept>

namespace quarlek {

BeamSearchTokenSampler::BeamSearchTokenSampler(int64_t beamSize, int64_t eotToken, float patience)
    : beamSize(beamSize)
    , eotToken(eotToken)
    , patience(patience)
    , maxCandidates(int64_t(float(beamSize) * patience))
{
    // The product is truncated toward zero: beam size 5 with patience 0.1 gives 0.5, hence 0
    // candidates and a throw.
    if (maxCandidates <= 0) {
        std::ostringstream message;
        message << "Invalid beam size " << beamSize << " or patience " << patience;
        throw std::invalid_argument(message.str());
    }
}

SamplingResult BeamSearchTokenSampler::update(std::vector<int64_t>, const platform::MultiArray&, std::vector<float>)
{
    throw std::logic_error("Not implemented: update(tokens:logits:logProbs:)");
}

SamplingResult BeamSearchTokenSampler::finalize(std::vector<int64_t>, std::vector<float>) const
{
    throw std::logic_error("Not implemented: finalize(tokens:logProbs:)");
}

} // namespace quarlek
