#pragma once

#include "Platform/ML/CompiledModel.h"
#include "Platform/ML/MultiArray.h"

#include <cstdint>
#include <vector>

namespace zerrant {

// Greedy RNN-transducer decoding of the end-of-utterance model's encoder
// output, carrying the prediction network's state from call to call. The
// joint network picks the token itself. Not locked: one caller at a time.
class RnntDecoder {
public:
    struct DecodeResult {
        std::vector<int64_t> tokenIds;    // neither blank nor end of utterance
        std::vector<int64_t> tokenFrames; // encoder frame of each token
        bool eouDetected = false;
    };

    static constexpr int32_t blankId = 1026;
    static constexpr int32_t eouId = 1024;
    static constexpr int maxSymbolsPerStep = 2;
    static constexpr int64_t hiddenSize = 640;
    static constexpr int64_t layers = 1;

    RnntDecoder(platform::CompiledModel decoderModel, platform::CompiledModel jointModel);

    // Zero states, last token the blank.
    void reset();

    // Decodes frames startFrame … end − 1 of an encoder output [1, H, T],
    // end = T when ignoreFrameLimit or T < frameLimit, else frameLimit. Stops
    // at the end-of-utterance token, which changes no state. Throws
    // RnntDecoderError::missingOutput, ASRError::processingFailed for an
    // output that is not three-dimensional and, when a frame is to be
    // decoded, for one that is no float32 [1, H, T], and the models' errors;
    // state advanced by tokens before a failure stays advanced.
    DecodeResult decode(const platform::MultiArray& encoderOutput, int64_t startFrame, int64_t frameLimit,
        bool ignoreFrameLimit);

    int32_t lastToken() const { return lastToken_; }
    const platform::MultiArray& hState() const { return hState_; }
    const platform::MultiArray& cState() const { return cState_; }

private:
    platform::CompiledModel decoderModel_;
    platform::CompiledModel jointModel_;
    platform::MultiArray hState_;
    platform::MultiArray cState_;
    int32_t lastToken_ = blankId;
};

} // namespace zerrant
