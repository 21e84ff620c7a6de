#pragma once

#include "Platform/ML/CompiledModel.h"

#include <cstdint>
#include <vector>

namespace zerrant {

// The nanocodec decoder run window by window over a chunk's codes: windows
// of tIn frames advancing by stride, each contributing the audio after its
// overlap frames.
class MagpieNanocodec {
public:
    MagpieNanocodec(platform::CompiledModel model, int64_t numCodebooks, int64_t samplesPerFrame);

    // The third dimension of the "tokens" input when declared and ≥ 1, else `fallback`.
    static int64_t inputFrameCount(const platform::CompiledModel& model, int64_t fallback);

    // numCodebooks rows of one code per frame → frames × samplesPerFrame
    // samples. Rows of another count or unequal length are
    // std::invalid_argument; a missing "audio" output is inferenceFailed.
    // Between windows the current task's cancellation is checked.
    std::vector<float> decode(const std::vector<std::vector<int32_t>>& codes) const;

    int64_t tIn() const { return tIn_; }
    int64_t stride() const { return stride_; }
    int64_t numCodebooks() const { return numCodebooks_; }
    int64_t samplesPerFrame() const { return samplesPerFrame_; }

private:
    platform::CompiledModel model_;
    int64_t numCodebooks_;
    int64_t tIn_;
    int64_t stride_;
    int64_t samplesPerFrame_;
};

} // namespace zerrant
