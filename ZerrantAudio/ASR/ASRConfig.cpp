#include "ZerrantAudio/ASR/ASRConfig.h"

#include <algorithm>
#include <utility>

namespace zerrant {

ASRConfig::ASRConfig(int sampleRate, TdtConfig tdtConfig, int encoderHiddenSize, int parallelChunkConcurrency,
    bool streamingEnabled, int64_t streamingThreshold, bool melChunkContext, bool dualDecodeArbitration)
    : sampleRate(sampleRate)
    , tdtConfig(std::move(tdtConfig))
    , encoderHiddenSize(encoderHiddenSize)
    , streamingEnabled(streamingEnabled)
    , streamingThreshold(streamingThreshold)
    , melChunkContext(melChunkContext)
    , dualDecodeArbitration(dualDecodeArbitration)
    , parallelChunkConcurrency_(std::max(parallelChunkConcurrency, 1))
{
}

const ASRConfig& ASRConfig::defaultConfig()
{
    static const ASRConfig config;
    return config;
}

} // namespace zerrant
