#pragma once

#include "ZerrantAudio/Logging/AppLogger.h"

#include "Platform/ML/CompiledModel.h"

#include <span>
#include <utility>
#include <vector>

namespace zerrant {

class MagpieKvCache;

// Fills a fresh decoder cache with a speaker context: in one decoder_prefill
// prediction, or one decoder_step prediction per row.
class MagpiePrefill {
public:
    explicit MagpiePrefill(platform::CompiledModel decoderStep);

    // Both throw std::invalid_argument when the context is not rows × dModel
    // values, the models' errors, and the cache's inferenceFailed errors.
    void prefill(const platform::CompiledModel& model, std::span<const float> speakerContext, int64_t rows, int64_t dModel,
        const platform::MultiArray& encoderOutput, const platform::MultiArray& encoderMask, MagpieKvCache& cache) const;
    void prefillStepwise(std::span<const float> speakerContext, int64_t rows, int64_t dModel,
        const platform::MultiArray& encoderOutput, const platform::MultiArray& encoderMask, MagpieKvCache& cache) const;

    // Zero encoder output of `shape` and a [1, textLength] mask marking only
    // the first position.
    static std::pair<platform::MultiArray, platform::MultiArray> makeUnconditionalEncoderInputs(
        const std::vector<int64_t>& shape, int64_t textLength);
    static void zeroFillFloat32(platform::MultiArray& array);

private:
    AppLogger logger_{"MagpiePrefill"};
    platform::CompiledModel decoderStep_;
};

} // namespace zerrant
